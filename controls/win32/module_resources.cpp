#include "controls/resources/module_resources.h"

#include <windows.h>

#include <string>

#include "ui/module.h"

ResourceBytes FindOwnModuleResource(std::string_view type, const ResourceName& name) {
    const std::wstring wideType(type.begin(), type.end());
    if (name.name.empty()) {
        const std::span<const std::byte> bytes = ui::CModule::Resource(wideType.c_str(), name.id);
        if (bytes.empty()) return {};
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    // Named resources (the slider's tick art is asked for by name).
    const HMODULE module = ui::CModule::Instance();
    const std::wstring wideName(name.name.begin(), name.name.end());
    const HRSRC found = FindResourceW(module, wideName.c_str(), wideType.c_str());
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const uint8_t*>(data), static_cast<size_t>(SizeofResource(module, found))};
}
