#include "controls/numedit/number_edit_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kWheelDelta = 120;
constexpr int32_t kPopupExtraWidth = 7;
constexpr int32_t kPopupHeight = 20;
constexpr int32_t kPopupGap = 2;

struct Format {
    const char* text;
    double step;
};

constexpr std::array<Format, 5> kFormats{{
    {"%1.3f", 0.001},
    {"%1.2f", 0.01},
    {"%1.1f", 0.1},
    {"%1.0f", 1.0},
    {"%x", 1.0},
}};

bool KnownFormat(int32_t index) { return index >= 0 && index < static_cast<int32_t>(kFormats.size()); }

}  // namespace

void CNumberFormat::SetFormat(int32_t index) {
    index_ = index;
    if (KnownFormat(index)) text_ = kFormats[index].text;
}

double CNumberFormat::Step() const { return KnownFormat(index_) ? kFormats[index_].step : 0.0; }

std::string CNumberFormat::FormatValue(double value) const {
    char text[64];
    if (index_ == kNumEditHexFormat) {
        const double clamped = std::clamp(std::trunc(value), -2147483648.0, 2147483647.0);
        std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<int32_t>(clamped)));
    } else {
        std::snprintf(text, sizeof text, text_.c_str(), value);
    }
    return text;
}

double CNumberFormat::ParseText(std::wstring_view text) const {
    return index_ == kNumEditHexFormat ? ParseLeadingHex(text) : ParseLeadingNumber(text);
}

bool CNumberFormat::HoldsNumber(std::wstring_view text) const {
    return index_ == kNumEditHexFormat ? HasLeadingHex(text) : HasLeadingNumber(text);
}

ETypedNumber CNumberFormat::Classify(std::wstring_view text, double minimum, double maximum) const {
    if (index_ == kNumEditHexFormat) return HoldsNumber(text) ? ETypedNumber::kComplete : ETypedNumber::kNone;
    return ClassifyTypedNumber(text, minimum, maximum, index_ >= 0 && index_ <= 2);
}

double ClampNumber(double x, double minimum, double maximum) { return std::max(minimum, std::min(maximum, x)); }

double LogInterpolate(double a, double b, int32_t c, int32_t d) {
    const double v = std::exp(std::log(a) + (std::log(b) - std::log(a)) * static_cast<double>(c) / static_cast<double>(d));
    return std::max(a, std::min(b, v));
}

Offset FitRectToWorkArea(IntRect& rect, const IntRect& workArea) {
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    const int32_t left = std::max(workArea.left, std::min(workArea.right - width, rect.left));
    const int32_t top = std::max(workArea.top, std::min(workArea.bottom - height, rect.top));
    const Offset offset{left - rect.left, top - rect.top};
    rect = {left, top, left + width, top + height};
    return offset;
}

double PopupPositionValue(double value, double minimum, double maximum, int32_t sliderMode) {
    if (sliderMode != kNumEditLogarithmic) return value;
    return minimum + (std::log(value) - std::log(minimum)) / (std::log(maximum) - std::log(minimum)) * (maximum - minimum);
}

int32_t PopupOuterWidth(int32_t popupWidth, const IntRect& workArea) {
    const int32_t width = popupWidth + kPopupExtraWidth;
    return width > workArea.Height() ? workArea.Height() * 2 / 3 : width;
}

int32_t PopupLeftEdge(int32_t buttonLeft, int32_t clickX, int32_t outerWidth, double position, double minimum,
                      double maximum) {
    const double range = maximum - minimum;
    if (range == 0) return buttonLeft + clickX - outerWidth + 3;
    const double t = (position - minimum) * (outerWidth - kPopupExtraWidth) / range - clickX + 4;
    if (position < range / 2 + 1) return buttonLeft - static_cast<int32_t>(t - 1);
    return buttonLeft - static_cast<int32_t>(t);
}

IntRect PopupRect(int32_t left, int32_t buttonBottom, int32_t outerWidth) {
    const int32_t top = buttonBottom + kPopupGap;
    return {left, top, left + outerWidth, top + kPopupHeight};
}

double PopupValueAt(int32_t x, const IntRect& track, double minimum, double maximum, int32_t sliderMode, bool ctrlDown) {
    const int32_t width = track.Width();
    double v;
    if (sliderMode == kNumEditLogarithmic) {
        v = LogInterpolate(minimum, maximum, x - track.left, width);
    } else {
        v = width > 0 ? minimum + (x - track.left) * (maximum - minimum) / width : minimum;
        v = ClampNumber(v, minimum, maximum);
    }
    if (ctrlDown) {
        v = std::trunc(v);
        if (v < minimum) v += 1;
    }
    return v;
}

int32_t PopupThumbX(double value, const IntRect& track, double minimum, double maximum, int32_t sliderMode) {
    const int32_t l = track.left;
    const int32_t r = track.right;
    if (sliderMode == kNumEditLogarithmic) {
        return static_cast<int32_t>(l + (r - l) * (std::log(value) - std::log(minimum)) / (std::log(maximum) - std::log(minimum)));
    }
    int32_t x = maximum != minimum ? static_cast<int32_t>(l + (value - minimum) * (r - l) / (maximum - minimum)) + 4 : l + 4;
    x = std::clamp(x, l, std::max(l, r));
    // Past the middle the thumb is drawn a little to the left, so that it stays inside at the end.
    if (x > (l + r) / 2 && r != 0) x = static_cast<int32_t>(x - 5.0 * x / r);
    return x;
}

bool NumberEditAcceptsChar(std::wstring_view text, EditSelection selection, wchar_t character,
                           const NumberEditLocale& locale, int32_t format) {
    const std::wstring candidate = TextWithoutSelection(text, selection);
    const int32_t start = SelectionStart(text, selection);
    const bool hex = format == kNumEditHexFormat;
    if (character >= L'0' && character <= L'9') return true;
    if (character == kBackspace) return true;
    if (!hex && IsCharInSet(character, locale.negativeSign)) return true;
    if (hex && ((character >= L'a' && character <= L'f') || (character >= L'A' && character <= L'F'))) return true;
    if (format >= 0 && format <= 2 && IsCharInSet(character, locale.decimalSeparator) &&
        FindAnyOf(candidate, locale.decimalSeparator) < 0) {
        return true;
    }
    if (!hex && (character == L'e' || character == L'E') && start != 0 && FindAnyOf(candidate, L"eE") < 0) return true;
    return false;
}

double WheelChange(int32_t delta, double step) { return (delta / kWheelDelta) * step; }
