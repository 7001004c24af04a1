#include "plugin/panel/panel_settings.h"

#include <algorithm>

#include "engine/multichannel.h"
#include "plugin/noise_filter_command.h"

namespace {

int32_t IntegerOf(const CParameterSet& parameters, int32_t id) {
    const CGenericParameter* parameter = parameters.GetParameter(id);
    return parameter ? parameter->GetInteger() : 0;
}

void SetIntegerOf(CParameterSet& parameters, int32_t id, int32_t value) {
    if (CGenericParameter* parameter = parameters.GetParameter(id)) parameter->SetInteger(value);
}

}  // namespace

PanelSettings ReadPanelSettings(const CParameterSet& parameters) {
    PanelSettings settings;
    settings.strength = IntegerOf(parameters, keParamStrength);
    settings.blending = IntegerOf(parameters, keParamBlending);
    settings.adjustFineDetails = IntegerOf(parameters, keParamAdjustFineDetails);
    settings.fineDetailsMode = IntegerOf(parameters, keParamFineDetailsMode);
    settings.removeImpulseNoise = IntegerOf(parameters, keParamRemoveImpulseNoise);
    settings.speckleSize = IntegerOf(parameters, keParamSpeckleSize);
    return settings;
}

void WritePanelSettings(CParameterSet& parameters, const PanelSettings& settings) {
    SetIntegerOf(parameters, keParamStrength, settings.strength);
    SetIntegerOf(parameters, keParamBlending, settings.blending);
    SetIntegerOf(parameters, keParamAdjustFineDetails, settings.adjustFineDetails);
    SetIntegerOf(parameters, keParamFineDetailsMode, settings.fineDetailsMode);
    SetIntegerOf(parameters, keParamRemoveImpulseNoise, settings.removeImpulseNoise);
    SetIntegerOf(parameters, keParamSpeckleSize, settings.speckleSize);
}

int32_t OddSpeckleSize(int32_t value) {
    const int32_t clamped = std::clamp(value, kMinSpeckleSize, kMaxSpeckleSize);
    return clamped % 2 == 1 ? clamped : clamped + 1;  // 1 and 21 are odd, so +1 stays in range
}

int32_t DetailModeFor(int32_t adjustFineDetails, int32_t fineDetailsMode) {
    if (!adjustFineDetails) return RG_DETAIL_NONE;
    return fineDetailsMode == keFineDetailsSoften ? RG_DETAIL_SOFTEN : RG_DETAIL_SHARPEN;
}
