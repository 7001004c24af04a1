// Drives this process's own windows from a watcher thread, as a user would: it finds them, waits
// for a state with a time-out (never a fixed sleep), moves the real cursor and sends the mouse and
// key messages that the controls handle. Everything here may be called from any thread; messages
// are sent, so they are handled on the window's own thread before the call returns.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace drive {

// Polls `ready` every 10 ms until it answers true or `timeout_ms` has passed; its last answer.
bool WaitUntil(const std::function<bool()>& ready, int timeout_ms = 5000);

// A visible top-level window of this process whose title begins with `title`, or null.
HWND FindOwnWindow(const wchar_t* title);
// A visible top-level window of this process of the window class `class_name`, or null.
HWND FindOwnWindowOfClass(const wchar_t* class_name);
// The first visible top-level window of this process that `match` accepts, or null.
HWND FindOwnWindowWhere(const std::function<bool(HWND)>& match);

std::wstring Text(HWND window);
// The window's rectangle in the client coordinates of `parent`.
RECT RectIn(HWND window, HWND parent);
POINT Centre(const RECT& rect);

// Moves the real cursor to the client point of `window` (so that hover tests that ask where the
// cursor is see it there) and sends it the matching WM_MOUSEMOVE.
void Hover(HWND window, POINT client, WPARAM buttons = 0);
// Button down at `from`, moves in `steps` steps to `to`, button up there, all with the cursor.
void Drag(HWND window, POINT from, POINT to, int steps = 8);
void Click(HWND window, POINT client);
// Characters as WM_CHAR, one by one; keys as WM_KEYDOWN and WM_KEYUP.
void Type(HWND window, const std::wstring& text);
void Key(HWND window, UINT virtual_key);

}  // namespace drive

namespace drive {

// Real input through the system's input queue (the cursor moves, the button goes down or up where
// it is): for controls that run a loop of their own on a press, which a sent message would block.
void RealMove(HWND window, POINT client);
void RealButton(bool down);
// A key pressed and released through the system's input queue, as the keyboard sends it: to the
// window with the focus in the foreground. With `shift` the Shift key is held around it.
void RealKey(UINT virtual_key, bool shift = false);

}  // namespace drive
