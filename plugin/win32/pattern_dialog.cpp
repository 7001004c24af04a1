#include "plugin/win32/pattern_dialog.h"

#include <windowsx.h>

#include "plugin/panel/pattern_thumbnail.h"
#include "plugin/win32/panel_resource_ids.h"
#include "plugin/win32/pattern_picture.h"

void CPatternDialog::SetImage(CImageBuffer* image) {
    source_ = image;
    bounds_ = image ? IntRect{0, 0, image->GetWidth(), image->GetHeight()} : IntRect{};
}

void CPatternDialog::SetRect(const IntRect& rect) {
    pattern_ = rect;
    if (!bounds_.IsEmpty()) ClampRectInto(bounds_, pattern_);
}

int CPatternDialog::Run(HWND owner) { return DoModal(owner, IDD_PATTERN_LOCATION); }

bool CPatternDialog::OnInitDialog() {
    if (!source_ || bounds_.IsEmpty()) {
        EndDialog(IDCANCEL);
        return false;
    }
    ClampRectInto(bounds_, pattern_);
    RECT client{};
    GetClientRect(Handle(), &client);
    thumbnailSize_ = FitThumbnail(client.right, client.bottom, bounds_.Width(), bounds_.Height());
    // Without a thumbnail the popup still moves the marker, over an empty picture.
    MakePatternThumbnail(*source_, thumbnailSize_, thumbnail_);
    marker_ = PatternMarker(pattern_, thumbnailSize_, bounds_.Width(), bounds_.Height());

    // The window around a client area of the thumbnail's size, the marker's centre under the cursor.
    RECT frame{0, 0, thumbnailSize_.width, thumbnailSize_.height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &monitor);
    const IntRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    const IntPoint markerCentre{(marker_.left + marker_.right) / 2, (marker_.top + marker_.bottom) / 2};
    const IntRect placed = PlacePatternPopup({cursor.x, cursor.y}, markerCentre, {-frame.left, -frame.top},
                                             {frame.right - frame.left, frame.bottom - frame.top}, work);
    SetWindowPos(Handle(), HWND_TOP, placed.left, placed.top, placed.Width(), placed.Height(), 0);
    return true;
}

void CPatternDialog::InvertMarker(HDC dc) const {
    const int mode = SetROP2(dc, R2_NOT);
    const HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, marker_.left, marker_.top, marker_.right, marker_.bottom);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    SetROP2(dc, mode);
}

void CPatternDialog::Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Handle(), &paint);
    DrawPatternPicture(thumbnail_, dc, 0, 0);
    InvertMarker(dc);
    EndPaint(Handle(), &paint);
    if (dragStart_.OnPaint()) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(Handle(), &cursor);
        PostMessageW(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    }
}

void CPatternDialog::TrackMarker(IntPoint point) {
    const IntRect before = marker_;
    const auto moveTo = [this](IntPoint to) {
        const HDC dc = GetDC(Handle());
        InvertMarker(dc);
        marker_ = MarkerAt(marker_, to, thumbnailSize_);
        InvertMarker(dc);
        ReleaseDC(Handle(), dc);
    };
    moveTo(point);
    SetCapture(Handle());
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        const bool button = msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK &&
                            msg.message != WM_LBUTTONDBLCLK && msg.message != WM_RBUTTONDBLCLK &&
                            msg.message != WM_MBUTTONDBLCLK;
        if (button) break;
        if (msg.message == WM_MOUSEMOVE) {
            POINT cursor{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.hwnd != Handle()) MapWindowPoints(msg.hwnd, Handle(), &cursor, 1);
            moveTo({cursor.x, cursor.y});
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A WM_QUIT that ended the loop goes back to the queue for the modal loop to see.
    if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
    if (GetCapture() == Handle()) ReleaseCapture();
    if (!(marker_ == before))
        pattern_ = PatternFromMarker(pattern_, marker_, thumbnailSize_, bounds_.Width(), bounds_.Height());
    EndDialog(IDOK);
}

LRESULT CPatternDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32646)));  // IDC_SIZEALL
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN: {
            const IntPoint point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            if (point.x < 0 || point.y < 0 || point.x >= thumbnailSize_.width || point.y >= thumbnailSize_.height) break;
            TrackMarker(point);
            return 0;
        }
        default:
            break;
    }
    return ui::CDialog::WindowProc(message, wparam, lparam);
}
