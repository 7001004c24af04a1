// A push button that draws itself: the themed or classic push-button face with its caption, hover
// and press tracking with the mouse capture, and a toggle mode for items made as check boxes (or
// default buttons: any item whose style has either of its two lowest bits set). It is attached to
// an existing dialog item, which becomes owner-drawn. A release inside sends the parent WM_COMMAND
// with the item's id (notification code 0); a release outside sends nothing and toggles nothing.
// The focused button shows a focus rectangle over its face, as standard buttons do.
#pragma once

#include "controls/buttons/button_logic.h"
#include "ui/window.h"

class CFlatButton : public ui::CWindow {
public:
    bool Attach(HWND dialog, int id);

    bool IsToggle() const { return toggle_; }
    bool IsChecked() const { return checked_; }
    bool IsPressed() const { return pressed_; }
    bool IsHover() const { return hover_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The flags at rest, as a lost focus, a cancelled mode or disabling leaves them.
    void ClearTracking();
    void Repaint();
    void OnMouseMove(WPARAM keys, POINT point);
    // The flags as the face drawing reads them, with the item's own enabled and focus states.
    ButtonFlags Flags(const DRAWITEMSTRUCT& item) const;
    // The focus rectangle shows on the focused item unless the window's keyboard cues are hidden
    // (WM_UPDATEUISTATE: a dialog shows them from the first key that moves the focus).
    bool ShowsFocusCue(const DRAWITEMSTRUCT& item) const;

    bool pressed_ = false;
    bool armed_ = false;  // the press started on this button
    bool hover_ = false;
    bool toggle_ = false;
    bool checked_ = false;

private:
    bool HoldsCapture() const { return GetCapture() == Handle(); }
    void OnButtonUp(POINT point);
};
