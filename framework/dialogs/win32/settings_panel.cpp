#include "framework/dialogs/win32/settings_panel.h"

#include "controls/win32/image_view.h"
#include "framework/command/generic_command.h"
#include "framework/dialogs/final_pass.h"
#include "framework/dialogs/preview_request.h"
#include "framework/dialogs/tool_view_commands.h"
#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "imagecore/image/image_buffer.h"
#include "ui/module.h"

std::wstring CSettingsPanel::GetToolTipText(int controlId) {
    return controlId == 0 ? std::wstring() : ui::CModule::String(static_cast<UINT>(controlId));
}

UINT CEmptySettingsPanel::GetDialogId() const { return IDD_EMPTY_SETTINGS_PANEL; }

bool CEmptySettingsPanel::OnInitDialog() {
    RestartTimer();
    return true;
}

void CEmptySettingsPanel::RestartTimer() {
    KillTimer(Handle(), kEmptyPanelTimerId);
    SetTimer(Handle(), kEmptyPanelTimerId, kEmptyPanelPreviewDelayMs, nullptr);
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !owner->GetCommand()) return;
    owner->GetCommand()->SetRequestedRect(IntRect{});
    const CImageView* view = owner->GetView();
    if (view && view->Handle()) InvalidateRect(view->Handle(), nullptr, FALSE);
}

namespace {

// The style's own bits: a dialog that is not shown yet (its initialisation) still has controls
// that will take the focus once it shows.
bool CanTakeFocus(HWND window) {
    if (!window || !IsWindow(window)) return false;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    return (style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE && IsWindowEnabled(window);
}

}  // namespace

HWND CSettingsPanel::FirstSetting() const {
    if (!Handle()) return nullptr;
    if (firstSetting_ != 0) {
        const HWND named = GetDlgItem(Handle(), firstSetting_);
        if (CanTakeFocus(named)) return named;
    }
    const HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    return first && IsChild(Handle(), first) && CanTakeFocus(first) ? first : nullptr;
}

bool CSettingsPanel::StartPreview() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner) return false;
    const HWND focus = GetFocus();
    const bool started = owner->StartProcessing(false) == 0;
    if (started) owner->EnableOK(false);
    // Never Cancel: Space or Enter would then end the dialog.
    const HWND back = CanTakeFocus(focus) ? focus : FirstSetting();
    if (back) SetFocus(back);
    return started;
}

void CSettingsPanel::ShowProcessedResult() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner) return;
    if (owner->GetCommand()) MarkRunProcessed(*owner->GetCommand());
    owner->EnableOK(true);
    if (owner->GetView()) owner->GetView()->SetDisplayMode(keDisplayWorking);
}

void CEmptySettingsPanel::OnProcessingDone() { ShowProcessedResult(); }

void CEmptySettingsPanel::OnProcessingFailed() {
    if (ISettingsPanelOwner* owner = Owner()) owner->EnableOK(true);
}

bool CEmptySettingsPanel::CanClose() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !owner->GetCommand()) return true;
    CGenericCommand& command = *owner->GetCommand();
    const CImageBuffer& source = owner->GetSourceShare();
    const IntRect whole{0, 0, source.GetWidth(), source.GetHeight()};
    return owner->GetFinalPass().CanClose(command.NeedsProcessing(whole), [&] {
        command.SetRequestedRect(IntRect{});
        return StartPreview();
    });
}

LRESULT CEmptySettingsPanel::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            if (wparam != kEmptyPanelTimerId) break;
            KillTimer(Handle(), kEmptyPanelTimerId);
            StartPreview();
            return TRUE;
        case kMsgStartPreview:
            StartPreview();
            return TRUE;
        default:
            break;
    }
    return CSettingsPanel::WindowProc(message, wparam, lparam);
}
