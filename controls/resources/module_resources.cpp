#include "controls/resources/module_resources.h"

#include <utility>

namespace {

ResourceLookup& InstalledLookup() {
    static ResourceLookup lookup;
    return lookup;
}

}  // namespace

void SetResourceLookup(ResourceLookup lookup) { InstalledLookup() = std::move(lookup); }

ResourceBytes FindModuleResource(std::string_view type, const ResourceName& name) {
    const ResourceLookup& lookup = InstalledLookup();
    return lookup ? lookup(type, name) : FindOwnModuleResource(type, name);
}
