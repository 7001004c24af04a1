#include "framework/dialogs/win32/filter_dialog_run.h"

#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "framework/dialogs/win32/tool_view.h"

HWND HostWindowOf(const CHostImageSet& images) {
    if (!images.Record()) return nullptr;
    const auto* platform = static_cast<HWND const*>(CFilterRecord(images.Record()).PlatformData());
    if (!platform) return nullptr;
    const HWND window = *platform;
    return window && IsWindow(window) ? window : nullptr;
}

int RunFilterDialog(const FilterDialogRun& run) {
    RegisterImageView();
    RegisterToolView();
    CFilterDialog dialog(IDD_FILTER_DIALOG, IDS_FILTER_TITLE, IDR_FILTER_TOOLBAR, run.viewClass);
    dialog.SetDefaultSize(kDefaultDialogSize);
    dialog.SetCommand(run.command);
    dialog.SetImageSet(run.images);
    dialog.SetPanel(run.panel);
    dialog.SetFitZoomAtLeastOne(true);
    dialog.SetRegistry(run.registry);
    dialog.SetPresetStore(run.presets);
    dialog.SetPreferencesRunner(run.preferences);
    return dialog.Run(run.owner);
}
