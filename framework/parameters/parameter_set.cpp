#include "framework/parameters/parameter_set.h"

#include <vector>

CParameterSet::CParameterSet(const CParameterSet& other) { *this = other; }

CParameterSet& CParameterSet::operator=(const CParameterSet& other) {
    if (this == &other) return *this;
    std::map<int32_t, std::unique_ptr<CGenericParameter>> clones, stored;
    for (const auto& [id, parameter] : other.parameters_) clones.emplace(id, parameter->Clone());
    for (const auto& [id, parameter] : other.stored_) stored.emplace(id, parameter->Clone());
    name_ = other.name_;
    names_ = other.names_;
    parameters_ = std::move(clones);
    stored_ = std::move(stored);
    return *this;
}

CParameterSet::~CParameterSet() = default;

CGenericParameter* CParameterSet::AddParameter(int32_t id, std::string name,
                                               std::unique_ptr<CGenericParameter> parameter) {
    if (!parameter) return nullptr;
    parameter->SetName(name);
    names_[id] = std::move(name);
    auto& slot = parameters_[id];
    slot = std::move(parameter);
    return slot.get();
}

CGenericParameter* CParameterSet::GetParameter(int32_t id) const {
    const auto found = parameters_.find(id);
    return found == parameters_.end() ? nullptr : found->second.get();
}

CGenericParameter* CParameterSet::FindParameter(std::string_view name) const {
    for (const auto& [id, parameterName] : names_)
        if (parameterName == name) return GetParameter(id);
    return nullptr;
}

void CParameterSet::AssignParameter(int32_t id, const CGenericParameter& source) {
    if (CGenericParameter* target = GetParameter(id)) source.CopyTo(*target);
}

int CParameterSet::LoadFromRegistry(IRegistryStore& store) {
    const std::unique_ptr<IRegistryKey> key = store.Open(name_, false);
    int result = key ? 0 : kRegistryFailed;
    if (key)
        for (const auto& [id, parameter] : parameters_)
            if (parameter->RegRead(*key) != kParamOk) result = kRegistryFailed;
    NoteValuesAsStored();
    return result;
}

int CParameterSet::SaveChangesToRegistry(IRegistryStore& store) {
    std::vector<int32_t> changed;
    for (const auto& [id, parameter] : parameters_) {
        const auto stored = stored_.find(id);
        if (stored == stored_.end() || !parameter->Equals(*stored->second)) changed.push_back(id);
    }
    if (changed.empty()) return 0;
    const std::unique_ptr<IRegistryKey> key = store.Open(name_, true);
    if (!key) return kRegistryFailed;
    for (const int32_t id : changed) {
        const CGenericParameter& parameter = *parameters_.at(id);
        if (parameter.RegWrite(*key) != kParamOk) return kRegistryFailed;
        stored_[id] = parameter.Clone();
    }
    return 0;
}

void CParameterSet::NoteValuesAsStored() {
    stored_.clear();
    for (const auto& [id, parameter] : parameters_) stored_.emplace(id, parameter->Clone());
}

int CParameterSet::SaveToRegistry(IRegistryStore& store) const {
    const std::unique_ptr<IRegistryKey> key = store.Open(name_, true);
    if (!key) return kRegistryFailed;
    for (const auto& [id, parameter] : parameters_)
        if (parameter->RegWrite(*key) != kParamOk) return kRegistryFailed;
    return 0;
}

int CParameterSet::WriteText(std::ostream& stream) const {
    stream << name_ << '\n';
    for (const auto& [id, parameter] : parameters_)
        if (parameter->GetPresetFlag() != 0) parameter->WriteText(stream);
    return 0;
}

void CParameterSet::ResetToDefaults(bool onlyFlagged) {
    for (const auto& [id, parameter] : parameters_)
        if (!onlyFlagged || parameter->GetPresetFlag() != 0) parameter->Reset();
}
