// The skinned edit's rules without its window: which typed characters it takes, the colours of its
// frame, and what its text and value do on a text change, a timer tick, a step key or the wheel.
// The typed text is parsed and rounded only when it is committed (the commit timer, or a key or
// the wheel that steps from it); other timer ticks (the hover timer) leave the text alone, so
// "2" on its way to "20" in an odd 1..21 edit is not turned into "3" under the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/edit/edit_text.h"
#include "controls/skin/visual_state.h"
#include "controls/value/value_model.h"

inline constexpr int32_t kEditCommitTimer = 25;  // ID_TIMER_COMMIT
inline constexpr int32_t kEditCommitDelay = 500;  // milliseconds

// The locale's strings; empty ones let no separator or sign be typed.
struct EditLocale {
    std::wstring decimalSeparator;
    std::wstring negativeSign;
};

// Digits, Backspace, the sign at the start, one decimal separator below step 1, and one 'e' or
// 'E' anywhere but first.
bool SkinEditAcceptsChar(std::wstring_view text, EditSelection selection, wchar_t character, const EditLocale& locale,
                         int32_t precision);

// COLORREF-style words (0x00BBGGRR) from the system's highlight colour.
struct EditFrameColours {
    uint32_t normal = 0;
    uint32_t disabled = 0;
    uint32_t hot = 0;
};
EditFrameColours ComputeEditFrameColours(uint32_t highlight);
uint32_t EditFrameColour(const EditFrameColours& colours, EVisualState state);

// The text and value of one edit, as its window procedure drives them.
class CSkinEditLogic {
public:
    // Whether the commit timer is to be (re)started; the first change (the initial text) is not.
    bool OnTextChanged();
    // A timer tick. Only the commit timer parses the text into the model; the result says whether
    // to stop the timer, the text to write back (when it differs) and whether to notify.
    struct TimerResult {
        bool stopTimer = false;
        std::optional<std::wstring> newText;
        bool notify = false;
    };
    TimerResult OnTimer(int32_t timerId, std::wstring_view text, CValueModel& model) const;
    // One step up or down from the text, committed first. The Up arrow steps down and the Down
    // arrow up; a positive wheel delta up. Returns the text to write back (when it differs).
    std::optional<std::wstring> Step(bool raise, std::wstring_view text, CValueModel& model) const;
    // The formatted value, when it differs from the text.
    static std::optional<std::wstring> TextFor(const CValueModel& model, std::wstring_view text);

private:
    bool suppressNextChange_ = true;
};
