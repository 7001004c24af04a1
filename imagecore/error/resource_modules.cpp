#include "imagecore/error/resource_modules.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

ResourceHandleHooks gHooks;

}  // namespace

CResourceModuleRegistry& CResourceModuleRegistry::Instance() {
    static CResourceModuleRegistry registry;
    return registry;
}

void CResourceModuleRegistry::Add(const Entry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

void CResourceModuleRegistry::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

platform::ModuleHandle CResourceModuleRegistry::FindModule(const char* name) const {
    if (!name) return nullptr;
    const std::string wanted = Upper(name);
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
        for (const std::string& entryName : entry.names)
            if (!entryName.empty() && Upper(entryName).find(wanted) != std::string::npos) return entry.module;
    return nullptr;
}

void SetResourceHandleHooks(ResourceHandleHooks hooks) { gHooks = hooks; }

CResourceHandleSwitch::CResourceHandleSwitch(const char* moduleName) {
    const platform::ModuleHandle module = CResourceModuleRegistry::Instance().FindModule(moduleName);
    if (!module || !gHooks.get || !gHooks.set) return;
    previous_ = gHooks.get();
    gHooks.set(module);
    switched_ = true;
}

CResourceHandleSwitch::~CResourceHandleSwitch() {
    if (switched_) gHooks.set(previous_);
}
