#include "framework/parameters/win32/message_box_sink.h"

#include <windows.h>

#include <string>

PresetMessageSink MessageBoxSink(void* owner, std::wstring caption) {
    return [owner, caption = std::move(caption)](std::wstring_view text) {
        const std::wstring message(text);
        MessageBoxW(static_cast<HWND>(owner), message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    };
}
