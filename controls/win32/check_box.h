// The skinned check box with its caption on the right, made in place of a dialog item outside any
// group: a click released over it or Space toggles it and tells the parent (WM_COMMAND with its
// id); the owner reads Checked and may set it (and then invalidates the control). Its width is
// always its preferred width.
#pragma once

#include "controls/skin/skin_components.h"
#include "controls/win32/skin_window.h"

class CSCheckBoxCtrl : public CSSkinCtrl {
public:
    CSCheckBoxCtrl();

    bool Checked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    bool Pressed() const { return pressed_; }

    ControlSize GetPreferredSize() override;
    void Draw(HDC dc) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    const CSCheckBoxCtrlSkin* Skin() const;
    void Toggle();

    bool checked_ = false;
    bool pressed_ = false;
    IntRect imageRect_;
};
