// A named set of parameters addressed by id and by name; the settings of a command or of a dialog's
// preferences. The set owns its parameters; pointers handed out stay valid until the parameter is
// replaced or the set is destroyed (assignment replaces every parameter). Every walk goes in
// ascending id order. The set's name is its registry key under "Software\Brimfold" and the first
// line of its preset text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "framework/parameters/generic_parameter.h"
#include "framework/parameters/registry.h"

inline constexpr int kRegistryFailed = -5;

class CParameterSet {
public:
    CParameterSet() = default;
    explicit CParameterSet(std::string name) : name_(std::move(name)) {}
    // Copies the name and a clone of every parameter under the same id, and the values noted as
    // stored.
    CParameterSet(const CParameterSet& other);
    CParameterSet& operator=(const CParameterSet& other);
    ~CParameterSet();

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Takes ownership, names the parameter `name` and files it under `id`, replacing (and deleting)
    // any parameter there. Gives the parameter.
    CGenericParameter* AddParameter(int32_t id, std::string name, std::unique_ptr<CGenericParameter> parameter);
    template <class Parameter, class... Args>
    Parameter* Add(int32_t id, std::string name, Args&&... args) {
        auto parameter = std::make_unique<Parameter>(std::forward<Args>(args)...);
        Parameter* raw = parameter.get();
        AddParameter(id, std::move(name), std::move(parameter));
        return raw;
    }

    // Null when the id is not present.
    CGenericParameter* GetParameter(int32_t id) const;
    // The parameter named exactly `name` (case-sensitive), first in id order; null when none.
    CGenericParameter* FindParameter(std::string_view name) const;
    // The source's CopyTo into the parameter `id`; nothing when the id is not present.
    void AssignParameter(int32_t id, const CGenericParameter& source);

    // Every parameter's RegRead in id order from the set's key, each value on its own: a missing or
    // damaged value leaves its parameter as its RegRead does and the others still load. 0, or -5
    // when the key cannot be opened or any value was missing, unreadable or out of range. Whatever
    // it answers, the values the parameters then hold are noted as stored (see SaveChangesToRegistry).
    int LoadFromRegistry(IRegistryStore& store = UserRegistry());
    // Every parameter's RegWrite in id order into the set's key, created when missing. 0, or -5 when
    // the key cannot be opened or a value not written.
    int SaveToRegistry(IRegistryStore& store = UserRegistry()) const;
    // RegWrite of the parameters whose values differ from those noted as stored (all of them when
    // none were noted), which are then noted. A value missing from the registry that nobody changed
    // stays missing, and a damaged one stays as it is. 0 (also when nothing changed, which opens no
    // key), or -5 when the key cannot be opened or a value not written.
    int SaveChangesToRegistry(IRegistryStore& store = UserRegistry());
    // Notes the values the parameters hold now as stored: changes made until here are not saved by
    // SaveChangesToRegistry (a window that settles on its place changes values nobody chose).
    void NoteValuesAsStored();

    // The preset text: the name and a line end, then every flagged parameter's line. Always 0.
    int WriteText(std::ostream& stream) const;
    // Reset of every parameter, or with onlyFlagged of those with a non-zero preset flag.
    void ResetToDefaults(bool onlyFlagged);

    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const auto& [id, parameter] : parameters_) visit(id, *parameter);
    }

private:
    std::string name_;
    std::map<int32_t, std::unique_ptr<CGenericParameter>> parameters_;
    std::map<int32_t, std::string> names_;
    // Clones of the parameters as last loaded or saved, by id; empty until then.
    std::map<int32_t, std::unique_ptr<CGenericParameter>> stored_;
};
