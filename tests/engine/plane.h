// Whole-plane references for the streaming kernels: each output is computed straight from its
// definition over a plane extended by mirror margins, with no rings, running sums or scheduling.
#pragma once

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/graph.h"
#include "tests/engine/pnm.h"

namespace test {

struct plane {
    int width = 0, height = 0;
    std::vector<int> v;
    plane() = default;
    plane(int w, int h, int fill = 0) : width(w), height(h), v(size_t(w) * h, fill) {}
    int& at(int x, int y) { return v[size_t(y) * width + x]; }
    int at(int x, int y) const { return v[size_t(y) * width + x]; }
    // Reads outside the plane through the engine's mirror: -1 reads 1, size reads size - 1.
    int mirrored(int x, int y) const {
        return at(rg_edge_index(RG_EDGE_MIRROR, x, width, 0), rg_edge_index(RG_EDGE_MIRROR, y, height, 0));
    }
};

inline plane random_plane(int w, int h, unsigned seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    plane p(w, h);
    for (int& s : p.v) s = d(rng);
    return p;
}

inline image_ptr to_image(const plane& p) {
    image_ptr image = make_image(p.width, p.height, RG_FMT_GREY);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) rg_image_row(image.get(), y)[x] = uint8_t(p.at(x, y));
    return image;
}

inline plane to_plane(const rg_image& image, int channel_offset = 0, int bytes_per_pixel = 1) {
    plane p(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            p.at(x, y) = rg_image_row(&image, y)[x * bytes_per_pixel + channel_offset];
    return p;
}

// The normalising table's mean: table[sum >> shift].
inline int box_mean(int64_t sum, int divisor) {
    int shift = 0;
    while ((2 << shift) <= divisor) ++shift;
    const double v = double((sum >> shift) * (int64_t(1) << shift)) / divisor + 0.9;
    return int(std::fmin(std::fmax(v, 0.0), 255.0));
}

// rg_apply of one kind from one image into another.
inline int apply_images(const rg_image& src, rg_image& dst, int32_t kind, const rg_params& params,
                        const rg_rect* clip = nullptr, rg_progress_fn progress = nullptr,
                        void* progress_argument = nullptr) {
    rg_apply_args args{};
    args.source = src;
    args.destination = dst;
    args.params = params;
    args.kind = kind;
    args.clip = clip;
    args.progress = progress;
    args.progress_argument = progress_argument;
    return rg_apply(&args);
}

// Runs one kind over a grey plane through rg_apply; params.window etc. as given.
inline int apply(const plane& in, plane& out, int32_t kind, rg_params params, int split = 0) {
    image_ptr src = to_image(in);
    image_ptr dst = make_image(in.width, in.height, RG_FMT_GREY);
    rg_apply_args args{};
    args.source = *src;
    args.destination = *dst;
    args.params = params;
    args.kind = kind;
    args.split = split;
    const int result = rg_apply(&args);
    out = to_plane(*dst);
    return result;
}

inline rg_params with_window(int window) {
    rg_params p = rg_params_default();
    p.window = window;
    return p;
}

// A step-2 reference: computed at even rows and columns, then repeated to the right and below.
inline plane sparse(const plane& in, const std::function<int(int, int)>& at_even) {
    plane out(in.width, in.height);
    for (int y = 0; y < in.height; y += 2)
        for (int x = 0; x < in.width; x += 2) {
            const int v = at_even(x, y);
            for (int dy = 0; dy < 2 && y + dy < in.height; ++dy)
                for (int dx = 0; dx < 2 && x + dx < in.width; ++dx) out.at(x + dx, y + dy) = v;
        }
    return out;
}

inline plane dense(const plane& in, const std::function<int(int, int)>& at) {
    plane out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) out.at(x, y) = at(x, y);
    return out;
}

inline plane ref_blur(const plane& in, int w) {
    const int h = w / 2;
    return dense(in, [&](int x, int y) {
        int64_t s = 0;
        for (int j = -h; j <= h; ++j)
            for (int i = -h; i <= h; ++i) s += in.mirrored(x + i, y + j);
        return box_mean(s, w * w);
    });
}

}  // namespace test
