#include "ui/toolbar.h"

#include <commctrl.h>

#include <vector>

#include "ui/module.h"

namespace ui {

bool CToolBar::Create(HWND parent, UINT id, UINT bitmap_id, SIZE image_size, std::span<const int> commands,
                      DWORD style) {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    if (!CreateControl(TOOLBARCLASSNAMEW, L"", style, 0, RECT{0, 0, 0, 0}, parent, id)) return false;
    SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(image_size.cx, image_size.cy));

    int images = 0;
    for (const int command : commands)
        if (command != kSeparator) ++images;
    TBADDBITMAP bitmap{CModule::Instance(), bitmap_id};
    const LRESULT first = images > 0 ? SendMessageW(Handle(), TB_ADDBITMAP, images, reinterpret_cast<LPARAM>(&bitmap))
                                     : 0;
    if (first < 0) {
        Destroy();
        return false;
    }
    std::vector<TBBUTTON> buttons;
    int image = static_cast<int>(first);
    for (const int command : commands) {
        TBBUTTON button{};
        button.idCommand = command;
        if (command == kSeparator) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = image++;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        }
        buttons.push_back(button);
    }
    if (!buttons.empty() &&
        !SendMessageW(Handle(), TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()))) {
        Destroy();
        return false;
    }
    SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
    return true;
}

int CToolBar::ButtonCount() const { return static_cast<int>(SendMessageW(Handle(), TB_BUTTONCOUNT, 0, 0)); }

int CToolBar::CommandAt(int index) const {
    TBBUTTON button{};
    if (!SendMessageW(Handle(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button))) return -1;
    return (button.fsStyle & BTNS_SEP) ? kSeparator : button.idCommand;
}

void CToolBar::EnableButton(int command, bool enable) {
    SendMessageW(Handle(), TB_ENABLEBUTTON, command, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

void CToolBar::CheckButton(int command, bool check) {
    SendMessageW(Handle(), TB_CHECKBUTTON, command, MAKELPARAM(check ? TRUE : FALSE, 0));
}

bool CToolBar::IsButtonEnabled(int command) const {
    return SendMessageW(Handle(), TB_ISBUTTONENABLED, command, 0) != 0;
}

bool CToolBar::IsButtonChecked(int command) const {
    return SendMessageW(Handle(), TB_ISBUTTONCHECKED, command, 0) != 0;
}

RECT CToolBar::ButtonRect(int command) const {
    RECT rect{};
    if (!SendMessageW(Handle(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect))) return RECT{};
    return rect;
}

}  // namespace ui
