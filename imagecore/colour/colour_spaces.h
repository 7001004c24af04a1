// Integer colour-space conversions. 8-bit HLS puts hue on a circle of 256 units (128/3 a sixth);
// the 12-bit HLS and hue/chroma/luma forms run 0..4080 (16 x 255): channels enter as value x 16
// and leave rounded back to 8 bits. Integer arithmetic only, as the blend modes need exact values.
#pragma once

#include <cstdint>

void RgbToHls(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation, int32_t& lightness);
void RgbToHls12(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation, int32_t& lightness);
void Hls12ToRgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t& red, int32_t& green, int32_t& blue);
// Hue -1 for a grey.
void RgbToHueChromaLuma(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& chroma, int32_t& luma);
void HueChromaLumaToRgb(int32_t hue, int32_t chroma, int32_t luma, int32_t& red, int32_t& green, int32_t& blue);
