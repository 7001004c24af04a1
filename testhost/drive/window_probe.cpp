#include "testhost/drive/window_probe.h"

#include <chrono>
#include <thread>

namespace drive {

bool WaitUntil(const std::function<bool()>& ready, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

struct Search {
    const wchar_t* title = nullptr;
    const wchar_t* class_name = nullptr;
    const std::function<bool(HWND)>* match = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK OnTopWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (search.title) {
        const std::wstring text = Text(window);
        if (text.rfind(search.title, 0) != 0) return TRUE;
    }
    if (search.class_name) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) != search.class_name) return TRUE;
    }
    if (search.match && !(*search.match)(window)) return TRUE;
    search.found = window;
    return FALSE;
}

HWND Find(Search search) {
    EnumWindows(OnTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

LPARAM PointParam(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

void MoveCursor(HWND window, POINT client) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
}

}  // namespace

HWND FindOwnWindow(const wchar_t* title) { return Find({title, nullptr, nullptr, nullptr}); }
HWND FindOwnWindowOfClass(const wchar_t* class_name) { return Find({nullptr, class_name, nullptr, nullptr}); }
HWND FindOwnWindowWhere(const std::function<bool(HWND)>& match) { return Find({nullptr, nullptr, &match, nullptr}); }

std::wstring Text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

RECT RectIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT Centre(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

void Hover(HWND window, POINT client, WPARAM buttons) {
    MoveCursor(window, client);
    SendMessageW(window, WM_MOUSEMOVE, buttons, PointParam(client));
}

void Drag(HWND window, POINT from, POINT to, int steps) {
    Hover(window, from);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(from));
    for (int i = 1; i <= steps; ++i) {
        const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        Hover(window, p, MK_LBUTTON);
    }
    SendMessageW(window, WM_LBUTTONUP, 0, PointParam(to));
}

void Click(HWND window, POINT client) { Drag(window, client, client, 1); }

void Type(HWND window, const std::wstring& text) {
    for (wchar_t c : text) SendMessageW(window, WM_CHAR, c, 1);
}

void Key(HWND window, UINT virtual_key) {
    SendMessageW(window, WM_KEYDOWN, virtual_key, 1);
    SendMessageW(window, WM_KEYUP, virtual_key, 1 | (1u << 30) | (1u << 31));
}

}  // namespace drive

namespace drive {

void RealMove(HWND window, POINT client) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void RealButton(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

void RealKey(UINT virtual_key, bool shift) {
    INPUT inputs[4]{};
    int count = 0;
    const auto key = [&](UINT vk, bool up) {
        INPUT& input = inputs[count++];
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(vk);
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    };
    if (shift) key(VK_SHIFT, false);
    key(virtual_key, false);
    key(virtual_key, true);
    if (shift) key(VK_SHIFT, true);
    SendInput(static_cast<UINT>(count), inputs, sizeof(INPUT));
}

}  // namespace drive
