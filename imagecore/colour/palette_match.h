// Nearest palette entries: the exact search (least squared RGB distance, the lower index on ties),
// an optional caller-owned accelerator that prunes the search by colour cells and remembers
// answers, and a process-wide cache of up to four inverse colour maps (5:6:5 cells) for palettes
// matched many times. The cache and the accelerators are unguarded: palette conversions run on
// one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Entries of one palette ordered by distance to each of 64 colour cells (top two bits of red,
// green and blue), built on demand, and a hash of 4,096 answered colours. One accelerator serves
// one palette.
class CPaletteAccelerator {
public:
    CPaletteAccelerator();

private:
    friend int32_t FindNearestPaletteEntry(int32_t, int32_t, int32_t, const uint8_t*, int32_t, std::size_t,
                                           CPaletteAccelerator*);
    struct Cell {
        bool built = false;
        std::vector<int32_t> order;
        std::vector<int32_t> boxDistance;
    };
    struct Slot {
        uint32_t key = UINT32_MAX;  // no colour
        int32_t entry = 0;
    };
    std::array<Cell, 64> cells_;
    std::vector<Slot> hash_;
};

// palette: entries of `stride` bytes, bytes 0, 1, 2 blue, green, red. 0 for an empty palette.
int32_t FindNearestPaletteEntry(int32_t red, int32_t green, int32_t blue, const uint8_t* palette, int32_t count,
                                std::size_t stride, CPaletteAccelerator* accelerator = nullptr);

// Over RGBQUAD words: -1 for a null palette; through the palette's inverse map when it has one.
int32_t NearestPaletteIndex(int32_t red, int32_t green, int32_t blue, const uint32_t* palette, int32_t count);
// Nothing when the palette has a map already or all four slots are taken.
void CreatePaletteCache(const uint32_t* palette, int32_t count);
void DestroyPaletteCache(const uint32_t* palette);
