// The filter's six user settings, declared once. The table below gives each its parameter id, the
// host's descriptor key, the name under which the registry and the preset files keep it, its kind,
// its default and its range; the parameter set, the host's descriptors, the panel's controls, the
// engine's record and the test host's options are all made from it. Portable, and free of the
// framework, so that the test host can read the ranges too.
#pragma once

#include <cstddef>
#include <cstdint>

// Parameter ids, in the order the set walks them.
enum ENoiseParameter : int32_t {
    keParamNoiseProfile = 0,
    keParamNoiseSample = 1,
    keParamStrength = 2,
    keParamBlending = 3,
    keParamAdjustFineDetails = 4,
    keParamFineDetailsMode = 5,
    keParamRemoveImpulseNoise = 6,
    keParamSpeckleSize = 7,
};

enum EFineDetailsMode : int32_t { keFineDetailsSharpen = 0, keFineDetailsSoften = 1 };

// The six settings as one record. The two booleans hold 0 or 1.
struct FilterSettings {
    int32_t strength = 0;
    int32_t blending = 0;
    int32_t adjustFineDetails = 0;
    int32_t fineDetailsMode = 0;  // EFineDetailsMode
    int32_t removeImpulseNoise = 0;
    int32_t speckleSize = 0;
    friend bool operator==(const FilterSettings&, const FilterSettings&) = default;
};

enum ESettingKind : int32_t { keSettingInteger = 0, keSettingBoolean = 1 };

struct FilterSetting {
    ENoiseParameter id;
    char key[5];       // the host's descriptor key, four characters
    const char* name;  // the parameter's name: its registry value and its preset line
    ESettingKind kind;
    int32_t defaultValue;
    int32_t minimum, maximum;  // both ends included; 0 and 1 for a boolean
    bool odd;                  // the panel keeps the value odd
    int32_t FilterSettings::*field;
};

// In id order.
inline constexpr FilterSetting kFilterSettings[] = {
    {keParamStrength, "keyS", "Strength", keSettingInteger, 50, 0, 100, false, &FilterSettings::strength},
    {keParamBlending, "keyB", "Blending", keSettingInteger, 50, 0, 100, false, &FilterSettings::blending},
    {keParamAdjustFineDetails, "keyA", "AdjustFineDetails", keSettingBoolean, 0, 0, 1, false,
     &FilterSettings::adjustFineDetails},
    {keParamFineDetailsMode, "keyM", "FineDetailsMode", keSettingInteger, keFineDetailsSharpen,
     keFineDetailsSharpen, keFineDetailsSoften, false, &FilterSettings::fineDetailsMode},
    {keParamRemoveImpulseNoise, "keyR", "RemoveImpulseNoise", keSettingBoolean, 0, 0, 1, false,
     &FilterSettings::removeImpulseNoise},
    {keParamSpeckleSize, "keyC", "SpeckleSize", keSettingInteger, 3, 1, 21, true, &FilterSettings::speckleSize},
};

// The setting with parameter id `id`, which must be one of the six.
constexpr const FilterSetting& FilterSettingOf(ENoiseParameter id) {
    return kFilterSettings[std::size_t(id - keParamStrength)];
}

inline constexpr int32_t kMinSpeckleSize = FilterSettingOf(keParamSpeckleSize).minimum;
inline constexpr int32_t kMaxSpeckleSize = FilterSettingOf(keParamSpeckleSize).maximum;

// Every setting at its default.
constexpr FilterSettings DefaultFilterSettings() {
    FilterSettings settings;
    for (const FilterSetting& setting : kFilterSettings) settings.*setting.field = setting.defaultValue;
    return settings;
}

// The speckle size a slider or edit position stands for: the nearest odd value, ties upwards,
// kept in the setting's range.
int32_t OddSpeckleSize(int32_t value);

// The engine's detail mode: 0 (none) while the fine-details box is clear, else 1 for Sharpen and 3
// for Soften.
int32_t DetailModeFor(int32_t adjustFineDetails, int32_t fineDetailsMode);

class CParameterSet;
struct nr_params;

// Registers the six settings' parameters under their ids, names, defaults and ranges.
void AddFilterSettings(CParameterSet& parameters);
// A parameter's value as an integer; a missing parameter reads as 0.
int32_t IntegerOf(const CParameterSet& parameters, int32_t id);
// The six settings from the parameters; a missing parameter reads as 0.
FilterSettings ReadFilterSettings(const CParameterSet& parameters);
// The six settings into the parameters through their integer setters, which keep each in its range.
void WriteFilterSettings(CParameterSet& parameters, const FilterSettings& settings);
// The engine's strength, blending, detail mode, impulse switch and speckle size from the settings;
// the rest of `params` is left as it is.
void SetEngineSettings(const FilterSettings& settings, nr_params& params);
