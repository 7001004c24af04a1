// A toolbar (the common control) made from one bitmap resource of equally wide button images and a
// list of commands, one a button, 0 a separator; the n-th button shows the n-th image. Buttons send
// WM_COMMAND with their command to the parent. States are read and set by command.
#pragma once

#include <windows.h>

#include <span>

#include <commctrl.h>

#include "ui/window.h"

namespace ui {

class CToolBar : public CWindow {
public:
    static constexpr int kSeparator = 0;

    // `image_size` is the size of one button image in the bitmap `bitmap_id` of the module.
    bool Create(HWND parent, UINT id, UINT bitmap_id, SIZE image_size, std::span<const int> commands,
                DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER);

    int ButtonCount() const;
    // The command of button `index` (separators give kSeparator); -1 outside the bar.
    int CommandAt(int index) const;
    void EnableButton(int command, bool enable);
    void CheckButton(int command, bool check);
    bool IsButtonEnabled(int command) const;
    bool IsButtonChecked(int command) const;
    // The button's rectangle in the toolbar's client coordinates; empty when there is no such button.
    RECT ButtonRect(int command) const;
};

}  // namespace ui
