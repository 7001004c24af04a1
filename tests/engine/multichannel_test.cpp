// The noise-reduction graph: the parameter record, the documented identities, every format and
// size the builder takes, and its tables at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/kernels.h"
#include "engine/multichannel.h"
#include "engine/worker_pool.h"
#include "tests/engine/plane.h"

namespace {

using test::plane;

test::image_ptr noisy_image(int width, int height, int32_t format, unsigned seed) {
    test::image_ptr image = test::make_image(width, height, format);
    std::mt19937 rng(seed);
    const size_t bytes = rg_image_stride(width, format) * height;
    for (size_t i = 0; i < bytes; ++i) image->pixels[i] = uint8_t(96 + int(rng() % 64));
    return image;
}

int denoise(const rg_image& source, rg_image& destination, const nr_params* params, int luma_chroma = 1,
            rg_progress_fn progress = nullptr, int threads = 0) {
    rg_apply_args args{};
    args.source = source;
    args.destination = destination;
    args.params = rg_params_default();
    args.params.edge_mode = RG_EDGE_CLAMP;
    args.params.luma_chroma = luma_chroma;
    args.params.user = params;
    args.kind = RG_KIND_MULTICHANNEL;
    args.progress = progress;
    args.threads = threads;
    return rg_apply(&args);
}

test::image_ptr run(const rg_image& source, const nr_params* params, int luma_chroma = 1) {
    test::image_ptr out = test::make_image(source.width, source.height, source.format);
    EXPECT_EQ(denoise(source, *out, params, luma_chroma), RG_OK);
    return out;
}

noise_profile strong_profile() {
    noise_profile p{};
    p.mean_level = 120;
    for (auto& triple : p.measures)
        for (double& m : triple) m = 20;
    return p;
}

TEST(EngineMultichannel, ParameterRecord) {
    nr_params p = nr_params_defaults();
    EXPECT_TRUE(rg_params_check(&p));
    EXPECT_EQ(p.levels, 3);
    EXPECT_EQ(p.blending, 100);
    EXPECT_EQ(p.speckle_size, 1);
    EXPECT_FALSE(rg_params_check(nullptr));
    for (auto bad : {nr_params{4, 50, 50, 0, nullptr, 0, 1}, nr_params{0, 50, 50, 0, nullptr, 0, 1},
                     nr_params{3, 101, 50, 0, nullptr, 0, 1}, nr_params{3, 50, -1, 0, nullptr, 0, 1},
                     nr_params{3, 50, 50, 5, nullptr, 0, 1}})
        EXPECT_FALSE(rg_params_check(&bad));
    const int bytes[] = {0, 1, 2, -1, -2};
    for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(rg_detail_byte(mode), bytes[mode]);
    EXPECT_EQ(rg_level_window(0), 7);
    EXPECT_EQ(rg_level_window(2), 27);
    EXPECT_EQ(rg_level_window(5), 33);
    EXPECT_EQ(rg_level_window(-1), 7);
}

// An absent record runs with the defaults, and a record without a profile with the default
// profile; a record out of its ranges is refused with RG_ERR_PARAMETER on every thread count, and
// the destination keeps every byte it had.
TEST(EngineMultichannel, DefaultsTakeOverOnlyForAnAbsentRecord) {
    test::image_ptr in = noisy_image(40, 30, RG_FMT_BGR, 1);
    const nr_params defaults = nr_params_defaults();
    test::image_ptr expected = run(*in, &defaults);
    EXPECT_EQ(test::count_differences(*run(*in, nullptr), *expected), 0);
    nr_params no_profile = defaults;
    no_profile.profile = nullptr;
    EXPECT_EQ(test::count_differences(*run(*in, &no_profile), *expected), 0);
    // The graph did change the image: the identity above is not vacuous.
    EXPECT_GT(test::count_differences(*run(*in, &defaults), *in), 0);

    const nr_params refused[] = {{4, 10, 10, 1, nullptr, 1, 5}, {0, 50, 50, 0, defaults.profile, 0, 1},
                                 {3, 101, 50, 0, nullptr, 0, 1}, {3, 50, -1, 0, nullptr, 0, 1},
                                 {3, 50, 50, 5, nullptr, 0, 1},  {3, -1, 50, 0, nullptr, 0, 1}};
    for (const nr_params& bad : refused) {
        for (int32_t format : {RG_FMT_BGR, RG_FMT_GREY, RG_FMT_GREY_ALPHA}) {
            for (int threads : {1, 4}) {
                SCOPED_TRACE(testing::Message() << "levels " << bad.levels << " strength " << bad.strength
                                                << " blending " << bad.blending << " detail " << bad.detail_mode
                                                << " format " << format << " threads " << threads);
                test::image_ptr source = noisy_image(64, 48, format, 3);
                test::image_ptr out = test::make_image(64, 48, format);
                const size_t bytes = rg_image_stride(64, format) * 48;
                std::memset(out->pixels, 0xA5, bytes);
                EXPECT_EQ(denoise(*source, *out, &bad, 1, nullptr, threads), RG_ERR_PARAMETER);
                EXPECT_TRUE(std::all_of(out->pixels, out->pixels + bytes, [](uint8_t b) { return b == 0xA5; }));
                EXPECT_EQ(rg_lut_references(), 0);
            }
        }
    }
}

// Blending 0 and strength 0 each leave the image as it was (without the detail term).
TEST(EngineMultichannel, IdentitiesHoldForEveryFormatAndSize) {
    const noise_profile profile = strong_profile();
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 61}, {64, 2}, {13, 7}, {33, 29}};
    const int32_t formats[] = {RG_FMT_GREY, RG_FMT_GREY_ALPHA, RG_FMT_ALPHA_GREY, RG_FMT_BGR, RG_FMT_RGB,
                               RG_FMT_BGRA, RG_FMT_ARGB};
    for (const auto& size : sizes) {
        for (int32_t format : formats) {
            for (int luma_chroma : {0, 1}) {
                SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " format " << format << " lc "
                                                << luma_chroma);
                test::image_ptr in = noisy_image(size[0], size[1], format, unsigned(size[0] + format));
                for (const nr_params& p : {nr_params{3, 60, 0, 0, &profile, 0, 1}, nr_params{2, 0, 100, 0, &profile, 0, 1},
                                           nr_params{1, 0, 70, 0, &profile, 0, 1}}) {
                    test::image_ptr out = test::make_image(size[0], size[1], format);
                    std::memcpy(out->pixels, in->pixels, rg_image_stride(size[0], format) * size[1]);
                    ASSERT_EQ(denoise(*in, *out, &p, luma_chroma), RG_OK);
                    const bool lossy = luma_chroma == 1 && !rg_format_is_grey(format);
                    if (!lossy) {
                        EXPECT_EQ(test::count_differences(*out, *in), 0);
                    }
                }
                // The full graph runs at every size.
                const nr_params full{3, 100, 100, 4, &profile, 1, 3};
                test::image_ptr out = test::make_image(size[0], size[1], format);
                EXPECT_EQ(denoise(*in, *out, &full, luma_chroma), RG_OK);
            }
        }
    }
}

// With blending 0 the result is the impulse stage's output.
TEST(EngineMultichannel, BlendingZeroGivesTheImpulseFilteredPlane) {
    const noise_profile profile = strong_profile();
    const plane in = test::random_plane(21, 17, 12);
    test::image_ptr image = test::to_image(in);
    const nr_params p{3, 50, 0, 0, &profile, 1, 3};
    const plane out = test::to_plane(*run(*image, &p));
    plane expected;
    rg_params snp = test::with_window(7);
    snp.impulse_mode = 2;
    ASSERT_EQ(test::apply(in, expected, RG_KIND_SALT_N_PEPPER, snp), RG_OK);
    EXPECT_EQ(out.v, expected.v);
}

// Grey alpha keeps its alpha samples; only grey samples change.
TEST(EngineMultichannel, AlphaIsLeftAlone) {
    const noise_profile profile = strong_profile();
    test::image_ptr in = noisy_image(30, 20, RG_FMT_GREY_ALPHA, 5);
    test::image_ptr out = test::make_image(30, 20, RG_FMT_GREY_ALPHA);
    std::memset(out->pixels, 42, rg_image_stride(30, RG_FMT_GREY_ALPHA) * 20);
    const nr_params p{3, 80, 100, 0, &profile, 0, 1};
    ASSERT_EQ(denoise(*in, *out, &p), RG_OK);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(rg_image_row(out.get(), y)[2 * x + 1], 42);
            changed += rg_image_row(out.get(), y)[2 * x] != rg_image_row(in.get(), y)[2 * x];
        }
    EXPECT_GT(changed, 0);
}

// A mean level of 0, or the empty-profile marker, builds finite tables like a mean level of 1.
TEST(EngineMultichannel, DarkOrEmptyMeanLevel) {
    test::image_ptr in = noisy_image(24, 24, RG_FMT_BGR, 9);
    noise_profile p = strong_profile();
    p.mean_level = 1;
    const nr_params one{3, 50, 100, 0, &p, 0, 1};
    test::image_ptr expected = run(*in, &one);
    for (int mean : {0, RG_PROFILE_EMPTY}) {
        noise_profile q = strong_profile();
        q.mean_level = mean;
        const nr_params r{3, 50, 100, 0, &q, 0, 1};
        EXPECT_EQ(test::count_differences(*run(*in, &r), *expected), 0) << mean;
    }
}

int cancel_third_row(void*, int row) { return row < 2; }

TEST(EngineMultichannel, CancelStopsTheRun) {
    test::image_ptr in = noisy_image(50, 40, RG_FMT_BGR, 2);
    test::image_ptr out = test::make_image(50, 40, RG_FMT_BGR);
    const nr_params p = nr_params_defaults();
    EXPECT_EQ(denoise(*in, *out, &p, 1, cancel_third_row), RG_ERR_ABORTED);
    EXPECT_EQ(rg_lut_references(), 0);
    // Rows after the third are untouched.
    for (int y = 3; y < 40; ++y)
        for (int i = 0; i < 150; ++i) ASSERT_EQ(rg_image_row(out.get(), y)[i], 0);
}

// The merge's last odd column of an even width saturates like every other column.
TEST(EngineMultichannel, LevelMergeSaturatesTheLastColumn) {
    const int width = 4, height = 2;
    int32_t change[height][width] = {{0, 0, 300, 300}, {0, 0, 300, 300}};
    uint8_t* rows[height] = {reinterpret_cast<uint8_t*>(change[0]), reinterpret_cast<uint8_t*>(change[1])};
    rg_node* root = rg_node_new(RG_KIND_NONE, width, height, rows, nullptr);
    root->output_bytes = 4;
    rg_params p = rg_params_default();
    ASSERT_TRUE(rg_node_append(root, RG_KIND_RECONSTRUCT_LEVELS, &p));
    uint8_t out[height][width];
    for (int y = 0; y < height; ++y) {
        rg_node_set_output_row(root, out[y]);
        ASSERT_EQ(rg_graph_pull_row(root), 1);
    }
    rg_node_free(root);
    // Even columns 128 + sum; odd column 1 interpolates (0 + 300) / 2; the last takes column 2.
    const uint8_t expected[width] = {128, 255, 255, 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(out[y][x], expected[x]) << x << "," << y;
}

TEST(EngineMultichannel, DetailModesChangeTheResult) {
    const noise_profile profile = strong_profile();
    test::image_ptr in = noisy_image(32, 32, RG_FMT_BGR, 3);
    const nr_params none{3, 50, 100, 0, &profile, 0, 1};
    test::image_ptr base = run(*in, &none);
    for (int mode = 1; mode <= 4; ++mode) {
        const nr_params p{3, 50, 100, mode, &profile, 0, 1};
        EXPECT_GT(test::count_differences(*run(*in, &p), *base), 0) << mode;
    }
}

}  // namespace

namespace {

// The graph over tiles on up to `threads` threads; the progress callback checks that rows come in
// order on this thread and counts them in *rows.
int denoise_threaded(const rg_image& source, rg_image& destination, const nr_params* params, int threads,
                     int* rows) {
    rg_apply_args args{};
    args.source = source;
    args.destination = destination;
    args.params = rg_params_default();
    args.params.luma_chroma = 1;
    args.params.user = params;
    args.kind = RG_KIND_MULTICHANNEL;
    args.threads = threads;
    args.progress = [](void* counter, int row) {
        EXPECT_EQ(row, *static_cast<int*>(counter));
        ++*static_cast<int*>(counter);
        return 1;
    };
    args.progress_argument = rows;
    return rg_apply(&args);
}

// Tiles on threads give the single-threaded bytes: every tile carries the margins its graph
// depends on, and starts on the image's own row and column parity.
TEST(EngineThreads, TilesGiveTheSameBytes) {
    const noise_profile profile = strong_profile();
    struct run_case { int width, height, threads; int32_t format; nr_params params; };
    const run_case cases[] = {
        {97, 700, 4, RG_FMT_BGR, {3, 60, 70, 3, &profile, 1, 3}},
        {64, 1001, 8, RG_FMT_BGRA, {3, 100, 100, 1, &profile, 0, 1}},
        {33, 517, 3, RG_FMT_GREY, {2, 50, 50, 4, &profile, 1, 21}},
        {40, 300, 16, RG_FMT_GREY_ALPHA, {1, 80, 100, 2, &profile, 0, 1}},
        {50, 90, 8, RG_FMT_BGR, {3, 50, 50, 0, &profile, 0, 1}},  // too short to split
        {1100, 420, 8, RG_FMT_BGRA, {3, 70, 90, 1, &profile, 1, 5}},  // tiles across the width too
        {1500, 200, 6, RG_FMT_GREY_ALPHA, {3, 40, 100, 3, &profile, 0, 1}},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " threads " << c.threads);
        test::image_ptr in = noisy_image(c.width, c.height, c.format, unsigned(c.height));
        // Both start as a copy of the source, as the filter's result does: alpha must survive.
        const size_t bytes = rg_image_stride(c.width, c.format) * c.height;
        test::image_ptr single = test::make_image(c.width, c.height, c.format);
        std::memcpy(single->pixels, in->pixels, bytes);
        ASSERT_EQ(denoise(*in, *single, &c.params), RG_OK);
        test::image_ptr striped = test::make_image(c.width, c.height, c.format);
        std::memcpy(striped->pixels, in->pixels, bytes);
        int rows = 0;
        ASSERT_EQ(denoise_threaded(*in, *striped, &c.params, c.threads, &rows), RG_OK);
        EXPECT_EQ(rows, c.height);
        EXPECT_EQ(test::count_differences(*striped, *single), 0);
    }
    EXPECT_EQ(rg_lut_references(), 0);
}

// What the thread hook makes fail: starts of workers from this index on, and the tile of this
// index, by throwing what the system would.
struct injected_faults {
    int failing_starts_from = 1 << 30;
    int failing_tile = -1;
    bool tile_throws_bad_alloc = true;
    int starts = 0;
};
injected_faults g_faults;

void inject(rg_thread_event event, int index) {
    if (event == RG_WORKER_STARTING) {
        if (index >= g_faults.failing_starts_from)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++g_faults.starts;
    } else if (index == g_faults.failing_tile) {
        if (g_faults.tile_throws_bad_alloc) throw std::bad_alloc();
        throw std::runtime_error("injected");
    }
}

struct thread_hook_scope {
    explicit thread_hook_scope(const injected_faults& faults) {
        g_faults = faults;
        rg_set_thread_hook(inject);
    }
    ~thread_hook_scope() { rg_set_thread_hook(nullptr); }
};

// Threads that cannot be started leave their tiles to the others, or to the caller's thread, with
// the same bytes and every row reported in order; a worker that fails by an exception ends the run
// with an error, and the process lives on.
TEST(EngineThreads, FailedStartsAndFailingWorkers) {
    const noise_profile profile = strong_profile();
    const nr_params params{3, 60, 70, 3, &profile, 1, 3};
    constexpr int kWidth = 400, kHeight = 640;
    test::image_ptr in = noisy_image(kWidth, kHeight, RG_FMT_BGR, 7);
    const size_t bytes = rg_image_stride(kWidth, RG_FMT_BGR) * kHeight;
    test::image_ptr single = test::make_image(kWidth, kHeight, RG_FMT_BGR);
    std::memcpy(single->pixels, in->pixels, bytes);
    ASSERT_EQ(denoise(*in, *single, &params), RG_OK);

    struct fault_case {
        const char* name;
        injected_faults faults;
        int result;
        int started;  // workers the run started; -1: as many as it has tiles for
    };
    const fault_case cases[] = {
        {"no thread starts", {0, -1, true}, RG_OK, 0},
        {"only the first starts", {1, -1, true}, RG_OK, 1},
        {"the fourth does not start", {3, -1, true}, RG_OK, 3},
        {"a worker runs out of memory", {1 << 30, 1, true}, RG_ERR_MEMORY, -1},
        {"a worker throws", {1 << 30, 0, false}, RG_ERR_CONFIGURATION, -1},
        {"the caller's thread runs out of memory", {0, 2, true}, RG_ERR_MEMORY, 0},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        test::image_ptr out = test::make_image(kWidth, kHeight, RG_FMT_BGR);
        std::memcpy(out->pixels, in->pixels, bytes);
        int rows = 0, result = -1;
        {
            const thread_hook_scope hook(c.faults);
            result = denoise_threaded(*in, *out, &params, 6, &rows);
            if (c.started >= 0) {
                EXPECT_EQ(g_faults.starts, c.started);
            }
        }
        EXPECT_EQ(result, c.result);
        if (c.result == RG_OK) {
            EXPECT_EQ(rows, kHeight);
            EXPECT_EQ(test::count_differences(*out, *single), 0);
        }
        EXPECT_EQ(rg_lut_references(), 0);
    }
}

// The threaded runs on a thread with a run pool share its threads: they start once, for the first
// run, and later runs (a run with a cancel among them) give the same bytes on them.
TEST(EngineThreads, RunsInARunPoolStartTheirThreadsOnce) {
    const noise_profile profile = strong_profile();
    const nr_params params{3, 60, 70, 3, &profile, 1, 3};
    constexpr int kWidth = 400, kHeight = 640, kThreads = 6;
    test::image_ptr in = noisy_image(kWidth, kHeight, RG_FMT_BGR, 9);
    const size_t bytes = rg_image_stride(kWidth, RG_FMT_BGR) * kHeight;
    test::image_ptr single = test::make_image(kWidth, kHeight, RG_FMT_BGR);
    std::memcpy(single->pixels, in->pixels, bytes);
    ASSERT_EQ(denoise(*in, *single, &params), RG_OK);

    const thread_hook_scope hook(injected_faults{});
    rg_run_pool pool;
    int started = -1;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        if (run == 1) {
            rg_apply_args args{};
            args.source = *in;
            args.params = rg_params_default();
            args.params.luma_chroma = 1;
            args.params.user = &params;
            args.kind = RG_KIND_MULTICHANNEL;
            args.threads = kThreads;
            test::image_ptr cancelled = test::make_image(kWidth, kHeight, RG_FMT_BGR);
            args.destination = *cancelled;
            args.progress = [](void*, int row) { return row < 10 ? 1 : 0; };
            EXPECT_EQ(rg_apply(&args), RG_ERR_ABORTED);
        }
        test::image_ptr out = test::make_image(kWidth, kHeight, RG_FMT_BGR);
        std::memcpy(out->pixels, in->pixels, bytes);
        int rows = 0;
        ASSERT_EQ(denoise_threaded(*in, *out, &params, kThreads, &rows), RG_OK);
        EXPECT_EQ(rows, kHeight);
        EXPECT_EQ(test::count_differences(*out, *single), 0);
        if (run == 0) started = g_faults.starts;
        EXPECT_EQ(g_faults.starts, started);
    }
    EXPECT_GT(started, 1);
    EXPECT_LE(started, kThreads);
    EXPECT_EQ(pool.pool().started(), started);
    EXPECT_EQ(rg_lut_references(), 0);
}

TEST(EngineThreads, CancelStopsEveryTile) {
    test::image_ptr in = noisy_image(80, 800, RG_FMT_BGR, 4);
    test::image_ptr out = test::make_image(80, 800, RG_FMT_BGR);
    const nr_params p = nr_params_defaults();
    rg_apply_args args{};
    args.source = *in;
    args.destination = *out;
    args.params = rg_params_default();
    args.params.user = &p;
    args.kind = RG_KIND_MULTICHANNEL;
    args.threads = 4;
    args.progress = [](void*, int row) { return row < 10 ? 1 : 0; };
    EXPECT_EQ(rg_apply(&args), RG_ERR_ABORTED);
    EXPECT_EQ(rg_lut_references(), 0);
}

}  // namespace

// Runs with different settings at once, on threads of their own and threaded inside: each keeps
// its own tables and gives the bytes it gives alone.
TEST(EngineThreads, OverlappingRunsKeepTheirOwnSettings) {
    test::image_ptr source = noisy_image(67, 45, RG_FMT_BGR, 11);
    const noise_profile profile = strong_profile();
    const nr_params settings[2] = {{3, 20, 100, RG_DETAIL_NONE, &profile, 0, 1},
                                   {2, 90, 40, RG_DETAIL_SHARPEN, &profile, 0, 1}};
    const size_t bytes = rg_image_stride(source->width, source->format) * source->height;
    std::vector<uint8_t> alone[2];
    for (int i = 0; i < 2; ++i) {
        test::image_ptr out = run(*source, &settings[i]);
        alone[i].assign(out->pixels, out->pixels + bytes);
    }
    ASSERT_NE(alone[0], alone[1]);
    std::atomic<int> differing{0}, failed{0};
    auto worker = [&](int which) {
        for (int round = 0; round < 12; ++round) {
            test::image_ptr out = test::make_image(source->width, source->height, source->format);
            rg_apply_args args{};
            args.source = *source;
            args.destination = *out;
            args.params = rg_params_default();
            args.params.edge_mode = RG_EDGE_CLAMP;
            args.params.luma_chroma = 1;
            args.params.user = &settings[which];
            args.kind = RG_KIND_MULTICHANNEL;
            args.threads = 3;
            if (rg_apply(&args) != RG_OK) ++failed;
            if (!std::equal(alone[which].begin(), alone[which].end(), out->pixels)) ++differing;
        }
    };
    std::thread first(worker, 0), second(worker, 1);
    first.join();
    second.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(differing.load(), 0);
}
