// The presets row of the main dialog and its Save Preset dialog, pulled out of their windows, over
// the module's preset store: the check of an entered name (the store's own, so the dialog refuses
// what the store would refuse to write), the choice of a combo entry, and Delete, which removes only
// the preset selected in the list and only after the user said yes. Dialog thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command/generic_command.h"
#include "framework/parameters/preset_store.h"

enum class ESavePresetName {
    Bad,            // a name the store refuses (NameProblem): say why, the dialog stays open with it
    AskOverwrite,   // a preset of that name exists: ask kOverwritePresetText; No keeps the dialog open
    Accept,         // save it; a failed write is told and keeps the dialog open with the name
};
// The Save Preset dialog's OK, for the name as typed; for Bad, `reason` (when given) gets the
// message to show.
ESavePresetName CheckSavePresetName(const CPresetStore& store, std::wstring_view enteredName,
                                    std::wstring* reason = nullptr);

// Whether the presets box shows "Default" when no preset is current: the settings written to a
// preset would be those "Default" gives.
bool HoldsDefaultSettings(const CParameterSet& set);

// The presets box's dropped list shows this many rows before it scrolls.
inline constexpr int32_t kPresetListRows = 12;
struct PresetListSize {
    int32_t windowHeight = 0;  // the box's window height, which sets the dropped list's height
    int32_t droppedWidth = 0;  // CB_SETDROPPEDWIDTH
};
// For a box whose selection field is `fieldHeight` high and whose list rows are `itemHeight` high:
// kPresetListRows rows (and the list's borders) below the field, and a list from the box's left
// edge to `rowRight`, the right edge of the presets row or the panel, never narrower than the box.
PresetListSize PresetListGeometry(int32_t fieldHeight, int32_t itemHeight, int32_t boxLeft, int32_t boxRight,
                                  int32_t rowRight);

enum class EPresetChoice {
    Nothing,   // no entry selected
    Refused,   // the final pass is pending: nothing changes; select the current preset again
    Defaults,  // "Default": the flagged parameters were reset
    Loaded,    // the preset was loaded and is the current one
    Failed,    // it could not be loaded (the store said so): refill the combo
};
// A selection change of the combo to `selected` (-1 for none) of `entries` (as the combo holds
// them). A worker that still runs is cancelled and waited for before any parameter changes, since
// Execute reads the parameters. After Defaults or Loaded the panel refreshes its controls and a
// preview starts at once.
EPresetChoice ChoosePresetEntry(CPresetStore& store, CGenericCommand& command, const std::vector<std::wstring>& entries,
                                int selected, bool finalPassPending);

// The question Delete asks.
std::wstring DeletePresetQuestion(std::wstring_view presetName);
// Delete: the entry selected in the list, when it is a preset (not "Default", not none) and is the
// current one, is deleted once `confirm` (asked DeletePresetQuestion) answers yes. True when a file
// was deleted; refill the combo afterwards either way.
bool DeleteSelectedPreset(CPresetStore& store, const std::vector<std::wstring>& entries, int selected,
                          const std::function<bool(std::wstring_view question)>& confirm);
