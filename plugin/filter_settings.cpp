#include "plugin/filter_settings.h"

#include <algorithm>

#include "engine/multichannel.h"
#include "framework/parameters/parameter_set.h"
#include "framework/parameters/typed_parameters.h"

int32_t OddSpeckleSize(int32_t value) {
    const int32_t clamped = std::clamp(value, kMinSpeckleSize, kMaxSpeckleSize);
    return clamped % 2 == 1 ? clamped : clamped + 1;  // both ends are odd, so +1 stays in range
}

int32_t DetailModeFor(int32_t adjustFineDetails, int32_t fineDetailsMode) {
    if (!adjustFineDetails) return RG_DETAIL_NONE;
    return fineDetailsMode == keFineDetailsSoften ? RG_DETAIL_SOFTEN : RG_DETAIL_SHARPEN;
}

void AddFilterSettings(CParameterSet& parameters) {
    for (const FilterSetting& setting : kFilterSettings) {
        if (setting.kind == keSettingBoolean)
            parameters.Add<CBooleanParameter>(setting.id, setting.name, setting.defaultValue != 0);
        else
            parameters.Add<CIntegerParameter>(setting.id, setting.name, setting.defaultValue, setting.minimum,
                                              setting.maximum);
    }
}

int32_t IntegerOf(const CParameterSet& parameters, int32_t id) {
    const CGenericParameter* parameter = parameters.GetParameter(id);
    return parameter ? parameter->GetInteger() : 0;
}

FilterSettings ReadFilterSettings(const CParameterSet& parameters) {
    FilterSettings settings;
    for (const FilterSetting& setting : kFilterSettings) settings.*setting.field = IntegerOf(parameters, setting.id);
    return settings;
}

void WriteFilterSettings(CParameterSet& parameters, const FilterSettings& settings) {
    for (const FilterSetting& setting : kFilterSettings)
        if (CGenericParameter* parameter = parameters.GetParameter(setting.id))
            parameter->SetInteger(settings.*setting.field);
}

void SetEngineSettings(const FilterSettings& settings, nr_params& params) {
    params.strength = settings.strength;
    params.blending = settings.blending;
    params.detail_mode = DetailModeFor(settings.adjustFineDetails, settings.fineDetailsMode);
    params.impulse = settings.removeImpulseNoise;
    params.speckle_size = settings.speckleSize;
}
