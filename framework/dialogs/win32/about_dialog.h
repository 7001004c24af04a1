// The about box (template 107): four lines in statics 1014 to 1017, set before it shows. A left
// click anywhere in the box ends it with 0, Escape with IDCANCEL.
#pragma once

#include <windows.h>

#include "framework/dialogs/version_block.h"
#include "ui/dialog.h"

inline constexpr UINT kAboutTemplate = 107;
inline constexpr int kAboutFirstLine = 1014;
inline constexpr int kAboutCloseHint = 1018;  // "Click anywhere to close.", under the four lines

class CAboutDlg final : public ui::CDialog {
public:
    explicit CAboutDlg(AboutLines lines) : lines_(std::move(lines)) {}
    int DoModal(HWND owner) { return ui::CDialog::DoModal(owner, kAboutTemplate); }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    AboutLines lines_;
};

// The lines of this module's own version block.
AboutLines ModuleAboutLines();
