#include "framework/dialogs/preset_row.h"

#include <algorithm>
#include <cwctype>
#include <sstream>

namespace {

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

bool IsPresetEntry(const std::vector<std::wstring>& entries, int selected) {
    return selected > 0 && static_cast<std::size_t>(selected) < entries.size();
}

}  // namespace

ESavePresetName CheckSavePresetName(const CPresetStore& store, std::wstring_view enteredName, std::wstring* reason) {
    if (std::wstring problem = store.NameProblem(enteredName); !problem.empty()) {
        if (reason) *reason = std::move(problem);
        return ESavePresetName::Bad;
    }
    return store.PresetExists(enteredName) ? ESavePresetName::AskOverwrite : ESavePresetName::Accept;
}

bool HoldsDefaultSettings(const CParameterSet& set) {
    CParameterSet defaults(set);
    defaults.ResetToDefaults(true);
    std::ostringstream now, reset;
    set.WriteText(now);
    defaults.WriteText(reset);
    return now.str() == reset.str();
}

EPresetChoice ChoosePresetEntry(CPresetStore& store, CGenericCommand& command, const std::vector<std::wstring>& entries,
                                int selected, bool finalPassPending) {
    if (selected < 0 || static_cast<std::size_t>(selected) >= entries.size()) return EPresetChoice::Nothing;
    if (finalPassPending) return EPresetChoice::Refused;
    command.CancelAndWait();
    if (selected == 0) {
        store.ChooseDefault(command.Parameters());
        return EPresetChoice::Defaults;
    }
    return store.ChoosePreset(entries[static_cast<std::size_t>(selected)], command.Parameters()) == kPresetOk
               ? EPresetChoice::Loaded
               : EPresetChoice::Failed;
}

PresetListSize PresetListGeometry(int32_t fieldHeight, int32_t itemHeight, int32_t boxLeft, int32_t boxRight,
                                  int32_t rowRight) {
    // The list's border above and below its rows.
    constexpr int32_t kListBorders = 4;
    PresetListSize size;
    size.windowHeight = fieldHeight + kPresetListRows * std::max<int32_t>(itemHeight, 1) + kListBorders;
    size.droppedWidth = std::max(boxRight, rowRight) - boxLeft;
    return size;
}

std::wstring DeletePresetQuestion(std::wstring_view presetName) {
    return L"Delete the preset \"" + std::wstring(presetName) + L"\"?";
}

bool DeleteSelectedPreset(CPresetStore& store, const std::vector<std::wstring>& entries, int selected,
                          const std::function<bool(std::wstring_view question)>& confirm) {
    if (!IsPresetEntry(entries, selected)) return false;
    const std::wstring& name = entries[static_cast<std::size_t>(selected)];
    // The store deletes its current preset: the entry must be that one, or another file would go.
    const std::wstring current = store.GetCurrentName();
    if (current.size() < kPresetExtension.size() ||
        !SameIgnoringCase(std::wstring_view(current).substr(0, current.size() - kPresetExtension.size()), name))
        return false;
    if (!confirm || !confirm(DeletePresetQuestion(name))) return false;
    return store.DeletePreset();
}
