#include "imagecore/colour/palette_match.h"

#include <algorithm>
#include <memory>
#include <new>
#include <numeric>

namespace {

constexpr int kCacheSlots = 4;
constexpr std::size_t kInverseMapSize = 65536;
constexpr std::size_t kHashSlots = 4096;

int32_t Distance(const uint8_t* entry, int32_t red, int32_t green, int32_t blue) {
    const int32_t db = entry[0] - blue, dg = entry[1] - green, dr = entry[2] - red;
    return dr * dr + dg * dg + db * db;
}

int32_t LinearSearch(int32_t red, int32_t green, int32_t blue, const uint8_t* palette, int32_t count,
                     std::size_t stride) {
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = Distance(palette + i * stride, red, green, blue);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

// Distance from a value to the 64-wide range of its cell along one channel.
int32_t RangeDistance(int32_t value, int32_t cellBits) {
    const int32_t low = cellBits * 64, high = low + 63;
    return value < low ? low - value : value > high ? value - high : 0;
}

struct HashTables {
    std::array<uint16_t, 256> t25, t61, t42;
    HashTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            t25[i] = static_cast<uint16_t>((25 * i) & 4095);
            t61[i] = static_cast<uint16_t>((61 * i) & 4095);
            t42[i] = static_cast<uint16_t>((42 * i) & 4095);
        }
    }
};

const HashTables& Hashes() {
    static const HashTables tables;
    return tables;
}

struct InverseMap {
    const uint32_t* palette = nullptr;
    int32_t count = 0;
    std::unique_ptr<uint16_t[]> entries;
    std::unique_ptr<uint8_t[]> filled;  // one bit per entry
};

std::array<InverseMap, kCacheSlots> inverseMaps;
int32_t inverseMapsInUse = 0;

InverseMap* FindInverseMap(const uint32_t* palette) {
    for (InverseMap& map : inverseMaps)
        if (map.palette == palette) return &map;
    return nullptr;
}

}  // namespace

CPaletteAccelerator::CPaletteAccelerator() : hash_(kHashSlots) {}

int32_t FindNearestPaletteEntry(int32_t red, int32_t green, int32_t blue, const uint8_t* palette, int32_t count,
                                std::size_t stride, CPaletteAccelerator* accelerator) {
    if (!palette || count <= 0) return 0;
    red &= 0xFF, green &= 0xFF, blue &= 0xFF;
    if (!accelerator) return LinearSearch(red, green, blue, palette, count, stride);

    const HashTables& h = Hashes();
    const std::size_t slotIndex = h.t25[green] ^ h.t61[red] ^ h.t42[blue];
    const uint32_t key = static_cast<uint32_t>(blue + green * 256 + red * 65536);
    CPaletteAccelerator::Slot& slot = accelerator->hash_[slotIndex];
    if (slot.key == key) return slot.entry;

    const int32_t cellRed = red >> 6, cellGreen = green >> 6, cellBlue = blue >> 6;
    CPaletteAccelerator::Cell& cell = accelerator->cells_[cellRed << 4 | cellGreen << 2 | cellBlue];
    if (!cell.built) {
        std::vector<int32_t> distance(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* entry = palette + i * stride;
            const int32_t db = RangeDistance(entry[0], cellBlue), dg = RangeDistance(entry[1], cellGreen),
                          dr = RangeDistance(entry[2], cellRed);
            distance[i] = dr * dr + dg * dg + db * db;
        }
        cell.order.resize(static_cast<std::size_t>(count));
        std::iota(cell.order.begin(), cell.order.end(), 0);
        std::stable_sort(cell.order.begin(), cell.order.end(),
                         [&](int32_t a, int32_t b) { return distance[a] < distance[b]; });
        cell.boxDistance.resize(cell.order.size());
        for (std::size_t k = 0; k < cell.order.size(); ++k) cell.boxDistance[k] = distance[cell.order[k]];
        cell.built = true;
    }

    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (std::size_t k = 0; k < cell.order.size(); ++k) {
        // Every later entry lies at least this far from any colour of the cell.
        if (cell.boxDistance[k] > bestDistance) break;
        const int32_t i = cell.order[k];
        const int32_t d = Distance(palette + i * stride, red, green, blue);
        if (d < bestDistance || (d == bestDistance && i < best)) {
            best = i;
            bestDistance = d;
        }
        if (d == 0 && i == best) break;
    }
    slot.key = key;
    slot.entry = best;
    return best;
}

int32_t NearestPaletteIndex(int32_t red, int32_t green, int32_t blue, const uint32_t* palette, int32_t count) {
    if (!palette) return -1;
    red &= 0xFF, green &= 0xFF, blue &= 0xFF;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(palette);
    InverseMap* map = FindInverseMap(palette);
    if (!map) return LinearSearch(red, green, blue, bytes, count, 4);
    const std::size_t position = static_cast<std::size_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
    const uint8_t bit = static_cast<uint8_t>(1u << (position & 7));
    if (!(map->filled[position >> 3] & bit)) {
        map->entries[position] = static_cast<uint16_t>(LinearSearch(red, green, blue, bytes, map->count, 4));
        map->filled[position >> 3] |= bit;
    }
    return map->entries[position];
}

void CreatePaletteCache(const uint32_t* palette, int32_t count) {
    if (!palette || FindInverseMap(palette) || inverseMapsInUse >= kCacheSlots) return;
    InverseMap* free = FindInverseMap(nullptr);
    if (!free) return;
    std::unique_ptr<uint16_t[]> entries(new (std::nothrow) uint16_t[kInverseMapSize]);
    std::unique_ptr<uint8_t[]> filled(new (std::nothrow) uint8_t[kInverseMapSize / 8]());
    if (!entries || !filled) return;
    free->palette = palette;
    free->count = count;
    free->entries = std::move(entries);
    free->filled = std::move(filled);
    ++inverseMapsInUse;
}

void DestroyPaletteCache(const uint32_t* palette) {
    if (!palette) return;
    if (InverseMap* map = FindInverseMap(palette)) {
        *map = {};
        --inverseMapsInUse;
    }
}
