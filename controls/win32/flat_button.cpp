#include "controls/win32/flat_button.h"

#include <windowsx.h>

#include <string>

#include "controls/win32/visual_styles.h"
#include "ui/gdi.h"

bool CFlatButton::Attach(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    if (!item) return false;
    const LONG_PTR style = GetWindowLongPtrW(item, GWL_STYLE);
    toggle_ = ButtonStyleToggles(static_cast<uint32_t>(style));
    SetWindowLongPtrW(item, GWL_STYLE, style | BS_OWNERDRAW);
    return Subclass(item);
}

void CFlatButton::Repaint() {
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
}

void CFlatButton::ClearTracking() {
    if (HoldsCapture()) ReleaseCapture();
    pressed_ = armed_ = hover_ = false;
}

void CFlatButton::OnMouseMove(WPARAM keys, POINT point) {
    POINT screen = point;
    ClientToScreen(Handle(), &screen);
    const bool leftDown = (keys & MK_LBUTTON) != 0;
    bool changed = false;
    if (WindowFromPoint(screen) == Handle()) {
        changed |= !hover_;
        hover_ = true;
        if (leftDown && armed_ && !pressed_) {
            pressed_ = true;
            changed = true;
        }
        if (!HoldsCapture()) {
            SetCapture(Handle());
            changed = true;
        }
    } else {
        if (leftDown) {
            changed |= pressed_;
            pressed_ = false;
        } else {
            changed |= hover_;
            hover_ = false;
        }
        constexpr WPARAM kAnyKey = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;
        if (HoldsCapture() && (keys & kAnyKey) == 0) {
            ReleaseCapture();
            changed = true;
        }
    }
    if (changed) Repaint();
}

void CFlatButton::OnButtonUp(POINT point) {
    pressed_ = armed_ = hover_ = false;
    RECT client{};
    GetClientRect(Handle(), &client);
    const bool inside = PtInRect(&client, point) != FALSE;
    if (toggle_ && inside) checked_ = !checked_;
    Repaint();
    if (HoldsCapture()) ReleaseCapture();
    if (inside) {
        const int id = GetDlgCtrlID(Handle());
        SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(Handle()));
    }
}

LRESULT CFlatButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
        case WM_MOUSEMOVE:
            OnMouseMove(wparam, point);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pressed_ = armed_ = hover_ = true;
            if (!HoldsCapture()) SetCapture(Handle());
            Repaint();
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(point);
            return 0;
        case BM_SETCHECK:
            checked_ = wparam == BST_CHECKED;
            Repaint();
            return Default();
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
            ClearTracking();
            Repaint();
            return Default();
        case WM_ENABLE:
            if (!wparam) ClearTracking();
            return Default();
        case WM_ERASEBKGND:
            return TRUE;
        case WM_UPDATEUISTATE: {
            const LRESULT result = Default();
            Repaint();
            return result;
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

bool CFlatButton::OnReflected(UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
    if (message != WM_DRAWITEM) return false;
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    result = TRUE;
    return true;
}

ButtonFlags CFlatButton::Flags(const DRAWITEMSTRUCT& item) const {
    ButtonFlags flags;
    flags.enabled = (item.itemState & ODS_DISABLED) == 0;
    flags.toggleMode = toggle_;
    flags.checked = checked_;
    flags.pressed = pressed_;
    flags.hover = hover_;
    flags.focused = (item.itemState & ODS_FOCUS) != 0;
    return flags;
}

bool CFlatButton::ShowsFocusCue(const DRAWITEMSTRUCT& item) const {
    if ((item.itemState & ODS_FOCUS) == 0 || (item.itemState & ODS_NOFOCUSRECT) != 0) return false;
    return (SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

void CFlatButton::DrawItem(const DRAWITEMSTRUCT& item) {
    const ButtonFlags flags = Flags(item);
    const int state = FlatButtonState(flags);
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(item.hDC, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The themed face draws no focus rectangle: it is drawn over either face.
    DrawButtonBackground(item.hDC, state, item.rcItem, false);
    if (ShowsFocusCue(item)) DrawButtonFocus(item.hDC, item.rcItem);

    const int length = GetWindowTextLengthW(Handle());
    if (length <= 0) return;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Handle(), text.data(), length + 1)));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(Handle()), WM_GETFONT, 0, 0));
    ui::CSelection selected(item.hDC, font);
    SIZE extent{};
    GetTextExtentPoint32W(item.hDC, text.c_str(), static_cast<int>(text.size()), &extent);
    SetBkMode(item.hDC, TRANSPARENT);
    const int x = client.left + (client.right - client.left - extent.cx) / 2;
    const int y = client.top + (client.bottom - client.top - extent.cy) / 2;
    TextOutW(item.hDC, x, y, text.c_str(), static_cast<int>(text.size()));
}
