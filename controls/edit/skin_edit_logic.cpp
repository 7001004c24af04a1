#include "controls/edit/skin_edit_logic.h"

#include <algorithm>

namespace {

constexpr double kNormalPaling = 0.14;
constexpr double kDisabledPaling = 0.21;
constexpr uint32_t kHotLift = 10;

bool IsExponent(wchar_t c) { return c == L'e' || c == L'E'; }

uint32_t Pale(uint32_t highlight, double paling) {
    const uint32_t q[3] = {(highlight & 0xFF) / 4, ((highlight >> 8) & 0xFF) / 4, ((highlight >> 16) & 0xFF) / 4};
    const uint32_t m = std::max({q[0], q[1], q[2]});
    const uint32_t k = (255 - m) - static_cast<uint32_t>(paling * (255 - m));
    return (q[0] + k) | ((q[1] + k) << 8) | ((q[2] + k) << 16);
}

}  // namespace

bool SkinEditAcceptsChar(std::wstring_view text, EditSelection selection, wchar_t character, const EditLocale& locale,
                         int32_t precision) {
    const std::wstring candidate = TextWithoutSelection(text, selection);
    const int32_t start = SelectionStart(text, selection);
    if (character >= L'0' && character <= L'9') return true;
    if (character == kBackspace) return true;
    if (IsCharInSet(character, locale.negativeSign) && start == 0) return true;
    if (IsCharInSet(character, locale.decimalSeparator) && precision < kPrecisionWhole &&
        FindAnyOf(candidate, locale.decimalSeparator) < 0) {
        return true;
    }
    if (IsExponent(character) && start != 0 && FindAnyOf(candidate, L"eE") < 0) return true;
    return false;
}

EditFrameColours ComputeEditFrameColours(uint32_t highlight) {
    EditFrameColours colours;
    colours.normal = Pale(highlight, kNormalPaling);
    colours.disabled = Pale(highlight, kDisabledPaling);
    for (int shift = 0; shift <= 16; shift += 8) {
        colours.hot |= ((((colours.normal >> shift) & 0xFF) + kHotLift) & 0xFF) << shift;
    }
    return colours;
}

uint32_t EditFrameColour(const EditFrameColours& colours, EVisualState state) {
    if (state == keVisualDisabled) return colours.disabled;
    return UsesHighlightedArt(state) ? colours.hot : colours.normal;
}

int32_t CSkinEditLogic::OnTextChanged(std::wstring_view text, const CValueModel& model) {
    const bool arm = !suppressNextChange_;
    suppressNextChange_ = false;
    if (!arm) return 0;
    const bool fractions = model.GetPrecision() < kPrecisionWhole;
    return TypedNumberCommitDelay(ClassifyTypedNumber(text, model.GetMinimum(), model.GetMaximum(), fractions),
                                  kEditCommitDelay);
}

std::optional<std::wstring> CSkinEditLogic::TextFor(const CValueModel& model, std::wstring_view text) {
    std::wstring formatted = WidenAscii(model.Format());
    if (formatted == text) return std::nullopt;
    return formatted;
}

CSkinEditLogic::CommitResult CSkinEditLogic::Commit(std::wstring_view text, CValueModel& model) {
    CommitResult result;
    if (HasLeadingNumber(text)) {
        const double before = model.GetValue();
        model.SetValue(ParseLeadingNumber(text));
        result.changed = model.GetValue() != before;
    }
    result.newText = TextFor(model, text);
    return result;
}

CSkinEditLogic::TimerResult CSkinEditLogic::OnTimer(int32_t timerId, std::wstring_view text, CValueModel& model) const {
    TimerResult result;
    if (timerId != kEditCommitTimer) return result;
    result.stopTimer = true;
    CommitResult commit = Commit(text, model);
    result.newText = std::move(commit.newText);
    result.notify = commit.changed;
    return result;
}

std::optional<std::wstring> CSkinEditLogic::Step(bool raise, std::wstring_view text, CValueModel& model) const {
    Commit(text, model);
    if (raise) {
        model.Increment();
    } else {
        model.Decrement();
    }
    return TextFor(model, text);
}

std::optional<std::wstring> CSkinEditLogic::Page(bool raise, std::wstring_view text, CValueModel& model) const {
    Commit(text, model);
    const double page = kPageSteps * model.GetStep();
    model.SetValue(model.GetValue() + (raise ? page : -page));
    return TextFor(model, text);
}
