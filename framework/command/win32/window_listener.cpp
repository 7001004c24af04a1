#include "framework/command/win32/window_listener.h"

void CWindowListener::OnProgress(CGenericCommand& command, int32_t percent) {
    PostMessageW(window_, WM_PROCESS_PROGRESS, reinterpret_cast<WPARAM>(&command), LPARAM(percent));
}

void CWindowListener::OnDone(CGenericCommand&) { PostMessageW(window_, WM_PROCESS_DONE, 0, 0); }

void CWindowListener::OnFailed(CGenericCommand&) { PostMessageW(window_, WM_PROCESS_FAILED, 0, 0); }
