#include "engine/multichannel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/kernels.h"

namespace {

constexpr int kTableSets = 3;
constexpr int kMaxLevels = 3;
constexpr int kWeightSize = 1024;  // indices -512..511
constexpr int kWeightOffset = 512;
constexpr int kWeightOne = 32;      // a weight of 32 keeps all detail

struct plane_tables {
    int32_t lut_a[256], lut_b[256];
    int32_t w_a[kWeightSize], w_b[kWeightSize];
};

// What a set of plane tables was built from: the same inputs give the same tables, so a graph
// built again (one for every tile of a threaded run) reuses them.
struct table_key {
    int type = -1;
    int32_t strength = 0, levels = 0, mean_level = 0;
    double a[kMaxLevels] = {}, b[kMaxLevels] = {};
    bool operator==(const table_key&) const = default;
};

// Built while the graphs of a run are built, shared by them, and read while they run; every band
// node holds it (rg_node::state), so it lasts as long as the graphs.
struct set_tables {
    plane_tables level[kMaxLevels];
};

struct builder_state {
    noise_profile profile;
    std::shared_ptr<const set_tables> tables[kTableSets];
    table_key built[kTableSets];
    int blending = -1;
};

const builder_state& state_of(const rg_node* node) { return *static_cast<const builder_state*>(node->state.get()); }

// Planes of types {blue, grey, luma}, {green, Cb} and {red, Cr} share a table set.
int table_set(int type) {
    switch (type) {
        case RG_CH_GREEN:
        case RG_CH_CB: return 1;
        case RG_CH_RED:
        case RG_CH_CR: return 2;
        default: return 0;
    }
}

bool is_chroma(int type) { return type == RG_CH_CB || type == RG_CH_CR; }

int level_index(int level) { return std::clamp(level, 0, kMaxLevels - 1); }

const noise_profile& default_profile() {
    static const noise_profile profile = [] {
        noise_profile p{};
        rg_profile_default(&p);
        return p;
    }();
    return profile;
}

// Falls from 32 far above the noise level sigma to 0 at it.
void rg_weight_tables_build2(int32_t* table, double sigma, int level) {
    static const double a_by_level[] = {4, 5, 6};
    static const double b_by_level[] = {0.5, 0.3, 0.2};
    const double a = a_by_level[level], b = b_by_level[level];
    int32_t* w = table + kWeightOffset;
    std::fill(table, table + kWeightSize, 0);
    const int below = int(sigma);
    for (int i = 1; i < kWeightSize - kWeightOffset; ++i) {
        if (i <= below) continue;
        w[i] = int32_t(kWeightOne * std::exp(-b * std::pow(std::log(1.0 / (1.0 - sigma / i)), a)) + 0.5);
    }
    w[0] = w[1];
}

// Scales the noise level by brightness: 1.7 at black, 0 at the profile's mean level.
void rg_weight_tables_build(int32_t* table, double sigma, int mean_level) {
    const double m = std::max(mean_level, 1);  // an empty or black profile must not divide by 0
    const double p = std::pow(3.999999999999999, 1.2);
    const double k = (std::pow(m, 1.2) + p) / m;
    for (int j = 0; j < 256; ++j) {
        const double f = 1.7 * (1.0 - j * k / (std::pow(double(j), 1.2) + p));
        table[j] = int32_t(std::clamp(sigma * f, -256.0, 256.0));
    }
}

// The tables of the last few settings built: once built they never change, so runs that overlap
// share them safely, and a run with the settings of one before builds nothing.
std::shared_ptr<const set_tables> tables_for(const table_key& key, const nr_params& params, int ta, int tb,
                                             const noise_profile& profile) {
    static std::mutex mutex;
    static std::pair<table_key, std::shared_ptr<const set_tables>> recent[2 * kTableSets];
    static size_t next = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [built, tables] : recent)
        if (tables && built == key) return tables;
    auto tables = std::make_shared<set_tables>();
    for (int level = 0; level < params.levels; ++level) {
        plane_tables& t = tables->level[level];
        const double sigma_a = params.strength * profile.measures[ta][level] * 0.02;
        const double sigma_b = params.strength * profile.measures[tb][level] * 0.02;
        rg_weight_tables_build2(t.w_a, sigma_a, level);
        rg_weight_tables_build2(t.w_b, sigma_b, level);
        rg_weight_tables_build(t.lut_a, sigma_a, profile.mean_level);
        rg_weight_tables_build(t.lut_b, sigma_b, profile.mean_level);
    }
    recent[next] = {key, tables};
    next = (next + 1) % std::size(recent);
    return tables;
}

void build_tables(builder_state& state, int type, const nr_params& params) {
    int ta = 0, tb = 0;
    rg_profile_triples(type, &ta, &tb);
    table_key key;
    key.type = type;
    key.strength = params.strength;
    key.levels = params.levels;
    key.mean_level = state.profile.mean_level;
    for (int level = 0; level < params.levels; ++level) {
        key.a[level] = state.profile.measures[ta][level];
        key.b[level] = state.profile.measures[tb][level];
    }
    std::shared_ptr<const set_tables>& tables = state.tables[table_set(type)];
    if (!tables || state.built[table_set(type)] != key) {
        tables = tables_for(key, params, ta, tb, state.profile);
        state.built[table_set(type)] = key;
    }
}

// The curves themselves (16·j·blending / 100 for luma and colour planes, 16·j·sqrt(blending / 100)
// for chroma) are computed where they are read, in rg_vector_loops::band_changes.
void rg_blending_curve_init(builder_state& state, int blending) { state.blending = blending; }

const plane_tables& tables_of(const rg_node* node) {
    return state_of(node).tables[table_set(node->params.channel)]->level[level_index(node->params.level)];
}

}  // namespace

nr_params nr_params_defaults() {
    return nr_params{3, 50, 100, RG_DETAIL_NONE, &default_profile(), 0, 1};
}

bool rg_params_check(const nr_params* p) {
    return p && p->levels >= 1 && p->levels <= 3 && p->strength >= 0 && p->strength <= 100 &&
           p->blending >= 0 && p->blending <= 100 && p->detail_mode >= 0 && p->detail_mode <= 4;
}

int rg_detail_byte(int32_t mode) {
    static const int bytes[] = {0, 1, 2, -1, -2};
    return mode >= 0 && mode <= 4 ? bytes[mode] : 0;
}

int rg_level_window(int level) {
    static const int windows[] = {7, 13, 27};
    if (level < 0) return windows[0];
    return level < 3 ? windows[level] : 33;
}

// ---------------------------------------------------------------------------------------------
// Kernels

// Inputs (X, R0..R3, D0..D3, B0): the directional smoothing along the quietest direction, with
// as much of X kept as stands out of the noise.
void rg_band_weight10(rg_node* node) {
    const bool sparse = node->params.level > 0;
    const int y = node->row, width = node->width, step = sparse ? 2 : 1;
    const int count = (width + step - 1) / step;
    // The weights, then the least deviation and its direction's smoothing, one for each column.
    if (!rg_kernel::start(node, size_t(count) * (sizeof(int32_t) + 2), 0)) return;
    if (sparse && rg_kernel::repeat_odd_row(node)) return;
    const plane_tables& t = tables_of(node);
    const uint8_t* r[4];
    const uint8_t* d[4];
    for (int k = 0; k < 4; ++k) {
        r[k] = node->inputs[1 + k][y];
        d[k] = node->inputs[5 + k][y];
    }
    const uint8_t* b0 = node->inputs[9][y];
    const int32_t* weights = t.w_b + kWeightOffset;
    auto* w = reinterpret_cast<int32_t*>(node->scratch);
    uint8_t* least = node->scratch + size_t(count) * sizeof(int32_t);
    uint8_t* its_d = least + count;
    const rg_vector_loops& loops = rg_kernel::loops(node);
    loops.quietest(least, its_d, r, d, count, step);
    for (int i = 0; i < count; ++i) w[i] = weights[least[i] + t.lut_b[b0[i * step]]];
    loops.mix(node->output_row, node->inputs[0][y], its_d, w, count, step, width);
}

// Inputs (X, W, Bl, Q, B0): the change this level makes to X, in sixteenths, scaled by blending;
// level 0 adds the fine-detail term.
void rg_band_weight5(rg_node* node) {
    const bool sparse = node->params.level > 0;
    const int y = node->row, width = node->width, step = sparse ? 2 : 1;
    const int count = (width + step - 1) / step;
    if (!rg_kernel::start(node, size_t(count) * sizeof(int32_t), 0)) return;  // the weights
    if (sparse && rg_kernel::repeat_odd_row(node)) return;
    const plane_tables& t = tables_of(node);
    const uint8_t* q = node->inputs[3][y];
    const uint8_t* b0 = node->inputs[4][y];
    const int32_t* weights = t.w_a + kWeightOffset;
    auto* w = reinterpret_cast<int32_t*>(node->scratch);
    for (int i = 0; i < count; ++i) w[i] = weights[q[i * step] + t.lut_a[b0[i * step]]];
    // The blending curves of rg_blending_curve_init, computed rather than read.
    const int blending = state_of(node).blending;
    const double root = is_chroma(node->params.channel) ? std::sqrt(blending / 100.0) : -1.0;
    const int detail = sparse ? 0 : node->params.detail;
    rg_kernel::loops(node).band_changes(node->output_row, node->inputs[0][y], node->inputs[1][y], node->inputs[2][y], w,
                                        count, step, width, blending, root, detail);
}

// Upsamples the coarse levels' summed change (sixteenths, offset 128) to every row and column by
// linear interpolation.
void rg_reconstruct_levels(rg_node* node) {
    const int y = node->row, width = node->width, n = node->input_count;
    // The kept row, then the summed changes of the row read.
    if (!rg_kernel::start(node, size_t(width) * (1 + sizeof(int64_t)) + 16, 0)) return;
    uint8_t* kept = node->scratch;
    // 64-bit sums: changes read from arbitrary rows must saturate, not overflow.
    auto* sum = reinterpret_cast<int64_t*>(node->scratch + ((size_t(width) + 15) & ~size_t(7)));
    uint8_t* out = node->output_row;
    const bool odd = (y & 1) != 0;
    if (!odd && y > node->first_row) {
        std::memcpy(out, kept, size_t(width));  // the row computed ahead from this one
        return;
    }
    const int source = odd ? y + 1 : y;
    const uint8_t* changes[RG_MAX_INPUTS];
    for (int i = 0; i < n; ++i) changes[i] = node->inputs[i][source];
    // 32-bit sums in vectors where they hold; the 64-bit ones below otherwise.
    if (rg_kernel::loops(node).level_merge(out, kept, changes, n, width, odd, reinterpret_cast<int32_t*>(sum)))
        return;
    std::fill(sum, sum + width, 0);
    for (int i = 0; i < n; ++i) {
        const uint8_t* change = node->inputs[i][source];
        for (int x = 0; x < width; ++x) sum[x] += rg_kernel::load32(change, x);
    }
    for (int x = 0; x < width; ++x) {
        int64_t v;
        if ((x & 1) == 0 || x == width - 1)
            v = std::clamp<int64_t>(128 + sum[(x & 1) ? x - 1 : x], 0, 255);
        else
            v = std::clamp<int64_t>(((sum[x - 1] + sum[x + 1]) >> 1) + 128, 0, 255);
        out[x] = odd ? uint8_t((v + kept[x]) >> 1) : uint8_t(v);
        kept[x] = uint8_t(v);
    }
}

// X0 plus the level changes in whole grey levels.
void rg_reconstruct(rg_node* node) {
    const auto* params = node->params.user;
    const int levels = params ? params->levels : 3;
    const int y = node->row;
    const uint8_t* x0 = node->inputs[0][y];
    const uint8_t* v0 = node->inputs[1][y];
    const uint8_t* merged = levels > 1 && node->input_count > 2 ? node->inputs[2][y] : nullptr;
    // The level-0 change is the band change's: at most 16 · 255 for the curve and 8 · 255 · 2 for
    // the fine detail in size, far inside 32 bits (the kind has two inputs, so it runs only inside
    // this graph, after the band change).
    rg_kernel::loops(node).reconstruct(node->output_row, x0, v0, merged, node->width);
}

// ---------------------------------------------------------------------------------------------
// The builder

namespace {

struct plane_builder {
    nr_params params;
    rg_params base;
    std::shared_ptr<builder_state> state;
};

// The band nodes read the builder's tables.
rg_node* with_state(rg_node* node, const plane_builder& b) {
    if (node) node->state = b.state;
    return node;
}

// One plane's levels; returns its reconstruction node, or null after a failure.
rg_node* build_plane(const plane_builder& b, rg_node* plane, int type, rg_node** shared_b0, int detail) {
    rg_params p = b.base;
    p.channel = type;
    p.detail = 0;
    p.level = 0;
    build_tables(*b.state, type, b.params);
    if (b.params.impulse) {
        rg_params impulse = p;
        impulse.window = b.params.speckle_size + 4;
        impulse.impulse_mode = 2;
        plane = rg_node_append(plane, RG_KIND_SALT_N_PEPPER, &impulse);
        if (!plane) return nullptr;
    }
    rg_node* b0 = shared_b0 ? *shared_b0 : nullptr;
    if (!b0) {
        rg_params blur = p;
        blur.window = 5;
        b0 = rg_node_append(plane, RG_KIND_BLUR, &blur);
        if (!b0) return nullptr;
        if (shared_b0) *shared_b0 = b0;
    }
    rg_node* x = plane;
    rg_node* v[kMaxLevels] = {};
    for (int level = 0; level < b.params.levels; ++level) {
        rg_params lp = p;
        lp.window = rg_level_window(level);
        lp.level = level;
        const bool sparse = level > 0;
        rg_node* base = rg_node_append(x, RG_KIND_BLUR, &lp);
        if (!base) return nullptr;
        rg_node* weighting[10];
        weighting[0] = x;
        weighting[9] = b0;
        for (int k = 0; k < 4; ++k) {
            rg_params dp = lp;
            dp.direction = k;
            rg_node* d = rg_node_append(x, sparse ? RG_KIND_MOTION_BLUR_SPARSE : RG_KIND_MOTION_BLUR, &dp);
            if (!d) return nullptr;
            rg_node* pair[2] = {x, d};
            rg_node* r = rg_node_join(pair, sparse ? RG_KIND_RMS_DIFFERENCE_SPARSE : RG_KIND_RMS_DIFFERENCE, 2, &lp);
            if (!r) return nullptr;
            weighting[1 + k] = r;
            weighting[5 + k] = d;
        }
        rg_node* w = with_state(rg_node_join(weighting, RG_KIND_BAND_WEIGHT10, 10, &lp), b);
        if (!w) return nullptr;
        rg_node* pair[2] = {base, w};
        rg_node* q = rg_node_join(pair, sparse ? RG_KIND_RMS_DIFFERENCE_SPARSE : RG_KIND_RMS_DIFFERENCE, 2, &lp);
        if (!q) return nullptr;
        rg_params vp = lp;
        vp.detail = level == 0 ? detail : 0;
        rg_node* five[5] = {x, w, base, q, b0};
        v[level] = with_state(rg_node_join(five, RG_KIND_BAND_WEIGHT5, 5, &vp), b);
        if (!v[level]) return nullptr;
        x = base;
    }
    rg_node* parts[3] = {plane, v[0], nullptr};
    int count = 2;
    if (b.params.levels > 1) {
        parts[2] = rg_node_join(v + 1, RG_KIND_RECONSTRUCT_LEVELS, b.params.levels - 1, &p);
        if (!parts[2]) return nullptr;
        count = 3;
    }
    return rg_node_join(parts, RG_KIND_RECONSTRUCT, count, &p);
}

}  // namespace

void rg_build_multichannel(rg_node* node) {
    plane_builder b;
    b.base = node->params;
    const auto* given = node->params.user;
    if (given && !rg_params_check(given)) {
        // A record out of its ranges is refused, never run as something the caller did not ask for.
        node->error = RG_ERR_PARAMETER;
        return;
    }
    if (given) {
        b.params = *given;
        if (!b.params.profile) b.params.profile = &default_profile();
    } else {
        b.params = nr_params_defaults();
        b.base.user = nullptr;
    }
    // One state for all the graphs of a run, made by the first; a graph built alone has its own.
    std::shared_ptr<void>* shared = rg_run_builder_state(RG_KIND_MULTICHANNEL);
    if (shared && *shared) {
        b.state = std::static_pointer_cast<builder_state>(*shared);
    } else {
        b.state = std::make_shared<builder_state>();
        if (shared) *shared = b.state;
    }
    b.state->profile = *b.params.profile;
    const int32_t format = b.base.source_format;
    if (b.base.channel != RG_CH_ALL || format < RG_FMT_BGR || format > RG_FMT_ALPHA_GREY) {
        node->error = RG_ERR_PARAMETER;
        return;
    }
    rg_blending_curve_init(*b.state, b.params.blending);
    const int detail = rg_detail_byte(b.params.detail_mode);
    rg_node* entry = rg_node_new(RG_KIND_NONE, node->width, node->height, nullptr, nullptr);
    if (!entry) return;
    node->subgraph = entry;

    if (format == RG_FMT_GREY) {
        build_plane(b, entry, RG_CH_GREY, nullptr, detail);
        return;
    }
    if (format == RG_FMT_GREY_ALPHA || format == RG_FMT_ALPHA_GREY) {
        rg_params sp = b.base;
        sp.channel = RG_CH_GREY;
        rg_node* plane = rg_node_append(entry, RG_KIND_COLOUR_SPLIT, &sp);
        rg_node* result = plane ? build_plane(b, plane, RG_CH_GREY, nullptr, detail) : nullptr;
        if (!result) return;
        sp.luma_chroma = 0;
        rg_node_join(&result, RG_KIND_COLOUR_JOIN, 1, &sp);
        return;
    }
    const bool luma_chroma = b.base.luma_chroma == 1;
    const int first = luma_chroma ? RG_CH_LUMA : RG_CH_BLUE;
    rg_node* results[3];
    rg_node* luma_b0 = nullptr;
    for (int i = 0; i < 3; ++i) {
        rg_params sp = b.base;
        sp.channel = first + i;
        rg_node* plane = rg_node_append(entry, RG_KIND_COLOUR_SPLIT, &sp);
        if (!plane) return;
        // With luma and chroma, the chroma planes take the luma plane's brightness and no detail.
        rg_node** shared = luma_chroma ? &luma_b0 : nullptr;
        const int plane_detail = luma_chroma && i > 0 ? 0 : detail;
        results[i] = build_plane(b, plane, first + i, shared, plane_detail);
        if (!results[i]) return;
    }
    rg_node_join(results, RG_KIND_COLOUR_JOIN, 3, &b.base);
}
