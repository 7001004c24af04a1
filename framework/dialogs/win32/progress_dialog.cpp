#include "framework/dialogs/win32/progress_dialog.h"

#include <commctrl.h>

#include "framework/dialogs/dialog_images.h"
#include "framework/dialogs/run_messages.h"

CProgressDialog::CProgressDialog(UINT template_id, int progress_placeholder_id, UINT accelerator_id, UINT title_id)
    : CFrameDialog(template_id, accelerator_id, title_id), m_progress_id(progress_placeholder_id) {}

CProgressDialog::~CProgressDialog() {
    // No worker may post to a window that is gone, nor read images that go with the owner; the
    // command lives on with the module, and holds nothing of this dialog's image: neither the
    // shares of the source, original and mask it was given nor its results.
    if (m_command) {
        m_command->CancelAndWait();
        m_command->ReleaseImages();
    }
}

bool CProgressDialog::OnInitDialog() {
    if (!CFrameDialog::OnInitDialog()) return false;
    m_listener = std::make_unique<CWindowListener>(Handle());
    const HWND placeholder = GetDlgItem(Handle(), m_progress_id);
    if (!placeholder) return false;
    RECT rect{};
    GetWindowRect(placeholder, &rect);
    MapWindowPoints(HWND_DESKTOP, Handle(), reinterpret_cast<POINT*>(&rect), 2);
    DestroyWindow(placeholder);
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&init);
    if (!m_progress.CreateControl(PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, rect, Handle(),
                                  static_cast<UINT>(m_progress_id)))
        return false;
    SendMessageW(m_progress.Handle(), PBM_SETRANGE32, 0, 100);
    return true;
}

int CProgressDialog::StartProcessing(bool delayed) {
    if (!delayed) return OnStartTimer() ? 0 : -1;
    if (m_start_timer) KillTimer(Handle(), m_start_timer);
    m_start_timer = SetTimer(Handle(), kStartTimerId, kStartDelayMs, nullptr);
    return m_start_timer ? 0 : -1;
}

bool CProgressDialog::OnStartTimer() {
    if (m_start_timer) {
        KillTimer(Handle(), m_start_timer);
        m_start_timer = 0;
    }
    if (!m_command || !MayStart()) return false;
    m_command->CancelAndWait();
    m_command->Request().listener = m_listener.get();
    const int32_t code = m_command->StartProcessing().GetCode();
    if (code == 0) return true;
    if (code != kCommandBusy) OnStartFailed(code);
    return false;
}

void CProgressDialog::ClearProgress() {
    MSG msg{};
    while (PeekMessageW(&msg, Handle(), WM_PROCESS_PROGRESS, WM_PROCESS_PROGRESS, PM_REMOVE)) {
    }
    if (m_progress.Handle()) SendMessageW(m_progress.Handle(), PBM_SETPOS, 0, 0);
}

void CProgressDialog::OnProgressMessage(LPARAM percent) {
    const int32_t value = LastProgress(static_cast<int32_t>(percent), [this]() -> std::optional<int32_t> {
        MSG msg{};
        if (!PeekMessageW(&msg, Handle(), WM_PROCESS_PROGRESS, WM_PROCESS_PROGRESS, PM_REMOVE)) return std::nullopt;
        return static_cast<int32_t>(msg.lParam);
    });
    if (m_progress.Handle()) SendMessageW(m_progress.Handle(), PBM_SETPOS, value, 0);
}

void CProgressDialog::OnEndMessage(bool done, uint32_t run) {
    if (!m_command) return;
    if (ClassifyEndMessage(run, m_command->CurrentRun(), m_command->IsBusy()) == EEndMessage::Drop) return;
    if (!done) {
        ClearProgress();
        OnProcessingFailed();
        return;
    }
    if (CHostImageSet* images = ImageSet()) CDialogImages::TakeResult(*images, *m_command);
    if (View() && View()->Handle()) InvalidateRect(View()->Handle(), nullptr, FALSE);
    ClearProgress();
    OnProcessingDone();
}

void CProgressDialog::OnCancel() {
    if (m_command && DecideCancel(m_command->IsWorkerRunning()) == ECancelAction::StopRun) {
        m_command->CancelAndWait();
        ClearProgress();
        return;
    }
    if (m_command) m_command->CancelAndWait();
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
