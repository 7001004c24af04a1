#include "controls/win32/tooltip.h"

#include "controls/tooltip/tooltip_placement.h"

namespace {

constexpr wchar_t kClassName[] = L"VelmoraToolTipWnd";
constexpr UINT kTextFormat = DT_NOPREFIX | DT_NOCLIP | DT_VCENTER;

RECT ToRect(const IntRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

IntRect ToolTipWorkArea() {
    if (GetSystemMetrics(SM_CMONITORS) > 1)
        return IntRect{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return IntRect{work.left, work.top, work.right, work.bottom};
}

bool CToolTipWnd::Create(HWND owner) {
    // A class of this module only: a process-wide one would outlive the module when the host unloads it.
    if (!RegisterWindowClass(kClassName, CS_SAVEBITS)) return false;
    if (!CWindow::Create(kClassName, L"CToolTipWnd", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, RECT{}, owner))
        return false;
    owner_ = owner;
    return true;
}

HFONT CToolTipWnd::Font() {
    if (!font_)
        font_.Reset(CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
    return font_.Get();
}

void CToolTipWnd::SetText(int x, int y, const std::wstring& text) {
    text_ = text;
    RECT measured{};
    {
        ui::CClientDC dc(Handle());
        ui::CSelection font(dc.Get(), Font());
        DrawTextW(dc.Get(), text_.c_str(), static_cast<int>(text_.size()), &measured, kTextFormat | DT_CALCRECT);
    }
    const ToolTipPlacement placement =
        PlaceToolTip(x, y, measured.right - measured.left, measured.bottom - measured.top,
                     GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), ToolTipWorkArea());
    windowRect_ = placement.window;
    textRect_ = placement.text;
}

void CToolTipWnd::Show() {
    if (!Handle()) return;
    // Placing it above the top-most windows makes it one of them (WS_EX_TOPMOST).
    SetWindowPos(Handle(), HWND_TOPMOST, windowRect_.left, windowRect_.top, windowRect_.Width(),
                 windowRect_.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CToolTipWnd::Hide() {
    if (!Handle()) return;
    // The top-most flag belongs to the Z order: taking it off is a move behind the top-most windows.
    SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (owner_) SetWindowPos(Handle(), owner_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    text_.clear();
    windowRect_ = IntRect{};
    textRect_ = IntRect{};
}

LRESULT CToolTipWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ERASEBKGND: {
            const HDC dc = reinterpret_cast<HDC>(wparam);
            RECT clip{};
            GetClipBox(dc, &clip);
            FillRect(dc, &clip, GetSysColorBrush(COLOR_INFOBK));
            return TRUE;
        }
        case WM_PAINT: {
            ui::CPaintDC paint(Handle());
            ui::CSelection font(paint.Get(), Font());
            SetBkMode(paint.Get(), TRANSPARENT);
            SetTextColor(paint.Get(), GetSysColor(COLOR_INFOTEXT));
            RECT text = ToRect(textRect_);
            DrawTextW(paint.Get(), text_.c_str(), static_cast<int>(text_.size()), &text, kTextFormat);
            return 0;
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}
