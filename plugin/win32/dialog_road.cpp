#include "plugin/win32/dialog_road.h"

#include "framework/dialogs/win32/filter_dialog_run.h"
#include "plugin/panel/preset_carry.h"
#include "plugin/win32/noise_filter_panel.h"

bool RunNoiseFilterDialog(CNoiseFilterApp& app) {
    CNoiseFilterCommand* command = app.Command();
    if (!command) return false;
    CPresetStore& presets = ModulePresets();
    CPresetCarry carry(presets, *command);
    CNoiseFilterPanel panel(*command);
    panel.SetRunWithoutDialog(false);
    FilterDialogRun run;
    run.command = command;
    run.images = &app.ImageSet();
    run.panel = &panel;
    run.owner = HostWindowOf(app.ImageSet());
    run.presets = &presets;
    const bool ok = RunFilterDialog(run) == IDOK;
    carry.Closed(ok);
    if (!ok) return false;
    command->SaveParameters();
    return true;
}
