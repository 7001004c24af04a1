// The default palettes of indexed images, as RGBQUAD words (blue in the low byte, then green, red,
// and a zero byte).
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t MakePaletteEntry(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t{blue} | (uint32_t{green} << 8) | (uint32_t{red} << 16);
}

extern const std::array<uint32_t, 2> BlackWhitePalette;
extern const std::array<uint32_t, 16> Vga16Palette;
extern const std::array<uint32_t, 256> ColourCubePalette;  // a 6x6x6 cube in steps of 51, then black
extern const std::array<uint32_t, 256> GreyRampPalette;
