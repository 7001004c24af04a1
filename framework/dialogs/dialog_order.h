// What a keyboard user meets in the main filter dialog, pulled out of its windows: the order in
// which Tab visits its parts, and where a small dialog it opens goes. Tab runs through the settings
// panel first (the focus opens on its first setting), then the presets row, then the command
// buttons, as a dialog whose buttons close it puts them last; the preferences button, on its own
// at the bottom left, comes after them. Controls of the list that a dialog lacks are skipped.
#pragma once

#include <cstdint>

#include "framework/dialogs/dialog_layout.h"
#include "imagecore/geometry/rect.h"

// The main dialog's tab stops in Tab order; the panel stands for all of its own controls.
inline constexpr int32_t kTabOrder[] = {keCtlPanel,  keCtlPresetCombo, keCtlSavePreset, keCtlDeletePreset,
                                        keCtlOk,     keCtlCancel,      keCtlHelp,       keCtlPreferences};

// A window of `size` centred on its owner's window rectangle, then moved inside the work area
// where it would pass an edge (the top-left corner wins when it is larger than the work area).
IntRect CentredOnOwner(const IntRect& owner, IntSize size, const IntRect& workArea);
