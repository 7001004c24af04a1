#include "framework/command/win32/window_listener.h"

void CWindowListener::OnProgress(CGenericCommand& command, int32_t percent) {
    PostMessageW(window_, WM_PROCESS_PROGRESS, reinterpret_cast<WPARAM>(&command), LPARAM(percent));
}

void CWindowListener::OnDone(CGenericCommand&, uint32_t run) { PostMessageW(window_, WM_PROCESS_DONE, WPARAM(run), 0); }

void CWindowListener::OnFailed(CGenericCommand&, uint32_t run) {
    PostMessageW(window_, WM_PROCESS_FAILED, WPARAM(run), 0);
}
