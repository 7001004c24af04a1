#include "framework/dialogs/win32/save_preset_dialog.h"

#include "framework/dialogs/dialog_order.h"
#include "framework/dialogs/preset_row.h"
#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "ui/module.h"

namespace {

std::wstring ItemText(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

IntRect WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return IntRect{r.left, r.top, r.right, r.bottom};
}

// Over the dialog it was opened from, as a question about that dialog's work.
void CentreOnOwner(HWND dialog) {
    const HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const IntRect own = WindowRect(dialog);
    const RECT& work = monitor.rcWork;
    const IntRect placed = CentredOnOwner(WindowRect(owner), IntSize{own.Width(), own.Height()},
                                          IntRect{work.left, work.top, work.right, work.bottom});
    SetWindowPos(dialog, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int CSavePresetDlg::Run(HWND owner) { return DoModal(owner, IDD_SAVE_PRESET); }

bool CSavePresetDlg::OnInitDialog() {
    CentreOnOwner(Handle());
    if (const HWND edit = GetDlgItem(Handle(), IDC_PRESET_NAME)) SetFocus(edit);
    return false;  // the focus is set
}

bool CSavePresetDlg::OnCommand(UINT id, UINT code, HWND control) {
    if (id != IDOK) return ui::CDialog::OnCommand(id, code, control);
    const std::wstring entered = ItemText(Handle(), IDC_PRESET_NAME);
    wchar_t caption[128] = {};
    GetWindowTextW(Handle(), caption, 128);
    std::wstring reason;
    switch (CheckSavePresetName(store_, entered, &reason)) {
        case ESavePresetName::Bad:
            MessageBoxW(Handle(), reason.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
            return true;
        case ESavePresetName::AskOverwrite: {
            std::wstring question = ui::CModule::String(IDS_OVERWRITE_PRESET);
            if (question.empty()) question = kOverwritePresetText;
            if (MessageBoxW(Handle(), question.c_str(), caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
            break;
        }
        case ESavePresetName::Accept:
            break;
    }
    if (std::wstring failure; store_.WritePreset(entered, set_, failure) != kPresetOk) {
        MessageBoxW(Handle(), failure.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    name_ = entered;
    EndDialog(IDOK);
    return true;
}
