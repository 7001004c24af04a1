#include "engine/sample_finder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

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

struct progress_context {
    const rg_image* rows;
};

int on_row(void* argument, int row) {
    const auto* context = static_cast<const progress_context*>(argument);
    return TrackNoiseMinimum(*context->rows, row) ? 1 : 0;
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
    for (int x = n / 2; x < rows.width - n / 2; ++x) {
        const uint8_t* p = row + x * bpp;
        const int value = bpp <= 2 ? p[0] : p[0] + p[1] + p[2];
        if (value < g_search.minimum) {
            g_search.minimum = value;
            g_search.point = {x, y};
        }
    }
    return 1;
}

rg_point FindNoiseSamplePoint(const rg_image& image, int n) {
    rg_point point{n / 2, n / 2};
    if (g_searching.exchange(true)) return point;
    g_search = search_state{n, kNoMinimum, point};

    // Every destination row is one scratch line, scanned as soon as it is written.
    const size_t stride = rg_image_stride(image.width, image.format);
    const int height = std::max(image.height, 0);
    auto* line = static_cast<uint8_t*>(std::calloc(stride + 4, 1));
    auto** rows = static_cast<uint8_t**>(std::malloc(size_t(std::max(height, 1)) * sizeof(uint8_t*)));
    if (line && rows) {
        for (int y = 0; y < height; ++y) rows[y] = line;
        rg_image destination{nullptr, rows, image.width, image.height, image.format, 0};
        progress_context context{&destination};
        rg_apply_args args{};
        args.destination = destination;
        args.source = image;
        args.params = rg_params_default();
        args.params.window = 2 * (n / 2) + 1;
        args.params.edge_mode = RG_EDGE_CLAMP;
        args.params.source_format = image.format;
        args.kind = RG_KIND_NOISE_ESTIMATES;
        args.split = 1;
        args.progress = on_row;
        args.progress_argument = &context;
        rg_apply(&args);  // the search keeps whatever it saw
        point = g_search.point;
    }
    std::free(line);
    std::free(rows);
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
