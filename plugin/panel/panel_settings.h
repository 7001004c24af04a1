// The six settings the noise filter's panel shows, as they travel between the panel and the
// command's parameters 2 to 7, and the two rules on their values: the speckle size is always odd
// in 1..21, and the engine's detail mode follows from the fine-details box and its radio pair.
#pragma once

#include <cstdint>

#include "framework/parameters/parameter_set.h"

inline constexpr int32_t kMinSpeckleSize = 1;
inline constexpr int32_t kMaxSpeckleSize = 21;

struct PanelSettings {
    int32_t strength = 0;
    int32_t blending = 0;
    int32_t adjustFineDetails = 0;
    int32_t fineDetailsMode = 0;  // EFineDetailsMode
    int32_t removeImpulseNoise = 0;
    int32_t speckleSize = 0;
    friend bool operator==(const PanelSettings&, const PanelSettings&) = default;
};

// Parameters 2 to 7; a missing parameter reads as 0.
PanelSettings ReadPanelSettings(const CParameterSet& parameters);
// Parameters 2 to 7 through their integer setters (which keep each in its own range).
void WritePanelSettings(CParameterSet& parameters, const PanelSettings& settings);

// The speckle size a slider or edit position stands for: the nearest odd value, ties upwards,
// kept in 1..21.
int32_t OddSpeckleSize(int32_t value);

// The engine's detail mode: 0 (none) while the fine-details box is clear, else 1 for Sharpen and 3
// for Soften.
int32_t DetailModeFor(int32_t adjustFineDetails, int32_t fineDetailsMode);
