#include "framework/dialogs/win32/tool_palette_dialog.h"

bool CToolPalette::Create(HWND parent) {
    if (!owner_ || !CreateChild(parent, kToolPaletteTemplate)) return false;
    ShowWindow(Handle(), SW_SHOWNA);
    return true;
}

bool CToolPalette::OnInitDialog() {
    for (std::size_t i = 0; i < kPaletteTools.size(); ++i) {
        CImageButton& button = buttons_[i];
        // A missing picture leaves a plain face at the template's size.
        button.LoadImage(uint32_t(kPaletteTools[i].picture));
        button.Attach(Handle(), kPaletteTools[i].control);
        if (state_.IsChecked(i)) SendMessageW(button.Handle(), BM_SETCHECK, BST_CHECKED, 0);
        button.SizeToImage();
    }
    return true;
}

bool CToolPalette::OnCommand(UINT id, UINT code, HWND control) {
    if (code != BN_CLICKED) return ui::CDialog::OnCommand(id, code, control);
    const int32_t command = state_.Click(int32_t(id));
    if (command == 0) return ui::CDialog::OnCommand(id, code, control);
    if (owner_) owner_->OnToolChosen(command);
    // The button has toggled itself on the release; the palette's rule decides instead.
    for (std::size_t i = 0; i < kPaletteTools.size(); ++i)
        SendMessageW(buttons_[i].Handle(), BM_SETCHECK, state_.IsChecked(i) ? BST_CHECKED : BST_UNCHECKED, 0);
    for (const CImageButton& button : buttons_) UpdateWindow(button.Handle());
    return true;
}
