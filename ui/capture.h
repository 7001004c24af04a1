// A capture loop for drags: the window takes the mouse capture and a nested message loop hands each
// mouse move (in the window's client coordinates) to a callback, until the drag ends. Other
// messages are dispatched as usual, keys aside. The capture is released at the end (unless another
// window took it), also when the callback throws; a WM_QUIT ends the drag and is posted again.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

enum class CaptureEnd {
    ButtonUp,     // the button that ends the drag was released
    CaptureLost,  // another window took the capture, or the window went
    Escape,       // the user pressed Escape
    Quit,         // a WM_QUIT arrived; it is in the queue again
};

// `end_message` is the button-up message that ends the drag (WM_LBUTTONUP, WM_RBUTTONUP, ...).
CaptureEnd TrackCapture(HWND window, const std::function<void(POINT)>& on_move, UINT end_message = WM_LBUTTONUP);

}  // namespace ui
