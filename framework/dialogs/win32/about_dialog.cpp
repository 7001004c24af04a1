#include "framework/dialogs/win32/about_dialog.h"

#include <string>

#include "framework/dialogs/about_box.h"
#include "framework/dialogs/win32/module_version.h"

bool CAboutDlg::OnInitDialog() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::wstring text(lines_[i].begin(), lines_[i].end());
        SetDlgItemTextW(Handle(), kAboutFirstLine + int(i), text.c_str());
    }
    return true;
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONUP) {
        const LRESULT result = CDialog::WindowProc(message, wparam, lparam);
        EndDialog(0);
        return result;
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

AboutLines ModuleAboutLines() {
    const std::vector<uint8_t> block = ReadModuleVersionBlock();
    const std::optional<VersionInfo> info = ParseVersionBlock(block);
    return ComposeAboutLines(info ? &*info : nullptr);
}

void ShowAboutBox() {
    CAboutDlg box(ModuleAboutLines());
    box.DoModal(nullptr);
}
