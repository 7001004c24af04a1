#include "plugin/win32/pattern_dialog.h"

#include <windowsx.h>

#include "plugin/panel/pattern_thumbnail.h"
#include "plugin/win32/panel_resource_ids.h"
#include "plugin/win32/pattern_picture.h"
#include "ui/gdi.h"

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

    // The press that opened the popup is still down, or its release is on its way: the capture,
    // taken before the loop reads another message, brings that release here.
    POINT press = cursor;
    ScreenToClient(Handle(), &press);
    state_ = CPatternPopupState({press.x, press.y}, {GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)});
    SetCapture(Handle());
    return true;
}

bool CPatternDialog::OnThumbnail(IntPoint point) const {
    return point.x >= 0 && point.y >= 0 && point.x < thumbnailSize_.width && point.y < thumbnailSize_.height;
}

// A dark line with a light one inside it: one of them stands out on any background.
void CPatternDialog::DrawMarker(HDC dc) const {
    const IntRect outline = MarkerOutline(marker_, thumbnailSize_);
    const RECT dark{outline.left, outline.top, outline.right, outline.bottom};
    const RECT light{dark.left + 1, dark.top + 1, dark.right - 1, dark.bottom - 1};
    ui::Draw3dRect(dc, dark, RGB(0, 0, 0), RGB(0, 0, 0));
    if (light.right > light.left && light.bottom > light.top)
        ui::Draw3dRect(dc, light, RGB(255, 255, 255), RGB(255, 255, 255));
}

void CPatternDialog::Paint() {
    ui::CPaintDC paint(Handle());
    RECT client{};
    GetClientRect(Handle(), &client);
    // Drawn off the screen first, so that the marker does not flicker over the picture.
    ui::CMemoryDC memory(paint.Get());
    ui::CBitmap bitmap(CreateCompatibleBitmap(paint.Get(), client.right, client.bottom));
    if (!memory || !bitmap) {
        DrawPatternPicture(thumbnail_, paint.Get(), 0, 0);
        DrawMarker(paint.Get());
        return;
    }
    ui::CSelection selected(memory.Get(), bitmap.Get());
    ui::FillSolidRect(memory.Get(), client, GetSysColor(COLOR_BTNFACE));
    DrawPatternPicture(thumbnail_, memory.Get(), 0, 0);
    DrawMarker(memory.Get());
    BitBlt(paint.Get(), 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
}

void CPatternDialog::Act(EPatternPopupAction action, IntPoint point) {
    if (action == EPatternPopupAction::kNothing) return;
    if (action == EPatternPopupAction::kFollow || action == EPatternPopupAction::kMove) {
        const IntRect before = marker_;
        marker_ = MarkerAt(marker_, point, thumbnailSize_);
        if (!(marker_ == before)) {
            for (const IntRect& r : {MarkerOutline(before, thumbnailSize_), MarkerOutline(marker_, thumbnailSize_)}) {
                const RECT area{r.left, r.top, r.right, r.bottom};
                InvalidateRect(Handle(), &area, FALSE);
            }
            UpdateWindow(Handle());
        }
    }
    if (action == EPatternPopupAction::kFollow) return;
    const IntRect opened = PatternMarker(pattern_, thumbnailSize_, bounds_.Width(), bounds_.Height());
    if (action == EPatternPopupAction::kMove && !(marker_ == opened))
        pattern_ = PatternFromMarker(pattern_, marker_, thumbnailSize_, bounds_.Width(), bounds_.Height());
    // The state is closed already: the capture's loss that follows changes nothing.
    if (GetCapture() == Handle()) ReleaseCapture();
    EndDialog(action == EPatternPopupAction::kMove ? IDOK : IDCANCEL);
}

bool CPatternDialog::OnCommand(UINT id, UINT code, HWND control) {
    if (id == IDOK || id == IDCANCEL) {
        Act(state_.Dismiss(), {});
        return true;
    }
    return ui::CDialog::OnCommand(id, code, control);
}

LRESULT CPatternDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    const IntPoint point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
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
        case WM_MOUSEMOVE:
            // The capture holds back WM_SETCURSOR: the cursor follows the thumbnail here.
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(OnThumbnail(point) ? 32646 : 32512)));  // SIZEALL, ARROW
            Act(state_.Move(point, (wparam & MK_LBUTTON) != 0), point);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // the second of two quick taps
            Act(state_.ButtonDown(point, OnThumbnail(point)), point);
            return 0;
        case WM_LBUTTONUP:
            Act(state_.ButtonUp(), point);
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lparam) != Handle()) Act(state_.Dismiss(), point);
            return 0;
        case WM_CANCELMODE:
            Act(state_.Dismiss(), point);
            break;
        case WM_ACTIVATE:
            if (LOWORD(wparam) == WA_INACTIVE) Act(state_.Dismiss(), point);
            break;
        default:
            break;
    }
    return ui::CDialog::WindowProc(message, wparam, lparam);
}
