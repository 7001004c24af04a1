// The tone curves of keBlendBurnTone (lowering values) and keBlendDodgeTone (raising them), one
// for each tone range.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint8_t, 256> kBurnShadows;
extern const std::array<uint8_t, 256> kBurnMidtones;
extern const std::array<uint8_t, 256> kBurnHighlights;
extern const std::array<uint8_t, 256> kDodgeShadows;
extern const std::array<uint8_t, 256> kDodgeMidtones;
extern const std::array<uint8_t, 256> kDodgeHighlights;
