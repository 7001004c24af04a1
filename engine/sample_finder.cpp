#include "engine/sample_finder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/graph.h"

namespace {

// Module-wide state of one search.
std::atomic<bool> g_searching{false};
struct search_state {
    int border = 0;
    int minimum = 0;
    rg_point point{0, 0};
};
search_state g_search;

constexpr int kNoMinimum = 65536;

// The value of a pixel of the noise estimate: the byte of grey pixels, the sum of the three
// colour bytes otherwise.
inline int estimate(const uint8_t* pixel, int bytes_per_pixel) {
    return bytes_per_pixel <= 2 ? pixel[0] : pixel[0] + pixel[1] + pixel[2];
}

// The first strict minimum below `minimum` among columns [from, to) of a row: its column, or -1.
int first_minimum(const uint8_t* row, int bytes_per_pixel, int from, int to, int* minimum) {
    int found = -1;
    for (int x = from; x < to; ++x) {
        const int value = estimate(row + size_t(x) * bytes_per_pixel, bytes_per_pixel);
        if (value < *minimum) {
            *minimum = value;
            found = x;
        }
    }
    return found;
}

// The best (value, column) of each row, packed so that the smaller number is the earlier minimum;
// pieces of one row from different tiles meet here.
struct row_minima {
    std::vector<std::atomic<uint64_t>> best;
    int border, width, bytes_per_pixel;
    static uint64_t pack(int value, int x) { return uint64_t(uint32_t(value)) << 32 | uint32_t(x); }
};

void observe(void* argument, const uint8_t* row, int y, int x, int count) {
    auto* minima = static_cast<row_minima*>(argument);
    const int half = minima->border / 2;
    const int from = std::max(x, half), to = std::min(x + count, minima->width - half);
    if (from >= to) return;
    int minimum = kNoMinimum;
    const int found = first_minimum(row - size_t(x) * minima->bytes_per_pixel, minima->bytes_per_pixel, from, to, &minimum);
    if (found < 0) return;
    std::atomic<uint64_t>& best = minima->best[size_t(y)];
    const uint64_t candidate = row_minima::pack(minimum, found);
    for (uint64_t current = best.load(); candidate < current && !best.compare_exchange_weak(current, candidate);) {
    }
}

}  // namespace

int TrackNoiseMinimum(const rg_image& rows, int y) {
    if (y < 0 || y >= rows.height) return 0;
    const uint8_t* row = rg_image_row(&rows, y);
    if (!row) return 0;
    const int n = g_search.border;
    if (y < n / 2 || y >= rows.height - n / 2) return 1;
    const int bpp = rg_format_bpp(rows.format) / 8;
    if (bpp < 1 || bpp > 4) return 0;
    const int found = first_minimum(row, bpp, n / 2, rows.width - n / 2, &g_search.minimum);
    if (found >= 0) g_search.point = {found, y};
    return 1;
}

// One pass of the noise-estimate kernel over the whole image, on every processor; each tile
// keeps the first minimum of each of its rows, and the rows are then read top to bottom, so the
// point is the first minimum in row-major order, as a row-by-row scan finds it.
rg_point FindNoiseSamplePoint(const rg_image& image, int n) {
    rg_point point{n / 2, n / 2};
    if (g_searching.exchange(true)) return point;
    g_search = search_state{n, kNoMinimum, point};
    const int bpp = rg_format_bpp(image.format) / 8;
    if (bpp >= 1 && bpp <= 4 && image.height > 0) {
        row_minima minima{std::vector<std::atomic<uint64_t>>(size_t(image.height)), n, image.width, bpp};
        for (auto& best : minima.best) best = row_minima::pack(kNoMinimum, 0);
        rg_apply_args args{};
        args.destination = rg_image{nullptr, nullptr, image.width, image.height, image.format, 0};
        args.source = image;
        args.params = rg_params_default();
        args.params.window = 2 * (n / 2) + 1;
        args.params.edge_mode = RG_EDGE_CLAMP;
        args.params.source_format = image.format;
        args.kind = RG_KIND_NOISE_ESTIMATES;
        args.split = 1;
        args.threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
        args.observer = observe;
        args.observer_argument = &minima;
        rg_apply(&args);  // the search keeps whatever rows it saw
        int minimum = kNoMinimum;
        for (int y = n / 2; y < image.height - n / 2; ++y) {
            const uint64_t best = minima.best[size_t(y)].load();
            const int value = int(best >> 32);
            if (value < minimum) {
                minimum = value;
                point = {int(best & 0xFFFFFFFFu), y};
            }
        }
    }
    g_searching = false;
    return point;
}

rg_rect GetDefaultPatternRect(const rg_image& image, int w, int h) {
    const int width = image.width, height = image.height;
    w = std::min(w, width);
    h = std::min(h, height);
    const rg_point centre = FindNoiseSamplePoint(image, std::min(w, h));
    rg_rect r{centre.x - w / 2, centre.y - h / 2, 0, 0};
    r.right = r.left + w;
    r.bottom = r.top + h;
    auto shift = [&](int dx, int dy) {
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    };
    if (r.left < 0) shift(-r.left, 0);
    if (r.top < 0) shift(0, -r.top);
    if (r.right > width) shift(width - r.right, 0);
    if (r.bottom > height) shift(0, height - r.bottom);
    return r;
}
