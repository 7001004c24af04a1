#include "ui/scroll_view.h"

#include "ui/gdi.h"

namespace ui {

namespace {

constexpr wchar_t kScrollViewClass[] = L"VelmoraScrollView";

SIZE ClientSize(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    return {client.right - client.left, client.bottom - client.top};
}

}  // namespace

bool CScrollView::Create(HWND parent, const RECT& rect, UINT id, DWORD style, DWORD ex_style) {
    if (!RegisterWindowClass(kScrollViewClass, CS_DBLCLKS)) return false;
    if (!CWindow::Create(kScrollViewClass, L"", style | WS_CHILD | WS_CLIPCHILDREN, ex_style, rect, parent, id))
        return false;
    m_model.SetViewSize(ClientSize(Handle()));
    UpdateBars();
    return true;
}

void CScrollView::SetScrollSizes(SIZE content, SIZE page, SIZE line) {
    const POINT before = m_model.Position();
    m_model.SetSizes(content, page, line);
    if (Handle()) {
        MoveBy(before);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void CScrollView::ScrollToPosition(POINT position) {
    const POINT before = m_model.Position();
    if (m_model.ScrollTo(position)) MoveBy(before);
}

void CScrollView::PrepareDC(HDC dc) const {
    const POINT origin = m_model.PaintOrigin();
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

// Showing or hiding a bar resizes the client area, which comes back here through WM_SIZE: the
// guard keeps that from recursing, and the loop settles the bars against the final client size.
void CScrollView::UpdateBars() {
    if (!Handle() || m_updating_bars) return;
    m_updating_bars = true;
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto axis : {CScrollModel::kHorizontal, CScrollModel::kVertical}) {
            SCROLLINFO info = m_model.BarInfo(axis);
            SetScrollInfo(Handle(), axis == CScrollModel::kHorizontal ? SB_HORZ : SB_VERT, &info, TRUE);
        }
        const SIZE client = ClientSize(Handle());
        const SIZE view = m_model.View();
        if (client.cx == view.cx && client.cy == view.cy) break;
        m_model.SetViewSize(client);
    }
    m_updating_bars = false;
}

void CScrollView::MoveBy(POINT before) {
    UpdateBars();
    const POINT after = m_model.Position();
    const int dx = before.x - after.x;
    const int dy = before.y - after.y;
    if (dx == 0 && dy == 0) return;
    ScrollWindowEx(Handle(), dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
    OnScrolled(-dx, -dy);
}

LRESULT CScrollView::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE: {
            const POINT before = m_model.Position();
            m_model.SetViewSize(ClientSize(Handle()));
            MoveBy(before);
            return Default();
        }
        case WM_HSCROLL:
        case WM_VSCROLL: {
            if (lparam != 0) break;  // a scroll-bar control's, not ours
            const auto axis = message == WM_HSCROLL ? CScrollModel::kHorizontal : CScrollModel::kVertical;
            // The 16-bit thumb position of the message would cut long content short.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(Handle(), axis == CScrollModel::kHorizontal ? SB_HORZ : SB_VERT, &info);
            const POINT before = m_model.Position();
            if (m_model.Scroll(axis, LOWORD(wparam), info.nTrackPos)) MoveBy(before);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            UINT lines = 3;
            SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            const int per_notch = lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(lines);
            const POINT before = m_model.Position();
            if (m_model.Wheel(GET_WHEEL_DELTA_WPARAM(wparam), per_notch)) MoveBy(before);
            return 0;
        }
        case WM_PAINT: {
            CPaintDC paint(Handle());
            CSavedState saved(paint.Get());
            PrepareDC(paint.Get());
            OnDraw(paint.Get());
            return 0;
        }
        default:
            break;
    }
    return CWindow::WindowProc(message, wparam, lparam);
}

}  // namespace ui
