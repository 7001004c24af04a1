// The framework's dialog road: runs the main filter dialog modally over the host's window (or none:
// it then centres on the work area and is still modal) for a command, the host image set and a
// settings panel, at 800 x 600 by default, with the presets row and the initial fit zoom raised to
// at least 1:1. True when it ended with OK; the final result is then the set's working image. Every
// window the dialog made and every worker run it started have ended when it returns.
#pragma once

#include <windows.h>

#include <string>

#include "framework/command/generic_command.h"
#include "framework/dialogs/win32/filter_dialog.h"
#include "framework/host/host_image_set.h"

inline constexpr char kToolViewClass[] = "CToolView";
inline constexpr IntSize kDefaultDialogSize{800, 600};

// The window the host's record names (its platform data's first field), or null.
HWND HostWindowOf(const CHostImageSet& images);

struct FilterDialogRun {
    CGenericCommand* command = nullptr;
    CHostImageSet* images = nullptr;
    CSettingsPanel* panel = nullptr;
    HWND owner = nullptr;
    std::string viewClass = kToolViewClass;
    IRegistryStore* registry = nullptr;     // the user's registry when null
    CPresetStore* presets = nullptr;        // the module's presets folder when null
    PreferencesRunner preferences;
};

// IDOK, IDCANCEL, or kFilterDialogInitFailed / ui::CDialog::kNotCreated / kEndedByQuit.
int RunFilterDialog(const FilterDialogRun& run);
