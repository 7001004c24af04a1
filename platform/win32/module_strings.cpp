#include "platform/module_strings.h"

#include <windows.h>

namespace platform {

bool LoadModuleString(ModuleHandle module, unsigned id, std::string& text) {
    if (!module) return false;
    const wchar_t* resource = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself.
    const int length = LoadStringW(static_cast<HMODULE>(module), id, reinterpret_cast<wchar_t*>(&resource), 0);
    if (length <= 0 || !resource) return false;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, resource, length, nullptr, 0, nullptr, nullptr);
    text.assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, resource, length, text.data(), bytes, nullptr, nullptr);
    return true;
}

}  // namespace platform
