#include "plugin/win32/dialog_road.h"

#include "framework/dialogs/win32/filter_dialog_run.h"
#include "imagecore/error/error_result.h"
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
    const int answer = RunFilterDialog(run);
    carry.Closed(answer == IDOK);
    // The final pass could not be had: the host hears of memory, as without the dialog.
    if (answer == kFilterDialogOutOfMemory) throw CJException(keErrOutOfMemory);
    if (answer != IDOK) return false;
    command->SaveParameters();
    return true;
}
