#include "ui/module.h"

namespace ui {

HINSTANCE CModule::Instance() {
    // Any address inside this module finds it; the handle lives as long as the module.
    static const HINSTANCE instance = [] {
        HMODULE module = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&CModule::Instance), &module);
        return static_cast<HINSTANCE>(module);
    }();
    return instance;
}

std::wstring CModule::String(UINT id) {
    const wchar_t* text = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself, which is not terminated.
    const int length = LoadStringW(Instance(), id, reinterpret_cast<wchar_t*>(&text), 0);
    if (length <= 0 || !text) return {};
    return std::wstring(text, static_cast<std::size_t>(length));
}

std::span<const std::byte> CModule::Resource(const wchar_t* type, UINT id) {
    const HINSTANCE instance = Instance();
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(instance, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const std::byte*>(data), SizeofResource(instance, found)};
}

HCURSOR CModule::Cursor(UINT id) {
    if (HCURSOR own = LoadCursorW(Instance(), MAKEINTRESOURCEW(id))) return own;
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}

std::filesystem::path CModule::FilePath() {
    // Long paths may pass MAX_PATH; grow until the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(Instance(), name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

std::filesystem::path CModule::Folder() { return FilePath().parent_path(); }

namespace {

std::filesystem::path Beside(const wchar_t* name) {
    const std::filesystem::path folder = CModule::Folder();
    return folder.empty() ? folder : folder / name;
}

}  // namespace

std::filesystem::path CModule::PresetsFolder() { return Beside(L"Presets"); }
std::filesystem::path CModule::HelpFolder() { return Beside(L"Help"); }

}  // namespace ui
