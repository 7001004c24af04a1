#include "imagecore/image/palettes.h"

namespace {

constexpr std::array<uint32_t, 256> MakeColourCube() {
    std::array<uint32_t, 256> entries{};
    constexpr int kCubeEntries = 216;
    constexpr int kLevelStep = 51;
    for (int i = 0; i < kCubeEntries; ++i)
        entries[i] = MakePaletteEntry(static_cast<uint8_t>(i / 36 * kLevelStep),
                                      static_cast<uint8_t>(i / 6 % 6 * kLevelStep),
                                      static_cast<uint8_t>(i % 6 * kLevelStep));
    return entries;
}

constexpr std::array<uint32_t, 256> MakeGreyRamp() {
    std::array<uint32_t, 256> entries{};
    for (int i = 0; i < 256; ++i) entries[i] = MakePaletteEntry(i, i, i);
    return entries;
}

}  // namespace

const std::array<uint32_t, 2> BlackWhitePalette = {MakePaletteEntry(0, 0, 0), MakePaletteEntry(255, 255, 255)};

const std::array<uint32_t, 16> Vga16Palette = {
    MakePaletteEntry(0, 0, 0),       MakePaletteEntry(128, 0, 0),     MakePaletteEntry(0, 128, 0),
    MakePaletteEntry(128, 128, 0),   MakePaletteEntry(0, 0, 128),     MakePaletteEntry(128, 0, 128),
    MakePaletteEntry(0, 128, 128),   MakePaletteEntry(192, 192, 192), MakePaletteEntry(128, 128, 128),
    MakePaletteEntry(255, 0, 0),     MakePaletteEntry(0, 255, 0),     MakePaletteEntry(255, 255, 0),
    MakePaletteEntry(0, 0, 255),     MakePaletteEntry(255, 0, 255),   MakePaletteEntry(0, 255, 255),
    MakePaletteEntry(255, 255, 255),
};

const std::array<uint32_t, 256> ColourCubePalette = MakeColourCube();
const std::array<uint32_t, 256> GreyRampPalette = MakeGreyRamp();
