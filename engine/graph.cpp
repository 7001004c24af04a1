#include "engine/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "engine/kernels.h"

rg_params rg_params_default() {
    rg_params p{};
    p.window = 1;
    p.edge_mode = RG_EDGE_MIRROR;
    p.luma_chroma = 0;
    p.channel = RG_CH_ALL;
    p.source_format = RG_FORMAT_UNKNOWN;
    return p;
}

// clang-format off
const rg_kind rg_kinds[RG_KIND_COUNT] = {
    // row function                      builder                          extra window odd  out inputs name
    {nullptr,                            rg_build_multichannel,            0,    5, false, 0, 1, "Multichannel"},
    {rg_interpolar,                      nullptr,                          1,    0, true,  1, 1, "Interpolar"},
    {rg_blur,                            nullptr,                          1,    0, true,  1, 1, "Blur"},
    {rg_median,                          nullptr,                          2,    0, true,  1, 1, "Median"},
    {rg_motion_blur,                     nullptr,                          1,    0, true,  1, 1, "Motion blur"},
    {rg_motion_blur_sparse,              nullptr,                          2,    0, true,  1, 1, "Motion blur sparse"},
    {rg_copy,                            nullptr,                          0,    1, false, 0, 1, "Copy"},
    {rg_difference,                      nullptr,                          0,    1, false, 4, 2, "difference"},
    {rg_colour_split,                    nullptr,                          0,    1, false, 1, 1, "colour split"},
    {rg_colour_join,                     nullptr,                          0,    1, false, 0, 1, "colour join"},
    {nullptr,                            rg_build_noise_estimates,         0,    0, true,  0, 1, "Noise estimates"},
    {rg_abs_shift,                       nullptr,                          0,    1, false, 1, 1, "absolute difference"},
    {rg_band_weight5,                    nullptr,                          0,    1, false, 4, 5, "five-input band weighting"},
    {rg_band_weight10,                   nullptr,                          0,    1, false, 1, 10, "ten-input band weighting"},
    {rg_reconstruct,                     nullptr,                          0,    1, false, 1, 2, "reconstruction"},
    {rg_reconstruct_levels,              nullptr,                          0,    3, false, 1, 1, "level merge"},
    {nullptr,                            rg_build_remove_jpeg_artefacts,   0,    5, false, 0, 1, "Remove JPEG artefacts"},
    {rg_average,                         nullptr,                          0,    1, false, 1, 2, "average"},
    {rg_std_deviation,                   nullptr,                          1,    0, true,  1, 1, "Std. deviation"},
    {rg_std_deviation_pair,              nullptr,                          1,    0, true,  1, 2, "two-input deviation"},
    {rg_std_deviation_pair_sparse,       nullptr,                          2,    0, true,  1, 2, "two-input deviation sparse"},
    {rg_rms_difference,                  nullptr,                          1,    0, true,  1, 2, "RMS difference"},
    {rg_rms_difference_sparse,           nullptr,                          2,    0, true,  1, 2, "RMS difference sparse"},
    {nullptr,                            rg_build_noise_measure,           0,    0, true,  1, 1, "noise measure"},
    {rg_salt_n_pepper,                   nullptr,                          1,    0, true,  1, 1, "Salt'n'pepper"},
};
// clang-format on

int32_t rg_kind_of_row(rg_row_fn row) {
    for (int i = 0; row && i < RG_KIND_COUNT; ++i)
        if (rg_kinds[i].row == row) return i;
    return RG_KIND_NONE;
}

int32_t rg_kind_of_builder(rg_builder_fn builder) {
    for (int i = 0; builder && i < RG_KIND_COUNT; ++i)
        if (rg_kinds[i].builder == builder) return i;
    return RG_KIND_NONE;
}

constexpr int kMaxWindow = 2 * RG_MAX_SIDE + 1;

static const rg_kind* kind_entry(int32_t kind) {
    return kind >= 0 && kind < RG_KIND_COUNT ? &rg_kinds[kind] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Edges and rings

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

namespace {

// Ring memory for the tiles that one worker thread runs one after another, reused from tile to
// tile: a system heap may hand out fresh pages for every large block, and faulting them in again
// for each tile costs more than the rings' arithmetic. Allocations come zeroed, as from calloc.
class ring_arena {
public:
    void* take(size_t bytes) {
        bytes = (bytes + 15) & ~size_t(15);
        for (; current_ < chunks_.size(); ++current_) {
            chunk& c = chunks_[current_];
            if (c.size - c.used >= bytes) {
                void* p = c.bytes.get() + c.used;
                c.used += bytes;
                std::memset(p, 0, bytes);
                return p;
            }
        }
        const size_t size = std::max(bytes, kChunkBytes);
        chunk fresh{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]()), size, bytes};
        if (!fresh.bytes) return nullptr;
        chunks_.push_back(std::move(fresh));
        current_ = chunks_.size() - 1;
        return chunks_.back().bytes.get();
    }
    // Every ring taken since the last reset is gone.
    void reset() {
        for (chunk& c : chunks_) c.used = 0;
        current_ = 0;
    }

private:
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    struct chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size, used;
    };
    std::vector<chunk> chunks_;
    size_t current_ = 0;
};

thread_local ring_arena* t_ring_arena = nullptr;

void* ring_bytes(size_t bytes, bool zero) {
    if (t_ring_arena) return t_ring_arena->take(bytes);
    return zero ? std::calloc(bytes, 1) : std::malloc(bytes);
}

}  // namespace

rg_ring* rg_ring_new(int row_bytes, int height, int margin, int ring_rows, int bytes_per_sample,
                     int edge_mode) {
    auto* ring = static_cast<rg_ring*>(std::calloc(1, sizeof(rg_ring)));
    if (!ring) return nullptr;
    ring->margin = margin;
    ring->row_bytes = row_bytes;
    ring->height = height;
    ring->bytes_per_sample = bytes_per_sample;
    ring->edge_mode = edge_mode;
    const int virtual_rows = height + 2 * margin;
    ring->physical_rows = std::max(1, std::min(virtual_rows, ring_rows));
    const size_t physical_bytes = size_t(row_bytes) + 2 * size_t(margin) * bytes_per_sample;
    ring->in_arena = t_ring_arena != nullptr;
    ring->storage = static_cast<uint8_t*>(ring_bytes(size_t(ring->physical_rows) * physical_bytes + 8, true));
    ring->row_array =
        static_cast<uint8_t**>(ring_bytes(size_t(std::max(virtual_rows, 1)) * sizeof(uint8_t*), false));
    if (!ring->storage || !ring->row_array) {
        rg_ring_free(ring);
        return nullptr;
    }
    for (int v = 0; v < virtual_rows; ++v) {
        ring->row_array[v] = ring->storage + size_t(v % ring->physical_rows) * physical_bytes +
                             size_t(margin) * bytes_per_sample;
    }
    ring->rows = ring->row_array + margin;
    ring->size = size_t(ring->physical_rows) * physical_bytes + size_t(virtual_rows) * sizeof(uint8_t*);
    return ring;
}

void rg_ring_free(rg_ring* ring) {
    if (!ring) return;
    if (!ring->in_arena) {
        std::free(ring->storage);
        std::free(ring->row_array);
    }
    std::free(ring);
}

uint8_t* rg_ring_row(const rg_ring* ring, int y) {
    if (y < -ring->margin || y >= ring->height + ring->margin) return nullptr;
    return ring->rows[y];
}

static void copy_whole_row(rg_ring* ring, int to, int from) {
    uint8_t* dst = ring->rows[to];
    const uint8_t* src = ring->rows[from];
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
    uint8_t* row = ring->rows[y];
    const int w = ring->row_bytes / bps;
    if (ring->edge_mode == RG_EDGE_CLAMP && bps == 1 && w > 0) {
        std::memset(row - m, row[0], size_t(m));
        std::memset(row + w, row[w - 1], size_t(m));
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

// ---------------------------------------------------------------------------------------------
// Normalising tables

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
    if (node->row != 0 || node->params.table_slot != 0) return 1;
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

// ---------------------------------------------------------------------------------------------
// Nodes

rg_node* rg_node_new(int32_t kind, int width, int height, uint8_t** external_rows,
                     const rg_params* params) {
    auto* node = new (std::nothrow) rg_node{};
    if (!node) return nullptr;
    node->width = width;
    node->height = height;
    node->input_count = 1;
    if (external_rows) {
        node->inputs[0] = external_rows;
        node->inputs_attached = 1;
    }
    node->params = params ? *params : rg_params_default();
    node->params.table_slot = 0;
    node->output_bytes = 1;
    node->root = node;
    node->sink = node;
    node->kind = kind;
    if (const rg_kind* entry = kind_entry(kind)) {
        node->row_fn = entry->row;
        node->extra_rows = entry->extra_rows;
        if (entry->output_bytes) node->output_bytes = entry->output_bytes;
        if (entry->default_window) node->params.window = entry->default_window;
        if (entry->force_odd) node->params.window = (node->params.window & ~1) + 1;
        // A window covers at least its centre and at most twice the largest image.
        if (node->params.window < 1 || node->params.window > kMaxWindow) node->error = RG_ERR_PARAMETER;
        if (kind == RG_KIND_COLOUR_SPLIT && rg_format_is_16bit(node->params.source_format))
            node->output_bytes = 2;
        if (kind == RG_KIND_COLOUR_JOIN)  // a join writes whole pixels
            node->output_bytes = std::max(1, rg_format_bpp(node->params.source_format) / 8);
        if (entry->builder) {
            entry->builder(node);
            if (rg_node* e = node->subgraph) {
                node->params.window = e->params.window;
                node->extra_rows = e->extra_rows;
                node->output_bytes = rg_graph_sink(e)->output_bytes;
            } else if (node->error == RG_OK) {
                node->error = RG_ERR_CONFIGURATION;
            }
        }
    }
    return node;
}

rg_node* rg_graph_sink(const rg_node* node) { return node->root->sink; }

static bool link(rg_node* node, rg_node* const* producers, int count) {
    try {
        node->producers.assign(producers, producers + count);
        for (int i = 0; i < count; ++i) producers[i]->consumers.push_back(node);
    } catch (const std::bad_alloc&) {
        for (int i = 0; i < count; ++i) {
            auto& list = producers[i]->consumers;
            list.erase(std::remove(list.begin(), list.end(), node), list.end());
        }
        node->producers.clear();
        return false;
    }
    return true;
}

rg_node* rg_node_join(rg_node* const* producers, int32_t kind, int count, const rg_params* params) {
    if (count <= 0 || count > RG_MAX_INPUTS) return nullptr;
    rg_node* first = producers[0];
    rg_node* node = rg_node_new(kind, first->width, first->height, nullptr, params);
    if (!node || !link(node, producers, count)) {
        rg_node_free(node);
        for (int i = 0; i < count; ++i) producers[i]->error = RG_ERR_MEMORY;
        return nullptr;
    }
    node->input_count = count;
    // A copy passes its input's samples on whole, 16-bit planes included.
    if (kind == RG_KIND_COPY) node->output_bytes = first->output_bytes;
    // Every node takes its edge mode from its first producer: a whole graph mirrors like its source.
    node->params.edge_mode = first->params.edge_mode;
    node->root = first->root;
    node->sink = node;
    node->root->sink = node;
    return node;
}

rg_node* rg_node_append(rg_node* producer, int32_t kind, const rg_params* params) {
    return rg_node_join(&producer, kind, 1, params);
}

void rg_node_free(rg_node* node) {
    if (!node) return;
    if (node->subgraph) rg_node_free(node->subgraph);
    node->subgraph = nullptr;
    rg_lut_release(node);
    std::free(node->scratch);
    node->scratch = nullptr;
    for (rg_node* producer : node->producers) {
        auto& list = producer->consumers;
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    }
    node->producers.clear();
    while (!node->consumers.empty()) rg_node_free(node->consumers.front());
    rg_ring_free(node->ring);
    delete node;
}

uint8_t** rg_node_input_rows(const rg_node* node, int input) {
    return input >= 0 && input < node->input_count ? node->inputs[input] : nullptr;
}

const uint8_t* rg_node_input_row(const rg_node* node, int input, int y) {
    uint8_t** rows = rg_node_input_rows(node, input);
    return rows ? rows[y] : nullptr;
}

int rg_node_alloc_scratch(rg_node* node, size_t bytes) {
    if (node->scratch) {
        node->error = RG_ERR_MEMORY;
        return 0;
    }
    node->scratch = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!node->scratch) {
        node->error = RG_ERR_MEMORY;
        return 0;
    }
    node->scratch_bytes = bytes;
    node->memory += int64_t(bytes);
    return 1;
}

void rg_node_set_progress(rg_node* node, rg_progress_fn callback, void* argument) {
    node->root->progress = callback;
    node->root->progress_argument = argument;
}

int rg_node_report_progress(rg_node* node) {
    const rg_node* root = node->root;
    if (!root->progress || root->progress(root->progress_argument, node->row - 1)) return 1;
    node->error = RG_ERR_ABORTED;
    return 0;
}

void rg_node_set_output_row(rg_node* root, uint8_t* row) { root->sink->output_row = row; }

// ---------------------------------------------------------------------------------------------
// Preparation

namespace {

// Nodes reachable from the root, producers before consumers.
void collect(rg_node* node, std::vector<rg_node*>& order, std::vector<rg_node*>& seen) {
    if (std::find(seen.begin(), seen.end(), node) != seen.end()) return;
    seen.push_back(node);
    for (rg_node* consumer : node->consumers) collect(consumer, order, seen);
    order.push_back(node);
}

std::vector<rg_node*> topological(rg_node* root) {
    std::vector<rg_node*> order, seen;
    collect(root, order, seen);
    std::reverse(order.begin(), order.end());
    return order;
}

void replace_producer(rg_node* consumer, rg_node* from, rg_node* to) {
    std::replace(consumer->producers.begin(), consumer->producers.end(), from, to);
}

// Replaces a builder node by its sub-graph: the builder node becomes the entry node, and its
// consumers read from the sub-graph's sink.
void expand(rg_node* root, rg_node* builder) {
    while (rg_node* entry = builder->subgraph) {
        builder->subgraph = entry->subgraph;
        entry->subgraph = nullptr;
        rg_node* sub_sink = entry->sink;
        builder->params = entry->params;
        builder->kind = entry->kind;
        builder->row_fn = entry->row_fn;
        builder->extra_rows = entry->extra_rows;
        builder->output_bytes = entry->output_bytes;
        if (builder->error == RG_OK) builder->error = entry->error;
        builder->memory += entry->memory;
        if (sub_sink != entry) {
            std::vector<rg_node*> own = std::move(builder->consumers);
            builder->consumers = std::move(entry->consumers);
            for (rg_node* c : builder->consumers) replace_producer(c, entry, builder);
            for (rg_node* c : own) {
                replace_producer(c, builder, sub_sink);
                sub_sink->consumers.push_back(c);
            }
            sub_sink->output_row = builder->output_row;
            if (root->sink == builder) root->sink = sub_sink;
        }
        entry->consumers.clear();
        delete entry;
    }
}

// Bytes per sample that a kind reads from an input: a kernel reading wider samples than its
// producer's rows hold would read past them.
int required_input_bytes(const rg_node* node, int input) {
    switch (node->kind) {
        case RG_KIND_ABS_SHIFT:
        case RG_KIND_RECONSTRUCT_LEVELS: return 4;
        case RG_KIND_RECONSTRUCT: return input == 1 ? 4 : 1;
        case RG_KIND_COLOUR_SPLIT: return std::max(1, rg_format_bpp(node->params.source_format) / 8);
        case RG_KIND_COLOUR_JOIN: return rg_format_is_16bit(node->params.source_format) ? 2 : 1;
        case RG_KIND_COPY: return node->output_bytes;
        default: return 1;
    }
}

bool inputs_are_wide_enough(const rg_node* node) {
    if (!node->row_fn) return true;
    for (size_t i = 0; i < node->producers.size(); ++i)
        if (required_input_bytes(node, int(i)) > node->producers[i]->row_sample_bytes) return false;
    return true;
}

// With allocate false the graph is only planned: the same schedule, and the ring each node would
// get recorded in planned_ring_rows, but no ring allocated and no row attached (a probe).
void prepare(rg_node* root, bool allocate = true) {
    for (bool again = true; again;) {
        again = false;
        for (rg_node* node : topological(root)) {
            if (node->subgraph) {
                expand(root, node);
                again = true;
                break;
            }
        }
    }
    const std::vector<rg_node*> order = topological(root);
    rg_node* sink = root->sink;
    for (rg_node* node : order) {
        node->root = root;
        node->sink = sink;
        if (node->consumers.empty() && node != sink && node->error == RG_OK)
            node->error = RG_ERR_CONFIGURATION;  // a row no one reads would have nowhere to go
    }
    // Latency, from the sink backwards.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        rg_node* node = *it;
        int latency = 1;
        if (!node->consumers.empty()) {
            latency = 0;
            for (const rg_node* c : node->consumers)
                latency = std::max(latency, c->latency + c->params.window / 2);
        }
        node->latency = latency;
    }
    for (rg_node* node : order) {
        int lookahead = 1, ring_rows = 0;
        for (const rg_node* c : node->consumers) lookahead = std::max(lookahead, c->params.window / 2 + 1);
        for (const rg_node* c : node->consumers) {
            ring_rows = std::max(ring_rows, c->params.window / 2 + c->extra_rows + node->latency - c->latency -
                                                2 * lookahead + 2);
        }
        node->lookahead = lookahead;
        node->ring_rows = ring_rows;
    }
    for (rg_node* node : order) {
        if (node->error != RG_OK) return;
        if (!inputs_are_wide_enough(node)) {
            node->error = RG_ERR_FORMAT;
            return;
        }
        uint8_t** rows = node->inputs[0];
        // A node that only passes rows on hands its producer's ring to its consumers, and that ring
        // is sized for this node's window alone: consumers that read rows above theirs need a ring
        // of this node's own.
        const bool history = std::any_of(node->consumers.begin(), node->consumers.end(),
                                         [](const rg_node* c) { return c->extra_rows > 0; });
        const bool passes_a_ring = !node->row_fn && !node->producers.empty();
        const bool gets_ring =
            !node->consumers.empty() && (node->row_fn || node->lookahead != 1 || (history && passes_a_ring));
        if (gets_ring && !allocate) {
            const int m = node->lookahead - 1;
            node->planned_ring_rows = std::max(1, std::min(node->height + 2 * m, node->ring_rows + 2 * m + 1));
        } else if (gets_ring) {
            const int m = node->lookahead - 1;
            node->ring = rg_ring_new(node->width * node->output_bytes, node->height, m,
                                     node->ring_rows + 2 * m + 1, node->output_bytes, node->params.edge_mode);
            if (!node->ring) {
                node->error = RG_ERR_MEMORY;
                return;
            }
            node->memory += int64_t(node->ring->size);
            rows = node->ring->rows;
        }
        node->row_sample_bytes = gets_ring || node->producers.empty() ? node->output_bytes
                                                                       : node->producers[0]->row_sample_bytes;
        if (!allocate) continue;
        for (rg_node* c : node->consumers) {
            for (size_t i = 0; i < c->producers.size(); ++i) {
                if (c->producers[i] == node) {
                    c->inputs[i] = rows;
                    ++c->inputs_attached;
                }
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Streaming

void rg_node_produce_row(rg_node* node) {
    const int y = node->row;
    if ((node->row_fn || node->lookahead != 1) && y < node->lookahead + node->height - 1) {
        if (node->ring) node->output_row = rg_ring_row(node->ring, y);
        if (y < node->height && node->output_row) {
            if (node->row_fn)
                node->row_fn(node);
            else
                rg_copy(node);
            node->last_output_row = node->output_row;
            if (y == node->height - 1) rg_lut_release(node);
        }
        if (node->ring) rg_ring_fill_edges(node->ring, y);
    }
    ++node->row;
}

void rg_node_produce_ready(rg_node* node) {
    for (rg_node* input : node->producers)
        while (node->row + node->params.window / 2 >= input->row) rg_node_produce_ready(input);
    rg_node_produce_row(node);
}

rg_node* rg_graph_first_error(rg_node* node) {
    if (node->error != RG_OK) return node;
    if (node->subgraph)
        if (rg_node* found = rg_graph_first_error(node->subgraph)) return found;
    for (rg_node* c : node->consumers)
        if (rg_node* found = rg_graph_first_error(c)) return found;
    return nullptr;
}

int64_t rg_graph_memory_total(rg_node* node) {
    int64_t total = 0;
    for (rg_node* n : topological(node)) {
        total += n->memory;
        n->memory = 0;
    }
    return total;
}

int rg_graph_pull_row(rg_node* node) {
    if (node->error != RG_OK) return 0;
    if (node->consumers.empty() && node->row >= node->height) return 0;
    if (node->latency == 0) {
        prepare(node);
        if (rg_graph_first_error(node) || node->error != RG_OK) return 0;
    }
    if (node->row == 0) {
        rg_node* sink = node->sink;
        rg_node_produce_ready(sink);
        return rg_node_report_progress(sink);
    }
    // A node with several inputs is pulled by each; it produces once all of them have moved on.
    for (const rg_node* input : node->producers)
        if (node->row - node->latency >= input->row - input->latency) return 1;
    rg_node_produce_row(node);
    if (node->consumers.empty()) return rg_node_report_progress(node);
    for (size_t i = 0; i < node->consumers.size(); ++i)
        if (!rg_graph_pull_row(node->consumers[i])) return 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// rg_apply

namespace {

// The colour split, the kind and the join for one plane.
void split_branch(rg_node* root, int32_t kind, rg_params params, int32_t channel) {
    params.channel = channel;
    rg_node* split = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &params);
    if (!split) return;
    rg_node* branch = rg_node_append(split, kind, &params);
    if (!branch) return;
    params.luma_chroma = 0;
    rg_node_join(&branch, RG_KIND_COLOUR_JOIN, 1, &params);
}

void build_apply_graph(rg_node* root, int32_t kind, const rg_params& params, bool split) {
    const int32_t format = params.source_format;
    const bool grey = format == RG_FMT_GREY || format == RG_FMT_GREY16;
    const bool grey_alpha = format == RG_FMT_GREY_ALPHA || format == RG_FMT_ALPHA_GREY ||
                            format == RG_FMT_GREY_ALPHA16 || format == RG_FMT_ALPHA_GREY16;
    const bool colour_alpha = (format >= RG_FMT_BGRA && format <= RG_FMT_ARGB) ||
                              (format >= RG_FMT_BGRA16 && format <= RG_FMT_ARGB16);
    const bool colour = (format >= RG_FMT_BGR555 && format <= RG_FMT_RGB) || format == RG_FMT_BGR16 ||
                        format == RG_FMT_RGB16;
    if (!grey && !grey_alpha && !colour_alpha && !colour) {
        root->error = RG_ERR_PARAMETER;
        return;
    }
    if (grey || !split) {
        rg_node_append(root, kind, &params);
        return;
    }
    if (grey_alpha) {
        split_branch(root, kind, params, params.channel == RG_CH_ALL ? int32_t(RG_CH_GREY) : params.channel);
        return;
    }
    if (colour_alpha && params.channel == RG_CH_ALPHA) {
        split_branch(root, kind, params, RG_CH_ALPHA);
        return;
    }
    const int32_t first = params.luma_chroma == 1 ? RG_CH_LUMA : RG_CH_BLUE;
    rg_node* branches[3];
    for (int i = 0; i < 3; ++i) {
        rg_params plane = params;
        plane.channel = first + i;
        branches[i] = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &plane);
        if (!branches[i]) return;
        if (params.channel == RG_CH_ALL || params.channel == plane.channel) {
            branches[i] = rg_node_append(branches[i], kind, &plane);
            if (!branches[i]) return;
        }
    }
    rg_node_join(branches, RG_KIND_COLOUR_JOIN, 3, &params);
}

// Bytes of each destination pixel that a sink writes.
int written_bytes(const rg_node* node) {
    return node->subgraph ? written_bytes(rg_graph_sink(node->subgraph)) : node->output_bytes;
}

bool covers(const rg_image& image, const rg_rect& area) {
    return area.right <= image.width && area.bottom <= image.height;
}

}  // namespace

namespace {

// Rows of the source that one output row can depend on, above or below it. A step-2 node's odd
// row repeats the row above, so each adds a row; the level merge reads the row below.
int dependency_reach(rg_node* node, std::vector<std::pair<rg_node*, int>>& memo) {
    for (const auto& [n, reach] : memo)
        if (n == node) return reach;
    int reach = 0;
    for (rg_node* c : node->consumers) {
        const bool step2 = c->kind == RG_KIND_MEDIAN || c->kind == RG_KIND_MOTION_BLUR_SPARSE ||
                           c->kind == RG_KIND_STD_DEVIATION_PAIR_SPARSE || c->kind == RG_KIND_RMS_DIFFERENCE_SPARSE ||
                           ((c->kind == RG_KIND_BAND_WEIGHT5 || c->kind == RG_KIND_BAND_WEIGHT10) && c->params.level > 0);
        reach = std::max(reach, dependency_reach(c, memo) + c->params.window / 2 + (step2 ? 1 : 0));
    }
    memo.emplace_back(node, reach);
    return reach;
}

// One tile of the area: the graph runs over rows [first, last) and columns [left, right), and
// what it computes for [keep_first, keep_last) × [keep_left, keep_right) goes to the destination;
// the rows and columns around them only feed the windows. A tile of the whole width writes
// straight into the destination rows.
struct tile {
    int first = 0, last = 0, keep_first = 0, keep_last = 0;
    int left = 0, right = 0, keep_left = 0, keep_right = 0;
    std::vector<uint8_t*> source_rows, destination_rows;
    std::vector<uint8_t> line;  // the row the sink writes when the tile must not write in place
    bool through_line = false;  // narrower than the area: the kept columns are copied in and out
    rg_node* root = nullptr;
    int error = RG_OK;
    int64_t memory = 0;
    std::atomic<int64_t>* pixels_done = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    ~tile() { rg_node_free(root); }
};

struct apply_plan {
    const rg_apply_args* args;
    rg_rect area;
    int src_bpp, dst_bpp;
    const rg_vector_loops* loops;
};

rg_node* build_tile(const apply_plan& plan, tile& t) {
    const rg_image& src = plan.args->source;
    const rg_image& dst = plan.args->destination;
    const int full_width = plan.area.right - plan.area.left;
    const int width = t.right - t.left;
    t.through_line = width != full_width || plan.args->observer;
    t.source_rows.resize(size_t(t.last - t.first));
    t.destination_rows.resize(size_t(t.last - t.first));
    t.line.assign(size_t(width) * plan.dst_bpp + 8, 0);
    for (int y = t.first; y < t.last; ++y) {
        const int image_y = plan.area.top + y;
        t.source_rows[y - t.first] = rg_image_row(&src, image_y) + size_t(plan.area.left + t.left) * plan.src_bpp;
        const bool kept = y >= t.keep_first && y < t.keep_last;
        if (plan.args->observer)
            t.destination_rows[y - t.first] = kept ? t.line.data() : nullptr;  // a mark: the row is kept
        else
            t.destination_rows[y - t.first] =
                kept ? rg_image_row(&dst, image_y) + size_t(plan.area.left + t.keep_left) * plan.dst_bpp : nullptr;
    }
    rg_params params = plan.args->params;
    params.source_format = src.format;  // the graph reads what the record holds
    t.root = rg_node_new(RG_KIND_NONE, width, t.last - t.first, t.source_rows.data(), nullptr);
    if (!t.root) return nullptr;
    t.root->output_bytes = plan.src_bpp;  // the source's rows hold whole pixels
    t.root->loops = plan.loops;
    build_apply_graph(t.root, plan.args->kind, params, plan.args->split != 0);
    // The sink must not write more than a destination pixel holds.
    if (t.root->error == RG_OK && rg_graph_sink(t.root) != t.root &&
        written_bytes(rg_graph_sink(t.root)) > plan.dst_bpp)
        t.root->error = RG_ERR_FORMAT;
    return t.root;
}

void run_tile(tile& t, const apply_plan& plan) {
    const int rows = t.last - t.first;
    const size_t kept_offset = size_t(t.keep_left - t.left) * plan.dst_bpp;
    const size_t kept_bytes = size_t(t.keep_right - t.keep_left) * plan.dst_bpp;
    const rg_row_observer observer = plan.args->observer;
    for (int y = 0; y < rows; ++y) {
        uint8_t* destination = t.destination_rows[y];
        if (observer) {
            rg_node_set_output_row(t.root, t.line.data());
            const int more = rg_graph_pull_row(t.root);
            if (destination && more)
                observer(plan.args->observer_argument, t.line.data() + kept_offset, t.first + y, t.keep_left,
                         t.keep_right - t.keep_left);
            if (!more) break;
            continue;
        }
        // Samples the sink leaves alone (alpha beside a colour join) keep the destination's.
        if (destination && t.through_line) std::memcpy(t.line.data() + kept_offset, destination, kept_bytes);
        rg_node_set_output_row(t.root, destination && !t.through_line ? destination : t.line.data());
        const int more = rg_graph_pull_row(t.root);
        if (destination && t.through_line) std::memcpy(destination, t.line.data() + kept_offset, kept_bytes);
        if (!more) break;
    }
    rg_node* failed = rg_graph_first_error(t.root);
    t.error = failed ? failed->error : RG_OK;
    t.memory = rg_graph_memory_total(t.root) + int64_t(rows) * 2 * sizeof(uint8_t*);
    // The rings go as soon as the tile is done, so that only the running tiles hold any.
    rg_node_free(t.root);
    t.root = nullptr;
}

// A tile's progress: count kept pixels for the caller's thread, and stop when it cancels.
int tile_progress(void* argument, int row) {
    auto* t = static_cast<tile*>(argument);
    const int y = t->first + row;
    if (y >= t->keep_first && y < t->keep_last)
        t->pixels_done->fetch_add(t->keep_right - t->keep_left, std::memory_order_relaxed);
    return t->cancel->load(std::memory_order_relaxed) ? 0 : 1;
}

// Splits [0, size) into count parts on even boundaries (step-2 nodes keep the image's parity),
// each grown by reach on both sides within the area.
void split(int size, int count, int reach, int index, int* first, int* last, int* keep_first, int* keep_last) {
    *keep_first = index == 0 ? 0 : int(int64_t(size) * index / count) & ~1;
    *keep_last = index + 1 == count ? size : int(int64_t(size) * (index + 1) / count) & ~1;
    *first = std::max(0, *keep_first - reach);
    *last = std::min(size, *keep_last + reach);
}

// Ring memory of a graph by its shape: bytes per column of the tile (ring rows of pixels) and
// bytes per row (the rings' row-pointer arrays), read off a planned graph.
struct ring_cost {
    int64_t per_column = 0, per_row = 0;
};

ring_cost ring_costs(rg_node* root) {
    ring_cost cost;
    for (rg_node* n : topological(root)) {
        if (!n->planned_ring_rows) continue;
        cost.per_column += int64_t(n->planned_ring_rows) * n->output_bytes;
        cost.per_row += int64_t(sizeof(uint8_t*));
    }
    return cost;
}

// Tiles much smaller than their margins would repeat more work than the threads save.
constexpr int kMinimumTileSide = 192;
// The rings of the tiles that run at once stay within this, or within three times what one
// thread's rings over the whole image take, whichever is more.
constexpr int64_t kTileMemoryBudget = int64_t(40) << 20;

// The grid whose tiles, grown by the reach on their inner sides, cost the least work in the
// rounds the threads need, within the memory budget.
void tile_grid(const rg_apply_args* args, int width, int height, int reach, const ring_cost& memory,
               int* columns, int* rows) {
    const int threads = std::clamp(args->threads, 1, 64);
    *columns = *rows = 1;
    if (threads == 1) return;
    const int side = std::max(kMinimumTileSide, 3 * reach);
    const int64_t budget =
        std::max(kTileMemoryBudget, 3 * (memory.per_column * int64_t(width) + memory.per_row * int64_t(height)));
    double best = -1;
    for (int c = 1; c <= 64 && c <= std::max(1, width / side); ++c) {
        for (int r = 1; r <= 64 && r <= std::max(1, height / side); ++r) {
            const int tiles = c * r;
            if (tiles > 4 * threads) break;
            const int64_t tw = (width + c - 1) / c + (c > 1 ? 2 * reach : 0);
            const int64_t th = (height + r - 1) / r + (r > 1 ? 2 * reach : 0);
            const int64_t concurrent = std::min(tiles, threads);
            const int64_t bytes = concurrent * (memory.per_column * tw + memory.per_row * th);
            if (bytes > budget && tiles > 1) continue;
            const int64_t rounds = (tiles + threads - 1) / threads;
            const double work = double(rounds) * double(tw) * double(th);
            if (best < 0 || work < best) {
                best = work;
                *columns = c;
                *rows = r;
            }
        }
    }
}

std::atomic<rg_thread_hook> g_thread_hook{nullptr};

void thread_event(rg_thread_event event, int index) {
    if (const rg_thread_hook hook = g_thread_hook.load()) hook(event, index);
}

// The worker threads of one run; every one started is joined on every way out.
class worker_threads {
public:
    worker_threads() = default;
    worker_threads(const worker_threads&) = delete;
    worker_threads& operator=(const worker_threads&) = delete;
    ~worker_threads() { join(); }

    // False when the system cannot start another thread; the ones started run on.
    template <class Body>
    bool start(Body body) {
        try {
            thread_event(RG_WORKER_STARTING, int(threads_.size()));
            threads_.emplace_back(body);
            return true;
        } catch (const std::exception&) {  // std::system_error, or no room in the vector
            return false;
        }
    }
    void join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    size_t count() const { return threads_.size(); }

private:
    std::vector<std::thread> threads_;
};

int run_tiles(const apply_plan& plan, std::vector<std::unique_ptr<tile>>& tiles, int threads) {
    const rg_apply_args* args = plan.args;
    const int64_t row_pixels = plan.area.right - plan.area.left;
    std::atomic<int64_t> pixels_done{0};
    std::atomic<bool> cancel{false};
    std::atomic<size_t> next{0};
    for (auto& t : tiles) {
        t->pixels_done = &pixels_done;
        t->cancel = &cancel;
        rg_node_set_progress(t->root, tile_progress, t.get());
    }
    // Runs the next tile not yet taken; false when none is left. A tile that fails by an
    // exception keeps its error and stops the others.
    auto run_next = [&]() -> bool {
        const size_t job = next.fetch_add(1);
        if (job >= tiles.size()) return false;
        tile& t = *tiles[job];
        try {
            thread_event(RG_TILE_STARTING, int(job));
            run_tile(t, plan);  // frees the tile's graph, and with it its rings
        } catch (const std::bad_alloc&) {
            t.error = RG_ERR_MEMORY;
        } catch (...) {
            t.error = RG_ERR_CONFIGURATION;
        }
        if (t.root) {  // left by an exception: its rings lie in the running thread's arena
            rg_node_free(t.root);
            t.root = nullptr;
            cancel = true;
        }
        if (t_ring_arena) t_ring_arena->reset();
        return true;
    };
    std::atomic<int> running{0};
    auto work = [&] {
        ring_arena arena;
        t_ring_arena = &arena;
        while (run_next()) {
        }
        t_ring_arena = nullptr;
        running.fetch_sub(1);
    };
    // The caller's callback runs on the caller's thread, once per row's worth of pixels, in order.
    int reported = 0;
    auto report = [&] {
        const int64_t done = pixels_done.load() / row_pixels;
        for (; reported < done && !cancel.load(); ++reported)
            if (args->progress && !args->progress(args->progress_argument, reported)) cancel = true;
    };
    {
        worker_threads workers;
        for (int i = 0; i < threads; ++i) {
            running.fetch_add(1);
            if (!workers.start(work)) {
                running.fetch_sub(1);
                break;
            }
        }
        if (workers.count() == 0) {
            // Not one thread could be started: the caller's thread runs the tiles in turn.
            ring_arena arena;
            t_ring_arena = &arena;
            while (run_next()) report();
            t_ring_arena = nullptr;
        }
        while (running.load() > 0) {
            report();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    report();
    int result = RG_OK;
    for (auto& t : tiles)
        if (t->error != RG_OK && (result == RG_OK || result == RG_ERR_ABORTED)) result = t->error;
    if (cancel.load() && result == RG_OK) result = RG_ERR_ABORTED;
    return result;
}

}  // namespace

int rg_apply(const rg_apply_args* args) {
    if (!args) return RG_ERR_PARAMETER;
    const rg_image& src = args->source;
    const rg_image& dst = args->destination;
    int error = RG_OK;
    if (!rg_image_validate(&src, &error) || !rg_image_validate(&dst, &error))
        return error != RG_OK ? error : RG_ERR_PARAMETER;
    if (rg_format_is_indexed(src.format)) return RG_ERR_FORMAT;
    const int src_bpp = rg_format_bpp(src.format) / 8;
    const int dst_bpp = rg_format_bpp(dst.format) / 8;

    rg_rect area{0, 0, src.width, src.height};
    if (args->clip) {
        rg_rect clipped = *args->clip;
        rg_rect_clip(&dst, &clipped);
        if (!rg_rect_is_empty(&clipped)) area = clipped;
    }
    const rg_kind* kind = kind_entry(args->kind);
    if (!kind || kind->min_inputs > 1) return RG_ERR_PARAMETER;
    if (!covers(src, area) || !covers(dst, area)) return RG_ERR_SIZE;
    if ((!src.pixels && !src.rows) || (!args->observer && !dst.pixels && !dst.rows)) return RG_ERR_PARAMETER;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const rg_vector_loops* loops = rg_vector_loops_for(args->vector_path);
    if (!loops) return RG_ERR_PARAMETER;
    if (width <= 0 || height <= 0) return RG_OK;

    try {
        const apply_plan plan{args, area, src_bpp, dst_bpp, loops};
        int columns = 1, rows = 1, reach = 0;
        if (args->threads > 1) {
            // A probe graph tells how far apart samples depend on each other.
            tile probe;
            probe.last = probe.keep_last = height;
            probe.right = probe.keep_right = width;
            if (!build_tile(plan, probe)) return RG_ERR_MEMORY;
            if (probe.root->latency == 0 && probe.root->error == RG_OK) prepare(probe.root, false);
            if (!rg_graph_first_error(probe.root)) {
                std::vector<std::pair<rg_node*, int>> memo;
                reach = (dependency_reach(probe.root, memo) + 3) & ~1;
                tile_grid(args, width, height, reach, ring_costs(probe.root), &columns, &rows);
            }
        }
        // Every graph is built before any runs: building writes the engine's shared tables.
        std::vector<std::unique_ptr<tile>> tiles;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto t = std::make_unique<tile>();
                split(height, rows, reach, r, &t->first, &t->last, &t->keep_first, &t->keep_last);
                split(width, columns, reach, c, &t->left, &t->right, &t->keep_left, &t->keep_right);
                if (!build_tile(plan, *t)) return RG_ERR_MEMORY;
                tiles.push_back(std::move(t));
            }
        }
        int result;
        int64_t largest = 0;
        if (tiles.size() == 1) {
            rg_node_set_progress(tiles[0]->root, args->progress, args->progress_argument);
            run_tile(*tiles[0], plan);
            result = tiles[0]->error;
        } else {
            result = run_tiles(plan, tiles, std::min(int(tiles.size()), std::clamp(args->threads, 1, 64)));
        }
        for (auto& t : tiles) largest = std::max(largest, t->memory);
        if (args->memory) {
            // Rings live while their tile runs: at most one tile a thread holds any.
            const int64_t concurrent = std::min<int64_t>(int64_t(tiles.size()), std::clamp(args->threads, 1, 64));
            *args->memory = largest * concurrent;
        }
        return result;
    } catch (const std::bad_alloc&) {
        return RG_ERR_MEMORY;
    } catch (...) {
        return RG_ERR_CONFIGURATION;
    }
}

void rg_set_thread_hook(rg_thread_hook hook) { g_thread_hook = hook; }
