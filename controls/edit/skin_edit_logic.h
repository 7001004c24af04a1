// The skinned edit's rules without its window: which typed characters it takes, the colours of its
// frame, and what its text and value do on a text change, a timer tick, a step key or the wheel.
// The typed text is parsed and rounded only when it is committed (the commit timer, the focus
// leaving, or a key or the wheel that steps from it); other timer ticks (the hover timer) leave
// the text alone, so "2" on its way to "20" in an odd 1..21 edit is not turned into "3" under the
// cursor. An empty box is never a value: its commit puts the last one back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/edit/edit_text.h"
#include "controls/skin/visual_state.h"
#include "controls/value/value_model.h"

inline constexpr int32_t kEditCommitTimer = 25;  // ID_TIMER_COMMIT
inline constexpr int32_t kEditCommitDelay = 500;  // milliseconds, for a complete number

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
    // The commit timer's delay after a change of the text (TypedNumberCommitDelay of the typed
    // number against the model's range): 0 stops the timer, so an emptied box is not committed by
    // a pause. The first change (the initial text) arms nothing.
    int32_t OnTextChanged(std::wstring_view text, const CValueModel& model);
    // The commit of the typed text: a number is set into the model (rounded, clamped, parity); a
    // text without one (an empty box) puts the model's value back. The text to write back (when it
    // differs) and whether the model changed, which is what the group is told of.
    struct CommitResult {
        std::optional<std::wstring> newText;
        bool changed = false;
    };
    static CommitResult Commit(std::wstring_view text, CValueModel& model);
    // A timer tick. Only the commit timer commits; the result says whether to stop the timer, the
    // text to write back (when it differs) and whether to notify.
    struct TimerResult {
        bool stopTimer = false;
        std::optional<std::wstring> newText;
        bool notify = false;
    };
    TimerResult OnTimer(int32_t timerId, std::wstring_view text, CValueModel& model) const;
    // One step up or down from the typed number (from the model's value when the box holds none),
    // as in every spin box: the Up arrow and a positive wheel delta raise. Returns the text to
    // write back (when it differs).
    std::optional<std::wstring> Step(bool raise, std::wstring_view text, CValueModel& model) const;
    // Page Up and Page Down: kPageSteps steps of the model's step the same way, the parity kept.
    std::optional<std::wstring> Page(bool raise, std::wstring_view text, CValueModel& model) const;
    // The formatted value, when it differs from the text.
    static std::optional<std::wstring> TextFor(const CValueModel& model, std::wstring_view text);

    static constexpr int32_t kPageSteps = 10;

private:
    bool suppressNextChange_ = true;
};
