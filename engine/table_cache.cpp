// The normalising-table cache: box means become table[sum >> shift], or its arithmetic form.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "engine/graph.h"

namespace {
struct rg_lut_slot {
    int divisor;
    int shift;
    int references;
    uint8_t table[512];
    uint32_t multiplier, addend;  // the table as arithmetic, or 0
};

// A multiplier and addend for which min(255, (i · multiplier + addend) >> RG_LUT_BITS) is
// table[i] for every i, found by trying multipliers near 2^RG_LUT_BITS / (divisor >> shift) and
// intersecting, for each, the addends every entry allows; 0 where none is found (the kernels then
// read the table).
void lut_arithmetic(rg_lut_slot& s) {
    s.multiplier = s.addend = 0;
    constexpr int64_t one = int64_t(1) << RG_LUT_BITS;
    const int64_t near = (one << s.shift) / s.divisor;
    for (int64_t m = near - 8; m <= near + 8; ++m) {
        if (m <= 0 || 511 * m + one > int64_t(UINT32_MAX)) continue;
        int64_t low = 0, high = one - 1;
        for (int i = 0; i < 512 && low <= high; ++i) {
            low = std::max(low, s.table[i] * one - i * m);
            if (s.table[i] < 255) high = std::min(high, (s.table[i] + 1) * one - 1 - i * m);
        }
        if (low <= high) {
            s.multiplier = uint32_t(m);
            s.addend = uint32_t(low);
            return;
        }
    }
}
rg_lut_slot g_slots[RG_LUT_SLOTS];
int g_lut_cursor = 0;
std::mutex g_lut_mutex;  // the stripes of one threaded run share the cache
}  // namespace

int rg_lut_acquire(rg_node* node, int divisor) {
    if (node->row != node->first_row || node->params.table_slot != 0) return 1;
    const std::lock_guard<std::mutex> lock(g_lut_mutex);
    if (divisor <= 0) {
        node->error = RG_ERR_PARAMETER;
        return 0;
    }
    int slot = -1;
    for (int i = 0; i < RG_LUT_SLOTS; ++i)
        if (g_slots[i].divisor == divisor) slot = i;
    if (slot < 0) {
        for (int i = 0; i < RG_LUT_SLOTS && slot < 0; ++i) {
            const int candidate = (g_lut_cursor + i) % RG_LUT_SLOTS;
            if (g_slots[candidate].references == 0) slot = candidate;
        }
        if (slot < 0) {
            node->error = RG_ERR_CONFIGURATION;
            return 0;
        }
        g_lut_cursor = slot;
        rg_lut_slot& s = g_slots[slot];
        int shift = 0;
        while ((2 << shift) <= divisor) ++shift;  // 2^shift <= divisor < 2^(shift + 1)
        s.divisor = divisor;
        s.shift = shift;
        for (int i = 0; i < 512; ++i) {
            const double v = double(i * (1 << shift)) / divisor + 0.9;
            s.table[i] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
        lut_arithmetic(s);
    }
    ++g_slots[slot].references;
    node->params.table_slot = slot + 1;
    node->lut = g_slots[slot].table;
    node->lut_shift = g_slots[slot].shift;
    node->lut_multiplier = g_slots[slot].multiplier;
    node->lut_addend = g_slots[slot].addend;
    return 1;
}

int rg_lut_get(const rg_node* node, const uint8_t** table, int* shift) {
    if (!node->lut) return 0;
    *table = node->lut;
    *shift = node->lut_shift;
    return 1;
}

void rg_lut_release(rg_node* node) {
    if (node->params.table_slot == 0) return;
    const std::lock_guard<std::mutex> lock(g_lut_mutex);
    rg_lut_slot& s = g_slots[node->params.table_slot - 1];
    if (s.references > 0) --s.references;
    node->params.table_slot = 0;
    node->lut = nullptr;
    node->lut_multiplier = node->lut_addend = 0;
}

int rg_lut_references() {
    const std::lock_guard<std::mutex> lock(g_lut_mutex);
    int total = 0;
    for (const auto& s : g_slots) total += s.references;
    return total;
}
