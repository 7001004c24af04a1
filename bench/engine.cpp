// The engine alone on a photograph-like image: a noisy photograph tiled (mirrored at every seam)
// to the requested size, denoised with the filter's default settings and a profile measured on
// the photograph's automatic pattern. Prints megapixels per second and the working memory beyond
// the input and the output; then the preview's engine run: an 800 x 600 view at 100 % of a
// 24-megapixel tiling, the view's rectangle alone, on every processor (the median of 5 runs).
// With rounds above 1 the one-thread and the threaded runs are each the median of that many.
//
//   engine [megapixels=12] [rounds=1] [photo.ppm]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/multichannel.h"
#include "engine/sample_finder.h"
#include "engine/worker_pool.h"
#include "testhost/netpbm.h"

namespace {

struct photo {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

bool read_ppm(const char* path, photo& out) {
    netpbm::image file;
    std::string error;
    if (!netpbm::read(path, file, error) || file.channels != 3) return false;
    out.width = file.width, out.height = file.height;
    out.bgr = std::move(file.samples);
    for (size_t i = 0; i < out.bgr.size(); i += 3) std::swap(out.bgr[i], out.bgr[i + 2]);
    return true;
}

// Peak resident memory so far, in bytes (Linux); 0 where unknown.
long long peak_resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

rg_image contiguous(int width, int height, std::vector<uint8_t>& storage) {
    storage.assign(rg_image_stride(width, RG_FMT_BGR) * height, 0);
    return rg_image{storage.data(), nullptr, width, height, RG_FMT_BGR, 0};
}

// The photograph tiled over an image of the given size, mirrored at every seam.
void tile_over(const photo& tile, rg_image& image) {
    for (int y = 0; y < image.height; ++y) {
        const int ty = (y / tile.height) % 2 ? tile.height - 1 - y % tile.height : y % tile.height;
        uint8_t* row = rg_image_row(&image, y);
        for (int x = 0; x < image.width; ++x) {
            const int tx = (x / tile.width) % 2 ? tile.width - 1 - x % tile.width : x % tile.width;
            std::memcpy(row + 3 * x, &tile.bgr[(size_t(ty) * tile.width + tx) * 3], 3);
        }
    }
}

int width_for(double megapixels) { return int(std::lround(std::sqrt(megapixels * 1e6 * 4.0 / 3.0))); }
int height_for(double megapixels) { return int(std::lround(megapixels * 1e6 / width_for(megapixels))); }

}  // namespace

int main(int argc, char** argv) {
    const double megapixels = argc > 1 ? std::atof(argv[1]) : 12.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const char* path = argc > 3 ? argv[3] : VELMORA_BENCH_PHOTO;
    photo tile;
    if (!read_ppm(path, tile)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::vector<uint8_t> tile_storage;
    rg_image tile_image = contiguous(tile.width, tile.height, tile_storage);
    for (int y = 0; y < tile.height; ++y)
        std::memcpy(rg_image_row(&tile_image, y), &tile.bgr[size_t(y) * tile.width * 3], size_t(tile.width) * 3);
    const rg_rect pattern = GetDefaultPatternRect(tile_image, 80, 80);
    const std::unique_ptr<noise_profile, decltype(&std::free)> owned(rg_profile_estimate(&tile_image, &pattern),
                                                                     &std::free);
    noise_profile* profile = owned.get();
    if (!profile) {
        std::fprintf(stderr, "cannot measure a profile\n");
        return 1;
    }

    const int width = width_for(megapixels), height = height_for(megapixels);
    std::vector<uint8_t> in_storage, out_storage;
    rg_image in = contiguous(width, height, in_storage);
    rg_image out = contiguous(width, height, out_storage);
    tile_over(tile, in);
    std::memset(out_storage.data(), 1, out_storage.size());  // resident before the baseline

    const nr_params params{3, 50, 50, RG_DETAIL_NONE, profile, 0, 3};
    rg_apply_args args{};
    args.source = in;
    args.destination = out;
    args.params = rg_params_default();
    args.params.edge_mode = RG_EDGE_CLAMP;
    args.params.luma_chroma = 1;
    args.params.source_format = RG_FMT_BGR;
    args.params.user = &params;
    args.kind = RG_KIND_MULTICHANNEL;
    int64_t engine_bytes = 0;
    args.memory = &engine_bytes;

    auto timed = [&](int threads, double* seconds) {
        args.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        const int result = rg_apply(&args);
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    };
    // The median of the rounds' times, or a failing run's result.
    auto median_of = [&](int threads, double* seconds) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            double t = 0;
            if (const int result = timed(threads, &t); result != RG_OK) return result;
            times.push_back(t);
        }
        std::sort(times.begin(), times.end());
        *seconds = times[times.size() / 2];
        return int(RG_OK);
    };
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const long long baseline = peak_resident();
    double single_seconds = 0, seconds = 0;
    int result = median_of(1, &single_seconds);
    const long long peak = peak_resident();
    const int64_t single_bytes = engine_bytes;
    if (result == RG_OK) result = median_of(threads, &seconds);
    const long long threaded_peak = peak_resident();
    // As in the filter, where one pool of threads serves all the run's stages: the threads are
    // running before the engine starts.
    double pooled_seconds = 0;
    if (result == RG_OK) {
        rg_run_pool pool;
        result = timed(threads, &pooled_seconds);  // starts the threads
        if (result == RG_OK) result = median_of(threads, &pooled_seconds);
    }
    if (result != RG_OK) {
        std::fprintf(stderr, "engine error %d\n", result);
        return 1;
    }
    const double mp = double(width) * height / 1e6;
    std::printf("engine multichannel  %d x %d (%.1f MP), one thread  %.3f s  %.2f MP/s\n", width, height, mp,
                single_seconds, mp / single_seconds);
    std::printf("engine multichannel  %d threads  %.3f s  %.2f MP/s\n", threads, seconds, mp / seconds);
    std::printf("engine multichannel  %d threads started before  %.3f s  %.2f MP/s\n", threads, pooled_seconds,
                mp / pooled_seconds);
    std::printf("working memory       one thread: engine %.1f MB, peak resident growth %.1f MB\n", single_bytes / 1e6,
                baseline && peak ? (peak - baseline) / 1e6 : 0.0);
    std::printf("working memory       %d threads: engine %.1f MB, peak resident growth %.1f MB"
                " (input and output %.1f MB each)\n",
                threads, engine_bytes / 1e6, baseline && threaded_peak ? (threaded_peak - baseline) / 1e6 : 0.0,
                in_storage.size() / 1e6);

    // The preview: the view's rectangle of a 24-megapixel image, centred.
    const int big_width = width_for(24), big_height = height_for(24);
    std::vector<uint8_t> big_storage, view_storage;
    rg_image big = contiguous(big_width, big_height, big_storage);
    tile_over(tile, big);
    rg_image view_out = contiguous(big_width, big_height, view_storage);
    const rg_rect view{(big_width - 800) / 2, (big_height - 600) / 2, (big_width - 800) / 2 + 800,
                       (big_height - 600) / 2 + 600};
    args.source = big;
    args.destination = view_out;
    args.clip = &view;
    std::vector<double> preview_ms;
    for (int run = 0; run < 5 && result == RG_OK; ++run) {
        double preview_seconds = 0;
        result = timed(threads, &preview_seconds);
        preview_ms.push_back(preview_seconds * 1000);
    }
    if (result != RG_OK) {
        std::fprintf(stderr, "engine error %d in the preview\n", result);
        return 1;
    }
    std::sort(preview_ms.begin(), preview_ms.end());
    std::printf("preview engine run  800 x 600 of %d x %d (24 MP), %d threads  %.1f ms\n", big_width, big_height,
                threads, preview_ms[preview_ms.size() / 2]);
    return 0;
}
