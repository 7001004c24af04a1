// The number edit's arithmetic without its windows: formats and their steps, reading and writing
// the text, how far a typed number has come, clamping, the logarithmic scale, keeping a rectangle
// on the monitor, where the popup slider opens, the value a pointer position in it gives, where its
// thumb is drawn, the characters the child edit takes and the step of the wheel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/edit/edit_text.h"
#include "imagecore/geometry/rect.h"

inline constexpr int32_t kNumEditHexFormat = 4;
inline constexpr int32_t kNumEditDefaultPopupWidth = 100;
inline constexpr int32_t kNumEditLogarithmic = 1;

// The format text and step of a format index; an index outside 0..4 keeps the previous text and
// steps by 0.
class CNumberFormat {
public:
    void SetFormat(int32_t index);
    int32_t Index() const { return index_; }
    const std::string& Text() const { return text_; }
    double Step() const;
    // Format 4: truncated toward zero and printed with "%x".
    std::string FormatValue(double value) const;
    // Format 4: the leading hexadecimal integer; otherwise atof's reading with '.'.
    double ParseText(std::wstring_view text) const;
    // Whether ParseText finds a number at all: an empty box or a lone sign holds none.
    bool HoldsNumber(std::wstring_view text) const;
    // How far a number typed in this format has come (ClassifyTypedNumber; fractions in formats
    // 0..2). A hexadecimal number counts as complete as soon as it holds a digit.
    ETypedNumber Classify(std::wstring_view text, double minimum, double maximum) const;
    // The step of Page Up and Page Down: ten steps.
    double PageStep() const { return kPageSteps * Step(); }

    static constexpr int32_t kPageSteps = 10;

private:
    int32_t index_ = 3;
    std::string text_ = "%1.0f";
};

// max(minimum, min(maximum, x)): the minimum wins in a reversed range.
double ClampNumber(double x, double minimum, double maximum);
// exp(ln a + (ln b - ln a) c / d), clamped to [a, b] (a wins when a > b).
double LogInterpolate(double a, double b, int32_t c, int32_t d);

struct Offset {
    int32_t dx = 0;
    int32_t dy = 0;
    friend bool operator==(const Offset&, const Offset&) = default;
};
// Moves the rectangle into the work area (left and top win) without resizing it.
Offset FitRectToWorkArea(IntRect& rect, const IntRect& workArea);

// The popup's position value for the control's value v.
double PopupPositionValue(double value, double minimum, double maximum, int32_t sliderMode);
// The popup's outer width: the set width + 7, two thirds of the work area's height when it exceeds it.
int32_t PopupOuterWidth(int32_t popupWidth, const IntRect& workArea);
// The popup's left edge so that the pointer (at clickX in the button) sits over position p.
int32_t PopupLeftEdge(int32_t buttonLeft, int32_t clickX, int32_t outerWidth, double position, double minimum,
                      double maximum);
// The popup's rectangle below the button, before it is fitted to the work area.
IntRect PopupRect(int32_t left, int32_t buttonBottom, int32_t outerWidth);

// The value for a pointer x in popup client coordinates; track: the client rectangle inset by 3.
double PopupValueAt(int32_t x, const IntRect& track, double minimum, double maximum, int32_t sliderMode, bool ctrlDown);
// The thumb's x for the value; track: the client rectangle inset by 3.
int32_t PopupThumbX(double value, const IntRect& track, double minimum, double maximum, int32_t sliderMode);

struct NumberEditLocale {
    std::wstring decimalSeparator;
    std::wstring negativeSign;
};
// Digits and Backspace; the sign anywhere outside format 4; a-f in format 4; one separator in
// formats 0..2; one 'e' or 'E' anywhere but first outside format 4.
bool NumberEditAcceptsChar(std::wstring_view text, EditSelection selection, wchar_t character,
                           const NumberEditLocale& locale, int32_t format);

// delta / 120, toward zero, in steps.
double WheelChange(int32_t delta, double step);
