#include "controls/resources/module_resources.h"

#include <windows.h>

#include <string>

namespace {

// The module this code is linked into: the plug-in's DLL, or a test program.
HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &module);
    return module;
}

}  // namespace

ResourceBytes FindOwnModuleResource(std::string_view type, const ResourceName& name) {
    const HMODULE module = OwnModule();
    const std::string typeName(type);
    const HRSRC found = name.name.empty()
                            ? FindResourceA(module, MAKEINTRESOURCEA(name.id), typeName.c_str())
                            : FindResourceA(module, name.name.c_str(), typeName.c_str());
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const uint8_t*>(data), static_cast<size_t>(SizeofResource(module, found))};
}
