// Factories by name: a registry, one for each base class, that maps a class name to a function making
// an object of that class. It stands in for run-time class information wherever a stored name must
// become an object again (skin components, members of control groups).
// Names match exactly and case-sensitively. The first registration of a name holds; the registry is
// safe to use from several threads and from static initialisers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

template <class Base>
class CFactory {
public:
    using Creator = std::function<std::unique_ptr<Base>()>;

    // False when the name is empty or taken, or `creator` is empty.
    static bool Register(std::string name, Creator creator) {
        if (name.empty() || !creator) return false;
        Registry& registry = Instance();
        std::lock_guard lock(registry.mutex);
        return registry.creators.emplace(std::move(name), std::move(creator)).second;
    }

    // A new object of the class registered as `name`; null for an unknown name.
    static std::unique_ptr<Base> Create(const std::string& name) {
        Creator creator;
        {
            Registry& registry = Instance();
            std::lock_guard lock(registry.mutex);
            const auto found = registry.creators.find(name);
            if (found == registry.creators.end()) return nullptr;
            creator = found->second;
        }
        // Called unlocked: a creator may itself create through the factory.
        return creator();
    }

    static bool IsRegistered(const std::string& name) {
        Registry& registry = Instance();
        std::lock_guard lock(registry.mutex);
        return registry.creators.count(name) != 0;
    }

    // Registers `Derived` (default-constructed) under `name`.
    template <class Derived>
    static bool Register(std::string name) {
        return Register(std::move(name), [] { return std::unique_ptr<Base>(std::make_unique<Derived>()); });
    }

private:
    struct Registry {
        std::mutex mutex;
        std::map<std::string, Creator> creators;
    };
    // Made on first use, so that registrations from static initialisers in any order find it.
    static Registry& Instance() {
        static Registry registry;
        return registry;
    }
};

}  // namespace platform
