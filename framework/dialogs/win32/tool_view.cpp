#include "framework/dialogs/win32/tool_view.h"

#include <windowsx.h>

#include "framework/dialogs/preview_request.h"
#include "platform/factory.h"
#include "ui/capture.h"
#include "ui/module.h"

CToolView::CToolView()
    : zoomCursor_(ui::CModule::Cursor(kZoomCursor)), panCursor_(ui::CModule::Cursor(kPanCursor)) {
    SetDisplayMode(keDisplayOriginal);
}

CToolView::~CToolView() { KillPreviewTimer(); }

bool CToolView::HandleCommand(int32_t id) {
    if (id == kCmdZoomIn || id == kCmdZoomOut) {
        ZoomStepKeeping(id == kCmdZoomOut, ZoomCommandPoint(Geometry().client, CursorOverView()));
        return true;
    }
    if (!IsToolCommand(id)) return false;
    tool_ = id;
    SendToPanel(kMsgToolChanged);
    return true;
}

std::optional<IntPoint> CToolView::CursorOverView() const {
    POINT cursor{};
    if (!Handle() || !GetCursorPos(&cursor) || WindowFromPoint(cursor) != Handle()) return std::nullopt;
    ScreenToClient(Handle(), &cursor);
    return IntPoint{cursor.x, cursor.y};
}

void CToolView::SendToPanel(UINT message) const {
    if (!owner_) return;
    if (HWND panel = owner_->GetPanelWindow()) SendMessageW(panel, message, 0, 0);
}

void CToolView::KillPreviewTimer() {
    if (timer_ != 0 && Handle()) KillTimer(Handle(), timer_);
    timer_ = 0;
}

void CToolView::OnDraw(HDC dc) {
    CGenericCommand* command = owner_ ? owner_->GetCommand() : nullptr;
    if (command && Handle()) {
        const IntRect area = VisibleImageArea(Geometry());
        switch (OnViewPaint(*command, area, owner_->IsFinalRunPending())) {
            case EPreviewTimer::Kill:
                KillPreviewTimer();
                break;
            case EPreviewTimer::Arm:
                KillPreviewTimer();
                timer_ = SetTimer(Handle(), kPreviewTimerId, kPreviewDelayMs, nullptr);
                break;
            case EPreviewTimer::Leave:
                break;
        }
    }
    CImageView::OnDraw(dc);
}

void CToolView::RunMouseAction(EViewMouseAction action, POINT point) {
    const IntPoint anchor{point.x, point.y};
    switch (action) {
        case EViewMouseAction::ZoomInAtPoint:
            ZoomStep(false, anchor);
            break;
        case EViewMouseAction::ZoomOutAtPoint:
            ZoomStep(true, anchor);
            break;
        case EViewMouseAction::ShowOriginalAndPan:
            SetDisplayMode(keDisplayOriginal);
            UpdateWindow(Handle());
            PanLoop(point);
            break;
        case EViewMouseAction::None:
            break;
    }
}

// However the drag ends (the button released, the capture taken by another window, Escape), the
// view goes back to the processed image: only a held button shows the original.
void CToolView::PanLoop(POINT start) {
    POINT previous = start;
    ui::TrackCapture(Handle(), [this, &previous](POINT current) {
        const IntPoint position =
            PanScrollPosition(Geometry(), IntPoint{previous.x, previous.y}, IntPoint{current.x, current.y});
        ScrollToPosition(POINT{position.x, position.y});
        previous = current;
    });
    SetDisplayMode(keDisplayWorking);
}

LRESULT CToolView::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            if (lparam == 0 && HandleCommand(LOWORD(wparam))) return 0;
            break;
        case WM_LBUTTONDOWN:
            RunMouseAction(OnLeftButtonDown(tool_), POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return Default();
        case WM_RBUTTONDOWN:
            RunMouseAction(OnRightButtonDown(tool_), POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return Default();
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wparam) == Handle() && LOWORD(lparam) == HTCLIENT) {
                if (HCURSOR cursor = tool_ == kToolZoom ? zoomCursor_ : panCursor_) {
                    SetCursor(cursor);
                    return TRUE;
                }
            }
            break;
        case WM_MOUSEWHEEL: {
            POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            ScreenToClient(Handle(), &point);
            RunMouseAction(OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wparam)), point);
            return 0;
        }
        case WM_TIMER:
            if (wparam != kPreviewTimerId) break;
            KillPreviewTimer();
            // Armed before a run on this area failed for memory, it asks for nothing now.
            if (CGenericCommand* command = owner_ ? owner_->GetCommand() : nullptr;
                command && FailedForMemory(*command, command->RequestedRect()))
                return 0;
            SendToPanel(kMsgStartPreview);
            return 0;
        case WM_DESTROY:
            KillPreviewTimer();
            break;
        default:
            break;
    }
    return CImageView::WindowProc(message, wparam, lparam);
}

void RegisterToolView() {
    RegisterImageView();
    static const bool registered = platform::CFactory<CImageView>::Register<CToolView>("CToolView");
    static_cast<void>(registered);
}
