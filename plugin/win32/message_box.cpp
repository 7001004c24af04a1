#include "plugin/win32/message_box.h"

#include <windows.h>

#include <string>

void ShowOwnerlessMessageBox(std::string_view text, std::string_view caption) {
    const std::string body(text), title(caption);
    MessageBoxA(nullptr, body.c_str(), title.c_str(), MB_OK);
}
