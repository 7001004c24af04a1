// Shared pieces of the ui tests: a plain window class of the test's own and a top-level window
// made with it, hidden, to own or parent what a test creates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

namespace ui_test {

inline constexpr wchar_t kPlainClass[] = L"VelmoraTestPlain";

// A window that records every message it routes and handles none.
class CRecordingWindow : public ui::CWindow {
public:
    std::vector<UINT> messages;
    int final_messages = 0;

    bool Saw(UINT message) const {
        for (UINT m : messages)
            if (m == message) return true;
        return false;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        messages.push_back(message);
        return CWindow::WindowProc(message, wparam, lparam);
    }
    void OnFinalMessage() override { ++final_messages; }
};

// A window that records the commands that reach it (id and notification code).
class CCommandWindow : public CRecordingWindow {
public:
    struct Command {
        int id;
        int code;
    };
    std::vector<Command> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_COMMAND) commands.push_back({LOWORD(wparam), HIWORD(wparam)});
        return CRecordingWindow::WindowProc(message, wparam, lparam);
    }
};

// A shown popup of the plain class at `rect` that records commands.
inline std::unique_ptr<CCommandWindow> MakeCommandWindow(const RECT& rect) {
    ui::CWindow::RegisterWindowClass(kPlainClass);
    auto window = std::make_unique<CCommandWindow>();
    window->Create(kPlainClass, L"commands", WS_POPUP | WS_VISIBLE, 0, rect, nullptr);
    return window;
}

// A hidden top-level window of the plain class.
inline std::unique_ptr<CRecordingWindow> MakeTopWindow(DWORD style = WS_OVERLAPPEDWINDOW) {
    ui::CWindow::RegisterWindowClass(kPlainClass);
    auto window = std::make_unique<CRecordingWindow>();
    window->Create(kPlainClass, L"test owner", style, 0, RECT{10, 10, 310, 210}, nullptr);
    return window;
}

// Removes whatever an earlier test left in this thread's queue (a WM_QUIT included).
inline void DrainQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) DispatchMessageW(&msg);
    }
}

// True when the thread's queue holds a WM_QUIT, whose code is then in `code`; the rest is dispatched
// (a WM_PAINT stays in the queue until it is).
inline bool TakeQuit(int& code) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            code = static_cast<int>(msg.wParam);
            return true;
        }
        DispatchMessageW(&msg);
    }
    return false;
}

}  // namespace ui_test
