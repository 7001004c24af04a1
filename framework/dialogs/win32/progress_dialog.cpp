#include "framework/dialogs/win32/progress_dialog.h"

#include <commctrl.h>

#include "framework/dialogs/dialog_images.h"
#include "framework/dialogs/run_messages.h"

CProgressDialog::CProgressDialog(UINT templateId, int progressPlaceholderId, UINT acceleratorId, UINT titleId)
    : CFrameDialog(templateId, acceleratorId, titleId), progressId_(progressPlaceholderId) {}

CProgressDialog::~CProgressDialog() {
    // No worker may post to a window that is gone, nor read images that go with the owner; the
    // command lives on with the module, and holds nothing of this dialog's image: neither the
    // shares of the source, original and mask it was given nor its results.
    if (command_) {
        command_->CancelAndWait();
        command_->ReleaseImages();
    }
}

bool CProgressDialog::OnInitDialog() {
    if (!CFrameDialog::OnInitDialog()) return false;
    listener_ = std::make_unique<CWindowListener>(Handle());
    const HWND placeholder = GetDlgItem(Handle(), progressId_);
    if (!placeholder) return false;
    RECT rect{};
    GetWindowRect(placeholder, &rect);
    MapWindowPoints(HWND_DESKTOP, Handle(), reinterpret_cast<POINT*>(&rect), 2);
    DestroyWindow(placeholder);
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&init);
    if (!progress_.CreateControl(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, rect, Handle(),
                                  static_cast<UINT>(progressId_)))
        return false;
    SendMessageW(progress_.Handle(), PBM_SETRANGE32, 0, 100);
    return true;
}

int CProgressDialog::StartProcessing(bool delayed) {
    if (!delayed) return OnStartTimer() ? 0 : -1;
    if (startTimer_) KillTimer(Handle(), startTimer_);
    startTimer_ = SetTimer(Handle(), kStartTimerId, kStartDelayMs, nullptr);
    return startTimer_ ? 0 : -1;
}

bool CProgressDialog::OnStartTimer() {
    if (startTimer_) {
        KillTimer(Handle(), startTimer_);
        startTimer_ = 0;
    }
    if (!command_ || !MayStart()) return false;
    command_->CancelAndWait();
    command_->Request().listener = listener_.get();
    const int32_t code = command_->StartProcessing().GetCode();
    if (code == 0) return true;
    if (code != kCommandBusy) OnStartFailed(code);
    return false;
}

void CProgressDialog::ClearProgress() {
    MSG msg{};
    while (PeekMessageW(&msg, Handle(), WM_PROCESS_PROGRESS, WM_PROCESS_PROGRESS, PM_REMOVE)) {
    }
    if (progress_.Handle()) SendMessageW(progress_.Handle(), PBM_SETPOS, 0, 0);
}

void CProgressDialog::OnProgressMessage(LPARAM percent) {
    const int32_t value = LastProgress(static_cast<int32_t>(percent), [this]() -> std::optional<int32_t> {
        MSG msg{};
        if (!PeekMessageW(&msg, Handle(), WM_PROCESS_PROGRESS, WM_PROCESS_PROGRESS, PM_REMOVE)) return std::nullopt;
        return static_cast<int32_t>(msg.lParam);
    });
    if (progress_.Handle()) SendMessageW(progress_.Handle(), PBM_SETPOS, value, 0);
}

void CProgressDialog::OnEndMessage(bool done, uint32_t run) {
    if (!command_) return;
    if (ClassifyEndMessage(run, command_->CurrentRun(), command_->IsBusy()) == EEndMessage::Drop) return;
    if (!done) {
        ClearProgress();
        OnProcessingFailed();
        return;
    }
    if (CHostImageSet* images = ImageSet()) CDialogImages::TakeResult(*images, *command_);
    if (View() && View()->Handle()) InvalidateRect(View()->Handle(), nullptr, FALSE);
    ClearProgress();
    OnProcessingDone();
}

void CProgressDialog::OnCancel() {
    if (command_ && DecideCancel(command_->IsWorkerRunning()) == ECancelAction::StopRun) {
        command_->CancelAndWait();
        ClearProgress();
        return;
    }
    if (command_) command_->CancelAndWait();
    ClearProgress();
    EndDialog(IDCANCEL);
}

bool CProgressDialog::OnDialogCommand(UINT id, UINT code, HWND control) {
    if (id == IDCANCEL && (code == BN_CLICKED || control == nullptr)) {
        OnCancel();
        return true;
    }
    return CFrameDialog::OnDialogCommand(id, code, control);
}

LRESULT CProgressDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            // The dialog's only timer is the start timer.
            OnStartTimer();
            return TRUE;
        case WM_PROCESS_PROGRESS:
            OnProgressMessage(lparam);
            return TRUE;
        case WM_PROCESS_DONE:
        case WM_PROCESS_FAILED:
            OnEndMessage(message == WM_PROCESS_DONE, static_cast<uint32_t>(wparam));
            return TRUE;
        default:
            return CFrameDialog::WindowProc(message, wparam, lparam);
    }
}
