// The process-wide list of resource modules in which error texts and other strings are looked up.
// Nothing in this product registers a module, so lookups find nothing and texts fall back.
// CResourceHandleSwitch makes a found module the application's current resource module for its
// lifetime; the application layer provides how that handle is read and set.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/module_strings.h"

class CResourceModuleRegistry {
public:
    static constexpr int kNameCount = 5;
    struct Entry {
        std::string names[kNameCount];
        platform::ModuleHandle module = nullptr;
    };

    static CResourceModuleRegistry& Instance();

    void Add(const Entry& entry);
    void Clear();
    // The module of the first entry one of whose names contains `name`, compared in upper case.
    platform::ModuleHandle FindModule(const char* name) const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// How the application reads and sets its current resource module; unset, the switch does nothing.
struct ResourceHandleHooks {
    platform::ModuleHandle (*get)() = nullptr;
    void (*set)(platform::ModuleHandle) = nullptr;
};
void SetResourceHandleHooks(ResourceHandleHooks hooks);

class CResourceHandleSwitch {
public:
    explicit CResourceHandleSwitch(const char* moduleName);
    CResourceHandleSwitch(const CResourceHandleSwitch&) = delete;
    CResourceHandleSwitch& operator=(const CResourceHandleSwitch&) = delete;
    ~CResourceHandleSwitch();

private:
    bool switched_ = false;
    platform::ModuleHandle previous_ = nullptr;
};
