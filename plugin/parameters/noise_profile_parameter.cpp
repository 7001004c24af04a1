#include "plugin/parameters/noise_profile_parameter.h"

CNoiseProfileParameter::CNoiseProfileParameter()
    : CGenericParameter("NoiseProfileParameter", kNoiseProfileRegistryType, keParamKindValue), profile_{} {
    profile_.mean_level = RG_PROFILE_EMPTY;
}

std::unique_ptr<CGenericParameter> CNoiseProfileParameter::Clone() const {
    return std::make_unique<CNoiseProfileParameter>(*this);
}

void CNoiseProfileParameter::CopyTo(CGenericParameter& other) const {
    if (auto* target = dynamic_cast<CNoiseProfileParameter*>(&other)) target->profile_ = profile_;
}

void CNoiseProfileParameter::SetData(const noise_profile* source) {
    if (source) profile_ = *source;
}

void CNoiseProfileParameter::GetData(noise_profile* destination) const {
    if (destination) *destination = profile_;
}
