// The module's own resources as bytes: the skin art ("RAW") and the button art ("PNG"), by numeric
// id or by name. Windows builds read the module's resource section by default; elsewhere there is
// none until a lookup is installed (tests install one that serves fixtures). The bytes live as long
// as the module (or the installed lookup's store) does and are never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ResourceName {
    uint16_t id = 0;   // used when name is empty
    std::string name;  // a named resource, such as "IDR_RAW_TICK_NORM"
};

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool Found() const { return data != nullptr; }
};

using ResourceLookup = std::function<ResourceBytes(std::string_view type, const ResourceName& name)>;

// Replaces the lookup; an empty one restores the module's own.
void SetResourceLookup(ResourceLookup lookup);
ResourceBytes FindModuleResource(std::string_view type, const ResourceName& name);

// The module's own resources (the resource section on Windows, nothing elsewhere).
ResourceBytes FindOwnModuleResource(std::string_view type, const ResourceName& name);
