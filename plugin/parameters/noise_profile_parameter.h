// The filter's measured noise profile (parameter 0). It lives in memory only: no registry value, no
// preset line, and Reset keeps it, so a profile survives for as long as the module is loaded.
#pragma once

#include "engine/profile.h"
#include "framework/parameters/generic_parameter.h"

inline constexpr uint32_t kNoiseProfileRegistryType = 3;  // never stored

class CNoiseProfileParameter final : public CGenericParameter {
public:
    CNoiseProfileParameter();

    std::unique_ptr<CGenericParameter> Clone() const override;
    void CopyTo(CGenericParameter& other) const override;

    // Copies a whole profile in; nothing when `source` is null.
    void SetData(const noise_profile* source);
    // Copies the profile out; nothing when `destination` is null.
    void GetData(noise_profile* destination) const;
    bool IsEmpty() const { return profile_.mean_level == RG_PROFILE_EMPTY; }

private:
    noise_profile profile_;
};
