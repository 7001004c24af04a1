#include "framework/parameters/parameter_set.h"

CParameterSet::CParameterSet(const CParameterSet& other) { *this = other; }

CParameterSet& CParameterSet::operator=(const CParameterSet& other) {
    if (this == &other) return *this;
    std::map<int32_t, std::unique_ptr<CGenericParameter>> clones;
    for (const auto& [id, parameter] : other.parameters_) clones.emplace(id, parameter->Clone());
    name_ = other.name_;
    names_ = other.names_;
    parameters_ = std::move(clones);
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
    if (!key) return kRegistryFailed;
    for (const auto& [id, parameter] : parameters_)
        if (parameter->RegRead(*key) != kParamOk) return kRegistryFailed;
    return 0;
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
