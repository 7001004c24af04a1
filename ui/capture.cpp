#include "ui/capture.h"

#include <windowsx.h>

namespace ui {

namespace {

class CCaptureHold {
public:
    explicit CCaptureHold(HWND window) : m_window(window) { SetCapture(window); }
    CCaptureHold(const CCaptureHold&) = delete;
    CCaptureHold& operator=(const CCaptureHold&) = delete;
    ~CCaptureHold() {
        if (GetCapture() == m_window) ReleaseCapture();
    }
    bool Held() const { return IsWindow(m_window) && GetCapture() == m_window; }

private:
    HWND m_window;
};

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

CaptureEnd TrackCapture(HWND window, const std::function<void(POINT)>& on_move, UINT end_message) {
    CCaptureHold hold(window);
    MSG msg{};
    for (;;) {
        if (!hold.Held()) return CaptureEnd::CaptureLost;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Sent messages (WM_CAPTURECHANGED among them) come in while waiting; the capture is
            // looked at again after them.
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return CaptureEnd::Quit;
        }
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == window) {
            if (on_move) on_move(POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
        } else if (msg.message == end_message && msg.hwnd == window) {
            return CaptureEnd::ButtonUp;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            return CaptureEnd::Escape;
        } else if (!IsKeyMessage(msg.message)) {
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace ui
