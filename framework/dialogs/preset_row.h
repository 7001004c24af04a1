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
    Bad,            // not a preset file name: say kBadPresetNameText, the dialog stays open
    AskOverwrite,   // a preset of that name exists: ask kOverwritePresetText; No keeps the dialog open
    Accept,         // close the dialog with OK
};
// The Save Preset dialog's OK, for the name as typed.
ESavePresetName CheckSavePresetName(const CPresetStore& store, std::wstring_view enteredName);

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
