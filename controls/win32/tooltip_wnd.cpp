#include "controls/win32/tooltip_wnd.h"

#include "controls/tooltip/tooltip_placement.h"

namespace controls {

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
    m_owner = owner;
    return true;
}

HFONT CToolTipWnd::Font() {
    if (!m_font)
        m_font.Reset(CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
    return m_font.Get();
}

void CToolTipWnd::SetText(int x, int y, const std::wstring& text) {
    m_text = text;
    RECT measured{};
    {
        ui::CClientDC dc(Handle());
        ui::CSelection font(dc.Get(), Font());
        DrawTextW(dc.Get(), m_text.c_str(), static_cast<int>(m_text.size()), &measured, kTextFormat | DT_CALCRECT);
    }
    const ToolTipPlacement placement =
        PlaceToolTip(x, y, measured.right - measured.left, measured.bottom - measured.top,
                     GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), ToolTipWorkArea());
    m_window_rect = placement.window;
    m_text_rect = placement.text;
}

void CToolTipWnd::Show() {
    if (!Handle()) return;
    // Placing it above the top-most windows makes it one of them (WS_EX_TOPMOST).
    SetWindowPos(Handle(), HWND_TOPMOST, m_window_rect.left, m_window_rect.top, m_window_rect.Width(),
                 m_window_rect.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CToolTipWnd::Hide() {
    if (!Handle()) return;
    // The top-most flag belongs to the Z order: taking it off is a move behind the top-most windows.
    SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (m_owner) SetWindowPos(Handle(), m_owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_text.clear();
    m_window_rect = IntRect{};
    m_text_rect = IntRect{};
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
            RECT text = ToRect(m_text_rect);
            DrawTextW(paint.Get(), m_text.c_str(), static_cast<int>(m_text.size()), &text, kTextFormat);
            return 0;
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

}  // namespace controls
