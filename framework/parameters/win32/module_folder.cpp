#include "framework/parameters/win32/module_folder.h"

#include <windows.h>

#include <string>

std::filesystem::path ModuleFilePath() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleFilePath), &module))
        return {};
    // Long paths may pass MAX_PATH; grow until the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
    return std::filesystem::path(name);
}

std::filesystem::path ModuleFolder() {
    const std::filesystem::path file = ModuleFilePath();
    return file.empty() ? file : file.parent_path();
}

std::filesystem::path ModulePresetsFolder() {
    const std::filesystem::path folder = ModuleFolder();
    return folder.empty() ? folder : folder / L"Presets";
}
