#include "controls/win32/skin_window.h"

#include <memory>

#include "platform/factory.h"

namespace {

constexpr wchar_t kSkinCtrlClass[] = L"VelmoraSkinCtrl";

}  // namespace

IGroupParent* CSSkinCtrl::WindowParent() const {
    windowParent_.SetWindow(Handle() ? GetParent(Handle()) : nullptr);
    return &windowParent_;
}

bool CSSkinCtrl::CreateInDialog(HWND dialog, int32_t controlId) {
    dialogParent_.SetWindow(dialog);
    SetControlId(controlId);
    return CreateInPlace(controlId, &dialogParent_);
}

void CSSkinCtrl::MeasureCaption(HWND item) {
    const int length = GetWindowTextLengthW(item);
    caption_.assign(static_cast<size_t>(length) + 1, L'\0');
    caption_.resize(static_cast<size_t>(GetWindowTextW(item, caption_.data(), length + 1)));
    font_ = MakeCaptionFont();
    SIZE extent{};
    if (HDC dc = GetDC(item)) {
        ui::CSelection select(dc, font_.Get());
        GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &extent);
        ReleaseDC(item, dc);
    }
    captionExtent_ = {extent.cx + 2, extent.cy};
}

bool CSSkinCtrl::CreateInPlace(int32_t controlId, IGroupParent* parent) {
    const HWND parentWindow = parent ? reinterpret_cast<HWND>(parent->ParentWindow()) : nullptr;
    const HWND item = parentWindow ? GetDlgItem(parentWindow, controlId) : nullptr;
    if (!item) return false;
    RECT placement{};
    GetClientRect(item, &placement);
    MapWindowPoints(item, parentWindow, reinterpret_cast<POINT*>(&placement), 2);
    MeasureCaption(item);
    const HWND before = GetWindow(item, GW_HWNDPREV);
    DestroyWindow(item);

    RegisterWindowClass(kSkinCtrlClass, CS_DBLCLKS, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    if (!Create(kSkinCtrlClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, placement, parentWindow,
                static_cast<UINT>(controlId))) {
        return false;
    }
    const ControlSize size = InPlaceSize(GetPreferredSize(), {placement.right - placement.left, placement.bottom - placement.top},
                                         fixedWidth_, fixedHeight_);
    SetWindowPos(Handle(), before ? before : HWND_TOP, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOACTIVATE);
    ShowWindow(Handle(), SW_SHOW);
    InvalidateRect(Handle(), nullptr, FALSE);
    Recompute();
    EnableToolTips();
    return true;
}

void CSSkinCtrl::EnableToolTips() {
    if (tooltips_.Handle()) return;
    if (tooltips_.Create(Handle(), [this](int) { return ui::AskParentForToolTip(Handle(), tooltips_.Handle(), GetId()); }))
        tooltips_.AddControl(Handle());
}

EVisualState CSSkinCtrl::GetVisualState() {
    Recompute();
    return state_;
}

bool CSSkinCtrl::IsCursorOver() const {
    POINT cursor{};
    return Handle() && GetCursorPos(&cursor) && WindowFromPoint(cursor) == Handle();
}

void CSSkinCtrl::StartHover() {
    hot_ = true;
    Recompute();
    InvalidateRect(Handle(), nullptr, FALSE);
    SetTimer(Handle(), kHoverTimer, kHoverPeriod, nullptr);
}

bool SkinCtrlLeavesKeyToDialog(const MSG* message) {
    const auto isDialogKey = [](WPARAM key) { return key == VK_TAB || key == VK_ESCAPE; };
    if (GetKeyState(VK_TAB) < 0 || GetKeyState(VK_ESCAPE) < 0) return true;
    return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) && isDialogKey(message->wParam);
}

LRESULT CSSkinCtrl::OnGetDlgCode(LPARAM lparam) {
    if (SkinCtrlLeavesKeyToDialog(reinterpret_cast<const MSG*>(lparam))) return Default();
    return DLGC_WANTALLKEYS;
}

LRESULT CSSkinCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS: {
            const LRESULT result = Default();
            focused_ = true;
            Recompute();
            InvalidateRect(Handle(), nullptr, TRUE);
            return result;
        }
        case WM_KILLFOCUS: {
            const LRESULT result = Default();
            focused_ = false;
            const bool over = IsCursorOver();
            if (over && !hot_) {
                StartHover();
            } else {
                hot_ = over;
            }
            Recompute();
            InvalidateRect(Handle(), nullptr, TRUE);
            return result;
        }
        case WM_MOUSEMOVE:
            if (!focused_ && !hot_ && IsCursorOver()) StartHover();
            return Default();
        case WM_TIMER:
            if (wparam == kHoverTimer && hot_ && !IsCursorOver()) {
                hot_ = false;
                Recompute();
                InvalidateRect(Handle(), nullptr, FALSE);
                KillTimer(Handle(), kHoverTimer);
            }
            return Default();
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(Handle(), &paint);
            Recompute();
            Draw(dc);
            if (IsRectEmpty(&focusRect_)) GetClientRect(Handle(), &focusRect_);
            if (state_ == keVisualFocused && drawFocusRect_) DrawFocusRect(dc, &focusRect_);
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_GETDLGCODE:
            return OnGetDlgCode(lparam);
        case WM_SYSCOLORCHANGE: {
            const LRESULT result = Default();
            background_ = GetSysColor(COLOR_BTNFACE);
            return result;
        }
        case WM_ENABLE: {
            const LRESULT result = Default();
            Recompute();
            Redraw();
            return result;
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}
