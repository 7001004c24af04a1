#include "plugin/win32/pattern_button.h"

#include <windowsx.h>

#include "plugin/win32/pattern_picture.h"

namespace {

HCURSOR SystemCursor(LPCWSTR id) { return LoadCursorW(nullptr, id); }

HCURSOR CursorFor(ESizingCursor cursor) {
    switch (cursor) {
        case ESizingCursor::NorthWestSouthEast: return SystemCursor(MAKEINTRESOURCEW(32642));  // IDC_SIZENWSE
        case ESizingCursor::NorthSouth: return SystemCursor(MAKEINTRESOURCEW(32645));          // IDC_SIZENS
        case ESizingCursor::NorthEastSouthWest: return SystemCursor(MAKEINTRESOURCEW(32643));  // IDC_SIZENESW
        case ESizingCursor::WestEast: return SystemCursor(MAKEINTRESOURCEW(32644));            // IDC_SIZEWE
    }
    return SystemCursor(MAKEINTRESOURCEW(32512));  // IDC_ARROW
}

IntPoint PointOf(LPARAM lparam) { return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

}  // namespace

IntPoint CPatternButton::ClientCentre() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    return {client.right / 2, client.bottom / 2};
}

bool CPatternButton::HitTest(IntPoint point) {
    if (dragging_) return false;
    activeHandle_ = HitPatternHandle(frame_, point);
    if (activeHandle_ == kNoHandle) {
        SetCursor(SystemCursor(MAKEINTRESOURCEW(32512)));  // IDC_ARROW
        return false;
    }
    SetCursor(CursorFor(SizingCursorFor(activeHandle_)));
    return true;
}

void CPatternButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CImageButton::DrawItem(item);
    if (!pattern_ || !pattern_->IsAllocated()) return;
    const IntPoint centre = ClientCentre();
    if (frame_.IsEmpty() || recentre_) {
        frame_ = CentredRect(centre, pattern_->GetWidth(), pattern_->GetHeight());
        recentre_ = false;
    }
    const IntRect picture = CentredRect(centre, pattern_->GetWidth(), pattern_->GetHeight());
    // The renderers read through a view of their own and put the image's view back.
    DrawPatternPicture(const_cast<CImageBuffer&>(*pattern_), item.hDC, picture.left, picture.top);
    DrawFrame(item.hDC);
}

void CPatternButton::DrawFrame(HDC dc) {
    const int mode = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0xE0, 0xE0, 0xE0));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, frame_.left, frame_.top, frame_.right, frame_.bottom);
    for (const IntRect& handle : PatternHandles(frame_)) Rectangle(dc, handle.left, handle.top, handle.right, handle.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, mode);
}

LRESULT CPatternButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const IntPoint point = PointOf(lparam);
            if (HitTest(point)) {
                const IntRect handle = PatternHandles(frame_)[activeHandle_];
                grabOffset_ = {(handle.left + handle.right) / 2 - point.x, (handle.top + handle.bottom) / 2 - point.y};
                last_ = point;
                dragging_ = true;
                SetCapture(Handle());
                return 0;
            }
            // The panel's location popup runs inside this press and takes the mouse from its start,
            // so the button sees neither the release nor the cursor leaving: it is put at rest
            // itself, before and after, and drawn so.
            ClearTracking();
            SendMessageW(GetParent(Handle()), kMsgPatternClicked, 0, 0);
            ClearTracking();
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const IntPoint point = PointOf(lparam);
            if (!dragging_) {
                HitTest(point);
                break;
            }
            if (point == last_) return 0;
            frame_ = DragPatternHandle(frame_, activeHandle_, point, grabOffset_, ClientCentre());
            last_ = point;
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        }
        case WM_SETCURSOR:
            // The cursor follows the handles (WM_MOUSEMOVE sets it).
            if (activeHandle_ != kNoHandle || dragging_) return TRUE;
            break;
        case WM_LBUTTONUP:
            if (!dragging_) break;
            if (GetCapture() == Handle()) ReleaseCapture();
            dragging_ = false;
            SendMessageW(GetParent(Handle()), kMsgPatternResized, static_cast<WPARAM>(frame_.Width()),
                         static_cast<LPARAM>(frame_.Height()));
            return 0;
        case WM_CAPTURECHANGED:
            // Only a capture taken by another window ends the drag (Wine tells the taker too).
            if (reinterpret_cast<HWND>(lparam) != Handle()) dragging_ = false;
            break;
        default:
            break;
    }
    return CImageButton::WindowProc(message, wparam, lparam);
}
