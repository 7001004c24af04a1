#include "engine/profile.h"

#include <cstdlib>
#include <cstring>

#include "engine/graph.h"
#include "engine/kernels.h"

namespace {

constexpr int kMeasureWindows[RG_PROFILE_LEVELS] = {7, 13, 27};
constexpr int kFinalBlur = 13;
constexpr double kCoarseLevelFactor = 0.7;
constexpr double kChromaFactor = 1.4;

// Owns an engine image and its storage.
struct owned_image {
    rg_image* image = nullptr;
    explicit owned_image(rg_image* i) : image(i) {}
    ~owned_image() { rg_image_free(image, true); }
    owned_image(const owned_image&) = delete;
    owned_image& operator=(const owned_image&) = delete;
};

int run(const rg_image* src, rg_image* dst, int32_t kind, const rg_params& params) {
    rg_apply_args args{};
    args.destination = *dst;
    args.source = *src;
    args.params = params;
    args.kind = kind;
    return rg_apply(&args);
}

rg_params measure_params(int window) {
    rg_params p{};
    p.window = window;
    p.edge_mode = RG_EDGE_MIRROR;
    p.channel = RG_CH_ALL;
    p.direction = RG_DIR_HORIZONTAL;
    return p;
}

// The noise's local RMS amplitude at its strongest inside the patch's centre.
bool measure(const rg_image* plane, rg_image* result, int window, bool preblur, int* value) {
    rg_params p = measure_params(window);
    p.preblur_off = preblur ? 0 : 1;
    if (run(plane, result, RG_KIND_NOISE_MEASURE, p) != RG_OK) return false;
    *value = rg_image_centre_max(result);
    return true;
}

int triple_of(int type, bool measure_b) {
    int a = 0, b = 0;
    rg_profile_triples(type, &a, &b);
    return measure_b ? b : a;
}

// Measures one plane at the three levels; the plane is blurred in place between levels, as the
// noise-reduction graph's coarser levels see it.
bool measure_plane(rg_image* plane, rg_image* work, rg_image* result, int type, noise_profile* profile) {
    const bool chroma = type == RG_CH_CB || type == RG_CH_CR;
    rg_image* input = plane;
    rg_image* spare = work;
    for (int level = 0; level < RG_PROFILE_LEVELS; ++level) {
        const int window = kMeasureWindows[level];
        int plain = 0, blurred = 0;
        if (!measure(input, result, window, false, &plain) || !measure(input, result, window, true, &blurred))
            return false;
        double a = blurred, b = plain;
        if (level > 0) a *= kCoarseLevelFactor, b *= kCoarseLevelFactor;
        if (chroma) a *= kChromaFactor, b *= kChromaFactor;
        profile->measures[triple_of(type, false)][level] = a;
        profile->measures[triple_of(type, true)][level] = b;
        if (level + 1 < RG_PROFILE_LEVELS) {
            if (run(input, spare, RG_KIND_BLUR, measure_params(window)) != RG_OK) return false;
            std::swap(input, spare);
        }
    }
    return true;
}

bool split(const rg_image* patch, rg_image* plane, int32_t channel) {
    rg_params p = rg_params_default();
    p.channel = channel;
    p.source_format = patch->format;
    return run(patch, plane, RG_KIND_COLOUR_SPLIT, p) == RG_OK;
}

}  // namespace

void rg_profile_default(noise_profile* profile) {
    // Measures A by level; each measure B is 1.5 times its A.
    static const double red[] = {2.5, 0.7, 0.4}, green[] = {1.5, 0.5, 0.3}, blue[] = {2.5, 1.2, 0.5},
                        luma[] = {2.5, 0.5, 0.3}, chroma[] = {3.5, 0.8, 0.5};
    struct row { int a, b; const double* values; };
    static const row rows[] = {
        {RG_PROFILE_RED_A, RG_PROFILE_RED_B, red},     {RG_PROFILE_GREEN_A, RG_PROFILE_GREEN_B, green},
        {RG_PROFILE_BLUE_A, RG_PROFILE_BLUE_B, blue},  {RG_PROFILE_LUMA_A, RG_PROFILE_LUMA_B, luma},
        {RG_PROFILE_CB_A, RG_PROFILE_CB_B, chroma},    {RG_PROFILE_CR_A, RG_PROFILE_CR_B, chroma},
    };
    std::memset(profile, 0, sizeof *profile);
    profile->mean_level = 128;
    for (const row& r : rows) {
        for (int level = 0; level < RG_PROFILE_LEVELS; ++level) {
            profile->measures[r.a][level] = r.values[level];
            profile->measures[r.b][level] = r.values[level] * 1.5;
        }
    }
}

void rg_profile_triples(int type, int* a, int* b) {
    switch (type) {
        case RG_CH_RED: *a = RG_PROFILE_RED_A, *b = RG_PROFILE_RED_B; return;
        case RG_CH_GREEN: *a = RG_PROFILE_GREEN_A, *b = RG_PROFILE_GREEN_B; return;
        case RG_CH_BLUE: *a = RG_PROFILE_BLUE_A, *b = RG_PROFILE_BLUE_B; return;
        case RG_CH_CB: *a = RG_PROFILE_CB_A, *b = RG_PROFILE_CB_B; return;
        case RG_CH_CR: *a = RG_PROFILE_CR_A, *b = RG_PROFILE_CR_B; return;
        default: *a = RG_PROFILE_LUMA_A, *b = RG_PROFILE_LUMA_B; return;
    }
}

double rg_image_mean(const rg_image* grey) {
    if (!grey || grey->width <= 0 || grey->height <= 0) return 0.0;
    double sum = 0.0;
    for (int y = 0; y < grey->height; ++y) {
        const uint8_t* row = rg_image_row(grey, y);
        for (int x = 0; x < grey->width; ++x) sum += row[x];
    }
    return sum / (double(grey->width) * grey->height);
}

int rg_image_centre_max(const rg_image* grey) {
    if (!grey) return 0;
    const int top = grey->height / 4, rows = grey->height / 2;
    const int left = grey->width / 4, columns = grey->width / 2;
    int best = 0;
    for (int y = top; y < top + rows; ++y) {
        const uint8_t* row = rg_image_row(grey, y);
        for (int x = left; x < left + columns; ++x) best = row[x] > best ? row[x] : best;
    }
    return best;
}

noise_profile* rg_profile_estimate(const rg_image* image, const rg_rect* rect) {
    if (!image || !rect || !rg_image_validate(image, nullptr) || rg_format_is_indexed(image->format) ||
        rg_format_is_16bit(image->format) || (!image->pixels && !image->rows))
        return nullptr;
    const rg_rect r = *rect;
    if (r.left < 0 || r.top < 0 || r.right > image->width || r.bottom > image->height || r.left >= r.right ||
        r.top >= r.bottom)
        return nullptr;
    const int width = r.right - r.left, height = r.bottom - r.top;
    owned_image patch(rg_image_create(width, height, image->format, RG_STORAGE_CONTIGUOUS));
    owned_image plane(rg_image_create(width, height, RG_FMT_GREY, RG_STORAGE_CONTIGUOUS));
    owned_image work(rg_image_create(width, height, RG_FMT_GREY, RG_STORAGE_CONTIGUOUS));
    owned_image result(rg_image_create(width, height, RG_FMT_GREY, RG_STORAGE_CONTIGUOUS));
    if (!patch.image || !plane.image || !work.image || !result.image) return nullptr;
    if (!rg_image_copy_rect(patch.image, image, 0, 0, width, height, r.left, r.top, r.right, r.bottom))
        return nullptr;
    auto* profile = static_cast<noise_profile*>(std::calloc(1, sizeof(noise_profile)));
    if (!profile) return nullptr;

    bool ok = true;
    const int32_t format = image->format;
    if (format == RG_FMT_GREY) {
        profile->mean_level = int32_t(rg_image_mean(patch.image));
        ok = measure_plane(patch.image, work.image, result.image, RG_CH_GREY, profile);
    } else if (format == RG_FMT_GREY_ALPHA || format == RG_FMT_ALPHA_GREY) {
        ok = split(patch.image, plane.image, RG_CH_GREY);
        if (ok) {
            profile->mean_level = int32_t(rg_image_mean(plane.image));
            ok = measure_plane(plane.image, work.image, result.image, RG_CH_GREY, profile);
        }
    } else {
        for (int32_t channel : {RG_CH_RED, RG_CH_GREEN, RG_CH_BLUE, RG_CH_LUMA, RG_CH_CB, RG_CH_CR}) {
            ok = split(patch.image, plane.image, channel);
            if (!ok) break;
            if (channel == RG_CH_LUMA) profile->mean_level = int32_t(rg_image_mean(plane.image));
            ok = measure_plane(plane.image, work.image, result.image, channel, profile);
            if (!ok) break;
        }
    }
    if (!ok) {
        std::free(profile);
        return nullptr;
    }
    return profile;
}

// D := motion blur of the plane along the given direction; A := its box blur (or the plane with
// the pre-blur off); the RMS difference of A and D, smoothed over 13 × 13.
void rg_build_noise_measure(rg_node* node) {
    rg_params p = node->params;
    rg_node* entry = rg_node_new(RG_KIND_NONE, node->width, node->height, nullptr, nullptr);
    if (!entry) return;
    node->subgraph = entry;
    rg_node* line = rg_node_append(entry, RG_KIND_MOTION_BLUR, &p);
    rg_node* base = p.preblur_off ? entry : rg_node_append(entry, RG_KIND_BLUR, &p);
    if (!line || !base) return;
    rg_node* pair[2] = {base, line};
    rg_node* difference = rg_node_join(pair, RG_KIND_RMS_DIFFERENCE, 2, &p);
    if (!difference) return;
    p.window = kFinalBlur;
    rg_node_append(difference, RG_KIND_BLUR, &p);
}
