// Edge modes and the rings of rows nodes keep, with their margins.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graph_detail.h"

int rg_edge_index(int mode, int index, int end, int start) {
    if (index >= start && index < end) return index;
    const int n = end - start;
    if (n <= 0) return start;
    if (mode == RG_EDGE_WRAP) return start + (((index - start) % n) + n) % n;
    if (mode == RG_EDGE_CLAMP) return index < start ? start : end - 1;
    // Mirror: row -1 reads row 1, row h reads row h - 1 and row h + 1 reads row h - 2.
    if (index < start) return start + (start - index) % n;
    return end - 1 - (index - start) % n;
}

namespace rg_detail {
thread_local ring_arena* t_ring_arena = nullptr;
}  // namespace rg_detail

namespace {

using rg_detail::t_ring_arena;

void* ring_bytes(size_t bytes, bool zero) {
    if (t_ring_arena) return t_ring_arena->take(bytes);
    return zero ? std::calloc(bytes, 1) : std::malloc(bytes);
}

}  // namespace

void* rg_detail::tile_bytes(size_t bytes, bool* in_arena) {
    *in_arena = t_ring_arena != nullptr;
    return ring_bytes(bytes, true);
}

rg_ring* rg_ring_new(int row_bytes, int height, int margin, int ring_rows, int bytes_per_sample,
                     int edge_mode) {
    bool in_arena = false;
    auto* ring = static_cast<rg_ring*>(rg_detail::tile_bytes(sizeof(rg_ring), &in_arena));
    if (!ring) return nullptr;
    ring->margin = margin;
    ring->row_bytes = row_bytes;
    ring->height = height;
    ring->bytes_per_sample = bytes_per_sample;
    ring->edge_mode = edge_mode;
    const int virtual_rows = height + 2 * margin;
    ring->physical_rows = std::max(1, std::min(virtual_rows, ring_rows));
    const size_t physical_bytes = size_t(row_bytes) + 2 * size_t(margin) * bytes_per_sample;
    ring->in_arena = in_arena;
    ring->storage = static_cast<uint8_t*>(ring_bytes(size_t(ring->physical_rows) * physical_bytes + 8, true));
    const int pointers = 2 * ring->physical_rows;
    ring->row_array = static_cast<uint8_t**>(ring_bytes(size_t(pointers) * sizeof(uint8_t*), false));
    if (!ring->storage || !ring->row_array) {
        rg_ring_free(ring);
        return nullptr;
    }
    for (int v = 0; v < pointers; ++v) {
        ring->row_array[v] = ring->storage + size_t(v % ring->physical_rows) * physical_bytes +
                             size_t(margin) * bytes_per_sample;
    }
    ring->base = 0;
    ring->rows = ring->row_array + margin;
    ring->size = size_t(ring->physical_rows) * physical_bytes + size_t(pointers) * sizeof(uint8_t*);
    return ring;
}

void rg_ring_free(rg_ring* ring) {
    if (!ring) return;
    if (ring->in_arena) return;
    std::free(ring->storage);
    std::free(ring->row_array);
    std::free(ring);
}

uint8_t* rg_ring_row(const rg_ring* ring, int y) {
    if (y < -ring->margin || y >= ring->height + ring->margin) return nullptr;
    const size_t physical_bytes = size_t(ring->row_bytes) + 2 * size_t(ring->margin) * ring->bytes_per_sample;
    return ring->storage + size_t((y + ring->margin) % ring->physical_rows) * physical_bytes +
           size_t(ring->margin) * ring->bytes_per_sample;
}

bool rg_ring_follow(rg_ring* ring, int y) {
    const int p = ring->physical_rows, oldest = y + ring->margin - p + 1;
    const int base = oldest > 0 ? oldest / p * p : 0;
    if (base == ring->base) return false;
    ring->base = base;
    ring->rows = ring->row_array + ring->margin - base;
    return true;
}

static void copy_whole_row(rg_ring* ring, int to, int from) {
    uint8_t* dst = rg_ring_row(ring, to);
    const uint8_t* src = rg_ring_row(ring, from);
    if (dst == src) return;
    const size_t offset = size_t(ring->margin) * ring->bytes_per_sample;
    std::memcpy(dst - offset, src - offset, size_t(ring->row_bytes) + 2 * offset);
}

// Within one reflection (width > margin): sample -k is sample k, sample w - 1 + k is sample w - k.
template <int Bytes>
static void mirror_margins(uint8_t* row, int w, int m) {
    for (int k = 1; k <= m; ++k) {
        std::memcpy(row - k * Bytes, row + k * Bytes, Bytes);
        std::memcpy(row + (w - 1 + k) * Bytes, row + (w - k) * Bytes, Bytes);
    }
}

void rg_ring_fill_edges(rg_ring* ring, int y) {
    const int m = ring->margin, h = ring->height, bps = ring->bytes_per_sample;
    // Rows of the top margin would need the image's last rows under wrap-around; rows clamp then.
    const int row_mode = ring->edge_mode == RG_EDGE_WRAP ? RG_EDGE_CLAMP : ring->edge_mode;
    if (y >= h) {
        copy_whole_row(ring, y, rg_edge_index(row_mode, y, h, 0));
        return;
    }
    uint8_t* row = rg_ring_row(ring, y);
    const int w = ring->row_bytes / bps;
    if (ring->edge_mode == RG_EDGE_CLAMP && bps == 1 && w > 0) {
        std::memset(row - m, row[0], size_t(m));
        std::memset(row + w, row[w - 1], size_t(m));
    } else if (ring->edge_mode == RG_EDGE_CLAMP && bps == 4 && w > 0) {
        for (int k = 1; k <= m; ++k) {
            std::memcpy(row - k * 4, row, 4);
            std::memcpy(row + (w - 1 + k) * 4, row + (w - 1) * 4, 4);
        }
    } else if (ring->edge_mode == RG_EDGE_MIRROR && w > m && (bps == 1 || bps == 4)) {
        if (bps == 1)
            mirror_margins<1>(row, w, m);
        else
            mirror_margins<4>(row, w, m);
    } else {
        for (int k = 1; k <= m && w > 0; ++k) {
            std::memcpy(row - k * bps, row + rg_edge_index(ring->edge_mode, -k, w, 0) * bps, bps);
            std::memcpy(row + (w - 1 + k) * bps, row + rg_edge_index(ring->edge_mode, w - 1 + k, w, 0) * bps, bps);
        }
    }
    if (y <= m) {
        for (int k = 1; k <= m; ++k)
            if (rg_edge_index(row_mode, -k, h, 0) == y) copy_whole_row(ring, -k, y);
    }
}
