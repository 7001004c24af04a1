// Creation of objects by class name: a class registers a maker under its name once, and code that
// only knows the name (a control type table, a skin component list) asks for a new object. Names are
// compared exactly. One registry per base class; registration and creation run on one thread at a
// time (start-up and the user-interface thread).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

template <class Base>
class CFactory {
public:
    using Maker = std::function<std::unique_ptr<Base>()>;

    // False, and the earlier maker kept, when the name is taken or the maker is empty.
    static bool Register(std::string name, Maker maker) {
        if (!maker) return false;
        return Makers().emplace(std::move(name), std::move(maker)).second;
    }

    // A new object, or nullptr for a name nobody registered.
    static std::unique_ptr<Base> Create(const std::string& name) {
        const auto found = Makers().find(name);
        if (found == Makers().end()) return nullptr;
        return found->second();
    }

private:
    static std::map<std::string, Maker>& Makers() {
        static std::map<std::string, Maker> makers;
        return makers;
    }
};
