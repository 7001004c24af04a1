#include "engine/sample_finder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>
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
constexpr uint8_t kOpaque = 255;

// Where a pattern of w × h pixels may lie on an image with transparency: one bit for each top-left
// corner (left, top) whose w × h pixels are all fully opaque. A point of the search maps to the
// corner of the pattern centred on it and kept inside the image, as GetDefaultPatternRect places it.
class opaque_patches {
public:
    // False when the image has no alpha channel or no pixel below full opacity: the search then
    // takes every patch. Otherwise the map is built, and may hold no opaque patch at all.
    bool build(const rg_image& image, int w, int h) {
        const int bpp = rg_format_bpp(image.format) / 8;
        const int alpha = rg_format_channel_offset(image.format, RG_CH_ALPHA);
        if (rg_format_is_16bit(image.format) || alpha < 0 || alpha >= bpp || w < 1 || h < 1 ||
            w > image.width || h > image.height)
            return false;
        if (!has_transparency(image, bpp, alpha)) return false;
        width_ = image.width, height_ = image.height, w_ = w, h_ = h;
        corners_ = width_ - w + 1;
        bits_.assign((size_t(corners_) * size_t(height_ - h + 1) + 63) / 64, 0);
        // Per corner column: how many rows in a row, ending at the current one, hold w opaque
        // pixels from that column on.
        std::vector<int> rows_opaque(size_t(corners_), 0);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = rg_image_row(&image, y);
            if (!row) return false;
            int run = 0;  // opaque pixels in a row ending at x
            for (int x = 0; x < width_; ++x) {
                run = row[size_t(x) * bpp + size_t(alpha)] == kOpaque ? run + 1 : 0;
                if (x >= w - 1) {
                    int& count = rows_opaque[size_t(x - w + 1)];
                    count = run >= w ? count + 1 : 0;
                    if (count >= h) set(x - w + 1, y - h + 1);
                }
            }
        }
        return true;
    }
    bool any() const {
        for (uint64_t word : bits_)
            if (word) return true;
        return false;
    }
    // The centre of the first opaque pattern in row-major order of its corner; any() must hold.
    rg_point first_centre() const {
        size_t word = 0;
        while (!bits_[word]) ++word;
        const size_t bit = word * 64 + size_t(std::countr_zero(bits_[word]));
        return {int(bit % size_t(corners_)) + w_ / 2, int(bit / size_t(corners_)) + h_ / 2};
    }
    // The pattern centred on the search point (x, y) lies on opaque pixels only.
    bool opaque_at(int x, int y) const {
        const int left = std::clamp(x - w_ / 2, 0, width_ - w_), top = std::clamp(y - h_ / 2, 0, height_ - h_);
        const size_t bit = size_t(top) * size_t(corners_) + size_t(left);
        return (bits_[bit / 64] >> (bit % 64)) & 1;
    }

private:
    static bool has_transparency(const rg_image& image, int bpp, int alpha) {
        for (int y = 0; y < image.height; ++y) {
            const uint8_t* row = rg_image_row(&image, y);
            if (!row) return false;
            for (int x = 0; x < image.width; ++x)
                if (row[size_t(x) * bpp + size_t(alpha)] != kOpaque) return true;
        }
        return false;
    }
    void set(int left, int top) {
        const size_t bit = size_t(top) * size_t(corners_) + size_t(left);
        bits_[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    int width_ = 0, height_ = 0, w_ = 0, h_ = 0, corners_ = 0;
    std::vector<uint64_t> bits_;
};

// The value of a pixel of the noise estimate: the byte of grey pixels, the sum of the three
// colour bytes otherwise.
inline int estimate(const uint8_t* pixel, int bytes_per_pixel) {
    return bytes_per_pixel <= 2 ? pixel[0] : pixel[0] + pixel[1] + pixel[2];
}

// The first strict minimum below `minimum` among columns [from, to) of row y: its column, or -1.
// With `patches`, only points whose pattern lies on opaque pixels count.
int first_minimum(const uint8_t* row, int bytes_per_pixel, int from, int to, int* minimum,
                  const opaque_patches* patches = nullptr, int y = 0) {
    int found = -1;
    for (int x = from; x < to; ++x) {
        if (patches && !patches->opaque_at(x, y)) continue;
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
    const opaque_patches* patches;  // null: every point counts
    static uint64_t pack(int value, int x) { return uint64_t(uint32_t(value)) << 32 | uint32_t(x); }
};

void observe(void* argument, const uint8_t* row, int y, int x, int count) {
    auto* minima = static_cast<row_minima*>(argument);
    const int half = minima->border / 2;
    const int from = std::max(x, half), to = std::min(x + count, minima->width - half);
    if (from >= to) return;
    int minimum = kNoMinimum;
    const int found = first_minimum(row - size_t(x) * minima->bytes_per_pixel, minima->bytes_per_pixel, from, to, &minimum,
                                    minima->patches, y);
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

rg_point FindNoiseSamplePoint(const rg_image& image, int n) { return FindNoiseSamplePoint(image, n, n, n); }

// One pass of the noise-estimate kernel over the whole image, on every processor; each tile
// keeps the first minimum of each of its rows, and the rows are then read top to bottom, so the
// point is the first minimum in row-major order, as a row-by-row scan finds it.
rg_point FindNoiseSamplePoint(const rg_image& image, int n, int patch_width, int patch_height) {
    rg_point point{n / 2, n / 2};
    if (g_searching.exchange(true)) return point;
    struct end_search {
        ~end_search() { g_searching = false; }
    } end;
    g_search = search_state{n, kNoMinimum, point};
    const int bpp = rg_format_bpp(image.format) / 8;
    if (bpp >= 1 && bpp <= 4 && image.height > 0) {
        // On an image with transparency the pattern must not show what nobody sees; without any
        // opaque place for it, the search is the same as on an opaque image.
        opaque_patches patches;
        bool only_opaque = false;
        try {
            only_opaque = patches.build(image, patch_width, patch_height) && patches.any();
        } catch (const std::bad_alloc&) {
            // Without memory for the map the search goes on as on an opaque image.
        }
        row_minima minima{std::vector<std::atomic<uint64_t>>(size_t(image.height)), n, image.width, bpp,
                          only_opaque ? &patches : nullptr};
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
        // A pattern as wide or as high as the image leaves the search no point to try; on an
        // image with transparency it then takes the first opaque place in row-major order.
        if (only_opaque && minimum == kNoMinimum) point = patches.first_centre();
    }
    return point;
}

rg_rect GetDefaultPatternRect(const rg_image& image, int w, int h) {
    const int width = image.width, height = image.height;
    w = std::min(w, width);
    h = std::min(h, height);
    const rg_point centre = FindNoiseSamplePoint(image, std::min(w, h), w, h);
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
