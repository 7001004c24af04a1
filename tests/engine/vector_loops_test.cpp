// The row loops in both instruction sets: each against its definition, and whole filter runs of
// the two forms byte for byte. The AVX2 side runs wherever the processor has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "engine/kernels.h"
#include "engine/multichannel.h"
#include "tests/engine/pnm.h"

namespace {

std::vector<const rg_vector_loops*> paths() {
    std::vector<const rg_vector_loops*> found{rg_vector_loops_for(RG_VECTOR_SSE2)};
    if (const rg_vector_loops* avx2 = rg_vector_loops_for(RG_VECTOR_AVX2)) found.push_back(avx2);
    return found;
}

std::vector<uint8_t> random_bytes(size_t count, unsigned seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(d(rng));
    return bytes;
}

// Counts around the vector widths, and both steps.
const int kCounts[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
const int kSteps[] = {1, 2};

// The root table the RMS loop replaces: floor(sqrt(8 sum / n)) by whole-number division.
uint8_t rms_by_table(int64_t sum, int64_t n) {
    const rg_tables& t = rg_engine_tables();
    if (sum >= 2032 * n) return 127;
    return t.root[8 * sum / n];
}

TEST(EngineVectorLoops, SumsAgainstTheirDefinitions) {
    for (const rg_vector_loops* loops : paths()) {
        for (int count : kCounts) {
            for (int step : kSteps) {
                SCOPED_TRACE(testing::Message() << loops->name << " count " << count << " step " << step);
                // Rows that end at their last sample, so that the sanitizers see a read past it.
                const size_t samples = size_t(count - 1) * step + 1;
                const auto ea = random_bytes(samples, 1u + count), eb = random_bytes(samples, 2u + count);
                const auto la = random_bytes(samples, 3u + count), lb = random_bytes(samples, 4u + count);
                std::vector<int32_t> start(size_t(count) + 1);
                std::mt19937 rng(unsigned(count * step));
                for (int32_t& s : start) s = int32_t(rng() % 1000000);

                std::vector<int32_t> sums(start.begin(), start.end() - 1), expected = sums;
                loops->accumulate(sums.data(), ea.data(), la.data(), count, step);
                for (int i = 0; i < count; ++i) expected[i] += ea[size_t(i) * step] - la[size_t(i) * step];
                EXPECT_EQ(sums, expected) << "accumulate";

                // The next row's sums read the last row's one column over; the arrays are apart.
                std::vector<int32_t> next(static_cast<size_t>(count));
                loops->shift_accumulate(next.data(), start.data() + 1, ea.data(), la.data(), count, step);
                for (int i = 0; i < count; ++i)
                    expected[i] = start[i + 1] + ea[size_t(i) * step] - la[size_t(i) * step];
                EXPECT_EQ(next, expected) << "shift_accumulate";

                sums.assign(start.begin(), start.end() - 1);
                loops->accumulate_squares(sums.data(), ea.data(), eb.data(), la.data(), lb.data(), count, step);
                for (int i = 0; i < count; ++i) {
                    const size_t x = size_t(i) * step;
                    const int d1 = ea[x] - eb[x], d2 = la[x] - lb[x];
                    expected[i] = start[i] + d1 * d1 - d2 * d2;
                }
                EXPECT_EQ(sums, expected) << "accumulate_squares";

                // Window sums of every width up to past the row, over sums of either sign.
                for (int taps : {1, 2, 3, 7, 13, 27, 40}) {
                    std::vector<int32_t> columns(size_t(count + taps - 1));
                    for (size_t j = 0; j < columns.size(); ++j) columns[j] = int32_t(rng() % 200001) - 100000;
                    std::vector<int32_t> windows(size_t(count) + 1, -7);
                    loops->window_sums(windows.data(), columns.data(), count, taps);
                    for (int i = 0; i < count; ++i) {
                        int32_t want = 0;
                        for (int t = 0; t < taps; ++t) want += columns[size_t(i + t)];
                        ASSERT_EQ(windows[size_t(i)], want) << "window_sums taps " << taps << " at " << i;
                    }
                    EXPECT_EQ(windows[size_t(count)], -7) << "window_sums wrote past the row";

                    // The same along a row of bytes that ends at its last tap, so that the
                    // sanitizers see a read past it.
                    const auto row = random_bytes(size_t(count + taps - 2) * step + 1, 5u + count + taps);
                    std::fill(windows.begin(), windows.end(), -7);
                    loops->line_sums(windows.data(), row.data(), count, taps, step);
                    for (int i = 0; i < count; ++i) {
                        int32_t want = 0;
                        for (int t = 0; t < taps; ++t) want += row[size_t(i + t) * step];
                        ASSERT_EQ(windows[size_t(i)], want) << "line_sums taps " << taps << " at " << i;
                    }
                    EXPECT_EQ(windows[size_t(count)], -7) << "line_sums wrote past the row";
                }
            }
        }
    }
}

// Window sums on either side of every boundary where the root steps, for the windows the filter
// takes and the widest 32-bit one, and saturated sums up to 255² n; for the filter's windows
// every sum below saturation as well (the vectors take a single-precision root and correct it).
TEST(EngineVectorLoops, RmsValuesAreTheRootTable) {
    const int64_t kWindows[] = {1, 7 * 7, 13 * 13, 27 * 27, 4 * 4 + 1, 181 * 181};
    for (const rg_vector_loops* loops : paths()) {
        for (const int64_t n : kWindows) {
            SCOPED_TRACE(testing::Message() << loops->name << " n " << n);
            std::vector<int32_t> sums;
            if (n <= 27 * 27)
                for (int64_t s = 0; s <= 2032 * n; ++s) sums.push_back(int32_t(s));
            for (int64_t k = 0; k <= 128; ++k) {
                const int64_t at = (k * k * n + 7) / 8;  // the least sum whose root reaches k
                for (int64_t s = at - 2; s <= at + 2; ++s)
                    if (s >= 0) sums.push_back(int32_t(s));
            }
            sums.push_back(int32_t(2032 * n - 1));
            sums.push_back(int32_t(2032 * n));
            sums.push_back(int32_t(65025 * n));
            std::mt19937 rng{unsigned(n)};
            for (int i = 0; i < 500; ++i) sums.push_back(int32_t(rng() % uint32_t(65025 * n + 1)));
            for (int step : kSteps) {
                const int width = int(sums.size()) * step - (step - 1);  // odd: the last column has no pair
                std::vector<uint8_t> out(size_t(width) + 1, 0xEE);
                loops->rms_values(out.data(), sums.data(), int(sums.size()), step, width, int(n));
                for (size_t i = 0; i < sums.size(); ++i) {
                    const uint8_t want = rms_by_table(sums[i], n);
                    ASSERT_EQ(out[i * step], want) << "sum " << sums[i] << " step " << step;
                    if (step == 2 && int(i * 2 + 1) < width) {
                        ASSERT_EQ(out[i * 2 + 1], want) << "sum " << sums[i];
                    }
                }
                EXPECT_EQ(out[size_t(width)], 0xEE) << "wrote past the row";
            }
        }
    }
}

TEST(EngineVectorLoops, QuietestDirectionAndMix) {
    for (const rg_vector_loops* loops : paths()) {
        for (int count : kCounts) {
            for (int step : kSteps) {
                SCOPED_TRACE(testing::Message() << loops->name << " count " << count << " step " << step);
                const size_t samples = size_t(count) * step;
                // Few values, so that ties are common: a tie goes to the later direction.
                std::vector<uint8_t> r[4], d[4];
                const uint8_t* rp[4];
                const uint8_t* dp[4];
                for (int k = 0; k < 4; ++k) {
                    r[k] = random_bytes(samples, 10u + k + count, 0, 3);
                    d[k] = random_bytes(samples, 20u + k + count);
                    rp[k] = r[k].data(), dp[k] = d[k].data();
                }
                std::vector<uint8_t> least(static_cast<size_t>(count)), its_d(static_cast<size_t>(count));
                loops->quietest(least.data(), its_d.data(), rp, dp, count, step);
                for (int i = 0; i < count; ++i) {
                    const size_t x = size_t(i) * step;
                    int best = 0;
                    for (int k = 1; k < 4; ++k)
                        if (r[k][x] <= r[best][x]) best = k;
                    ASSERT_EQ(least[i], r[best][x]) << i;
                    ASSERT_EQ(its_d[i], d[best][x]) << i;
                }

                const auto x_row = random_bytes(samples, 30u + count);
                std::vector<int32_t> w(static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) w[i] = i % 33;
                const int width = int(samples) - (step == 2 && count % 2 ? 1 : 0);
                std::vector<uint8_t> out(samples + 1, 0xEE);
                loops->mix(out.data(), x_row.data(), its_d.data(), w.data(), count, step, width);
                for (int i = 0; i < count; ++i) {
                    const size_t x = size_t(i) * step;
                    const int dk = its_d[i];
                    const uint8_t want = uint8_t(((x_row[x] * w[i]) >> 5) - ((dk * w[i]) >> 5) + dk);
                    ASSERT_EQ(out[x], want) << i;
                    if (step == 2 && int(x + 1) < width) {
                        ASSERT_EQ(out[x + 1], want) << i;
                    }
                }
                EXPECT_EQ(out[size_t(width)], 0xEE) << "wrote past the row";
            }
        }
    }
}

// Whole noise reductions, threaded and not, in both forms: every byte the same.
TEST(EngineVectorLoops, BothFormsGiveTheSameFilterRun) {
    if (!rg_vector_loops_for(RG_VECTOR_AVX2)) GTEST_SKIP() << "this processor has no AVX2";
    struct run_case {
        int width, height, format, luma_chroma, levels, detail_mode, speckle;
    };
    const run_case kRuns[] = {
        {97, 61, RG_FMT_BGR, 1, 3, 0, 0},   {96, 64, RG_FMT_BGR, 0, 3, 1, 0}, {33, 129, RG_FMT_GREY, 1, 2, 3, 2},
        {301, 47, RG_FMT_BGRA, 1, 3, 4, 1}, {5, 3, RG_FMT_BGR, 1, 1, 0, 0},
    };
    noise_profile profile{};
    profile.mean_level = 120;
    for (auto& triple : profile.measures)
        for (double& m : triple) m = 12;
    for (const run_case& c : kRuns) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " threads "
                                            << threads);
            test::image_ptr source = test::make_image(c.width, c.height, c.format);
            std::mt19937 rng(unsigned(c.width * 31 + c.height));
            const size_t bytes = rg_image_stride(c.width, c.format) * c.height;
            for (size_t i = 0; i < bytes; ++i) source->pixels[i] = uint8_t(rng() % 256);
            const nr_params params{c.levels, 70, 80, c.detail_mode, &profile, c.speckle > 0, c.speckle};
            std::vector<uint8_t> results[2];
            for (int path : {RG_VECTOR_SSE2, RG_VECTOR_AVX2}) {
                test::image_ptr out = test::make_image(c.width, c.height, c.format);
                rg_apply_args args{};
                args.source = *source;
                args.destination = *out;
                args.params = rg_params_default();
                args.params.edge_mode = RG_EDGE_CLAMP;
                args.params.luma_chroma = c.luma_chroma;
                args.params.user = &params;
                args.kind = RG_KIND_MULTICHANNEL;
                args.threads = threads;
                args.vector_path = path;
                ASSERT_EQ(rg_apply(&args), RG_OK);
                results[path == RG_VECTOR_AVX2].assign(out->pixels, out->pixels + bytes);
            }
            EXPECT_TRUE(results[0] == results[1]);
        }
    }
}

TEST(EngineVectorLoops, AnUnknownPathIsRefused) {
    test::image_ptr source = test::make_image(4, 4, RG_FMT_GREY);
    test::image_ptr out = test::make_image(4, 4, RG_FMT_GREY);
    for (int32_t path : {-1, 3, 1000}) {
        rg_apply_args args{};
        args.source = *source;
        args.destination = *out;
        args.params = rg_params_default();
        args.kind = RG_KIND_BLUR;
        args.vector_path = path;
        EXPECT_EQ(rg_apply(&args), RG_ERR_PARAMETER) << path;
    }
}

}  // namespace

// The arithmetic form of a normalising table, where one is found, is the table at every index.
TEST(EngineVectorLoops, MeansAreTheNormalisingTable) {
    std::vector<int32_t> sums;
    for (const rg_vector_loops* loops : paths()) {
        for (int divisor = 1; divisor <= 3000; divisor += divisor < 800 ? 1 : 37) {
            rg_node* node = rg_node_new(RG_KIND_BLUR, 8, 8, nullptr, nullptr);
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(rg_lut_acquire(node, divisor), 1);
            if (node->lut_multiplier) {
                sums.clear();
                // Every index, with low bits the shift drops.
                for (int i = 0; i < 512; ++i)
                    sums.push_back(int32_t((i << node->lut_shift) + (i * 7) % (1 << node->lut_shift)));
                std::vector<uint8_t> out(sums.size());
                loops->means(out.data(), sums.data(), int(sums.size()), 1, int(sums.size()), node->lut_shift,
                             node->lut_multiplier, node->lut_addend);
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ(out[i], node->lut[i]) << loops->name << " divisor " << divisor << " index " << i;
            }
            rg_node_free(node);
        }
    }
}

// Every blending, both curves, every detail byte: the change is the curve tables' entry plus the
// fine-detail term, whatever the weight.
TEST(EngineVectorLoops, BandChangesFollowTheBlendingCurves) {
    const int count = 300;
    const auto x = random_bytes(size_t(count) * 2, 41), s = random_bytes(size_t(count) * 2, 42);
    const auto b = random_bytes(size_t(count) * 2, 43);
    std::vector<int32_t> w(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) w[size_t(i)] = (i * 11) % 33;
    for (const rg_vector_loops* loops : paths()) {
        for (int blending = 0; blending <= 100; ++blending) {
            for (bool chroma : {false, true}) {
                const double root = std::sqrt(blending / 100.0);
                for (int step : kSteps) {
                    for (int detail : {0, 1, 2, -1, -2}) {
                        const int width = count * step;
                        std::vector<uint8_t> out(size_t(width) * 4);
                        loops->band_changes(out.data(), x.data(), s.data(), b.data(), w.data(), count, step, width,
                                            blending, chroma ? root : -1.0, detail);
                        for (int i = 0; i < count; ++i) {
                            const size_t at = size_t(i) * step;
                            const int kept = ((s[at] * w[i]) >> 5) - ((b[at] * w[i]) >> 5);
                            const int j = b[at] + kept - x[at];
                            const int curve = chroma ? int32_t(double(16 * j) * root) : 16 * j * blending / 100;
                            const int32_t want = curve + 8 * (kept & ~1) * detail;
                            for (int k = 0; k < step; ++k) {
                                int32_t got;
                                std::memcpy(&got, &out[(at + k) * 4], 4);
                                ASSERT_EQ(got, want) << loops->name << " blending " << blending << " chroma " << chroma
                                                     << " at " << i;
                            }
                        }
                    }
                }
            }
        }
    }
    // Every difference j = b − x the linear curve can meet (-255..255), with nothing kept (w 0).
    constexpr int kDifferences = 511;
    std::vector<uint8_t> xs(kDifferences), bs(kDifferences), zero(kDifferences, 0);
    for (int i = 0; i < kDifferences; ++i) {
        xs[size_t(i)] = uint8_t(i < 256 ? 255 - i : 0);
        bs[size_t(i)] = uint8_t(i < 256 ? 0 : i - 255);
    }
    const std::vector<int32_t> no_weight(kDifferences, 0);
    for (const rg_vector_loops* loops : paths()) {
        for (int blending = 0; blending <= 100; ++blending) {
            std::vector<uint8_t> out(size_t(kDifferences) * 4);
            loops->band_changes(out.data(), xs.data(), zero.data(), bs.data(), no_weight.data(), kDifferences, 1,
                                kDifferences, blending, -1.0, 0);
            for (int i = 0; i < kDifferences; ++i) {
                const int j = i - 255;
                int32_t got;
                std::memcpy(&got, &out[size_t(i) * 4], 4);
                ASSERT_EQ(got, 16 * j * blending / 100) << loops->name << " blending " << blending << " j " << j;
            }
        }
    }
}

// Every layout the colour loops take, and one they leave to the kernel, against the transform's
// formulas; a fourth byte the join has no plane for keeps what it held.
TEST(EngineVectorLoops, ColourPlanesBothWays) {
    struct layout_case {
        int bytes, red, green, blue, alpha;
        bool taken;
    };
    const layout_case kLayouts[] = {
        {3, 2, 1, 0, -1, true}, {3, 0, 1, 2, -1, true}, {4, 2, 1, 0, 3, true},
        {4, 0, 1, 2, 3, true},  {4, 3, 2, 1, 0, false},
    };
    const int count = 77;
    for (const rg_vector_loops* loops : paths()) {
        for (const layout_case& l : kLayouts) {
            SCOPED_TRACE(testing::Message() << loops->name << " layout " << l.bytes << l.red << l.green << l.blue);
            const auto pixels = random_bytes(size_t(count) * l.bytes, unsigned(l.bytes * 10 + l.red));
            for (int plane = 0; plane < 3; ++plane) {
                std::vector<uint8_t> out(static_cast<size_t>(count), 0xEE);
                ASSERT_EQ(loops->derive_plane(out.data(), pixels.data(), count, l.bytes, l.red, l.green, l.blue, plane),
                          l.taken);
                if (!l.taken) continue;
                for (int i = 0; i < count; ++i) {
                    const uint8_t* p = &pixels[size_t(i) * l.bytes];
                    const int r = p[l.red], g = p[l.green], b = p[l.blue];
                    const int want = plane == 0   ? (77 * r + 150 * g + 29 * b + 128) >> 8
                                     : plane == 1 ? std::min(((128 * b - 43 * r - 85 * g + 128) >> 8) + 128, 255)
                                                  : std::min(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128, 255);
                    ASSERT_EQ(out[size_t(i)], want) << "plane " << plane << " at " << i;
                }
            }
            const auto y = random_bytes(count, 51), cb = random_bytes(count, 52), cr = random_bytes(count, 53);
            const auto alpha = random_bytes(count, 54);
            for (bool with_alpha : {false, true}) {
                std::vector<uint8_t> joined = pixels;
                ASSERT_EQ(loops->join_planes(joined.data(), y.data(), cb.data(), cr.data(),
                                             with_alpha ? alpha.data() : nullptr, count, l.bytes, l.red, l.green,
                                             l.blue, l.alpha),
                          l.taken);
                if (!l.taken) {
                    EXPECT_EQ(joined, pixels) << "a layout not taken is left alone";
                    continue;
                }
                for (int i = 0; i < count; ++i) {
                    const uint8_t* p = &joined[size_t(i) * l.bytes];
                    const int yy = y[size_t(i)], u = cb[size_t(i)], v = cr[size_t(i)];
                    EXPECT_EQ(p[l.red], std::clamp(((128 * yy + 179 * v + 64) >> 7) - 179, 0, 255)) << i;
                    EXPECT_EQ(p[l.green], std::clamp(((128 * yy - 44 * u - 92 * v + 64) >> 7) + 136, 0, 255)) << i;
                    EXPECT_EQ(p[l.blue], std::clamp(((128 * yy + 227 * u + 64) >> 7) - 227, 0, 255)) << i;
                    if (l.alpha >= 0) {
                        EXPECT_EQ(p[l.alpha], with_alpha ? alpha[size_t(i)] : pixels[size_t(i) * l.bytes + l.alpha]);
                    }
                }
            }
        }
    }
}

TEST(EngineVectorLoops, PointLoops) {
    for (const rg_vector_loops* loops : paths()) {
        for (int count : kCounts) {
            SCOPED_TRACE(testing::Message() << loops->name << " count " << count);
            const auto a = random_bytes(size_t(count), 61u + count), b = random_bytes(size_t(count), 62u + count);
            std::vector<uint8_t> wide(size_t(count) * 4 + 1, 0xEE);
            loops->differences(wide.data(), a.data(), b.data(), count);
            for (int i = 0; i < count; ++i) {
                int32_t v;
                std::memcpy(&v, &wide[size_t(i) * 4], 4);
                ASSERT_EQ(v, a[size_t(i)] - b[size_t(i)]) << i;
            }
            EXPECT_EQ(wide[size_t(count) * 4], 0xEE);
            // Magnitudes of any 32-bit sample, the most negative included, keep their low byte.
            std::mt19937 rng{unsigned(count)};
            for (int i = 0; i < count; ++i) {
                const int32_t v = i == 0 ? INT32_MIN : int32_t(rng());
                std::memcpy(&wide[size_t(i) * 4], &v, 4);
            }
            for (unsigned shift : {0u, 1u, 3u, 31u}) {
                std::vector<uint8_t> out(static_cast<size_t>(count));
                loops->magnitudes(out.data(), wide.data(), count, shift);
                for (int i = 0; i < count; ++i) {
                    int32_t v;
                    std::memcpy(&v, &wide[size_t(i) * 4], 4);
                    const uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
                    ASSERT_EQ(out[size_t(i)], uint8_t(m << shift)) << i << " shift " << shift;
                }
            }
            for (int bytes = 1; bytes <= 4; ++bytes) {
                const auto pixels = random_bytes(size_t(count) * bytes, 63u + count);
                std::vector<uint8_t> out(size_t(count) + 1, 0xEE);
                loops->extract(out.data(), pixels.data() + bytes - 1, count, bytes);
                for (int i = 0; i < count; ++i) ASSERT_EQ(out[size_t(i)], pixels[size_t(i) * bytes + bytes - 1]) << i;
                EXPECT_EQ(out[size_t(count)], 0xEE);
            }
            const auto c = random_bytes(size_t(count), 64u + count);
            const uint8_t* planes[3] = {a.data(), b.data(), c.data()};
            std::vector<uint8_t> pixels(size_t(count) * 3 + 1, 0xEE);
            loops->interleave3(pixels.data(), planes, count);
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < 3; ++k) ASSERT_EQ(pixels[size_t(i) * 3 + k], planes[k][i]) << i;
            EXPECT_EQ(pixels[size_t(count) * 3], 0xEE);

            // Level-0 changes of either sign, small and up to 2^29, with and without the merged levels.
            std::vector<uint8_t> level0(size_t(count) * 4);
            for (int i = 0; i < count; ++i) {
                const int32_t v = i % 3 == 0 ? int32_t(rng() % 16321) - 8160 : int32_t(rng() % (1u << 30)) - (1 << 29);
                std::memcpy(&level0[size_t(i) * 4], &v, 4);
            }
            for (bool merged : {false, true}) {
                std::vector<uint8_t> out(size_t(count) + 1, 0xEE);
                loops->reconstruct(out.data(), a.data(), level0.data(), merged ? b.data() : nullptr, count);
                for (int i = 0; i < count; ++i) {
                    int32_t v;
                    std::memcpy(&v, &level0[size_t(i) * 4], 4);
                    const int64_t change = merged ? (int64_t(v) + b[size_t(i)] - 128) >> 4 : int64_t(v) >> 4;
                    ASSERT_EQ(out[size_t(i)], std::clamp<int64_t>(a[size_t(i)] + change, 0, 255)) << i;
                }
                EXPECT_EQ(out[size_t(count)], 0xEE);
            }
        }
    }
}

// The level merge against its 64-bit definition; changes that 32 bits cannot sum are refused
// with out and kept untouched.
TEST(EngineVectorLoops, LevelMergeOrRefusal) {
    const int32_t kInside = (1 << 28) - 1;
    struct merge_case {
        int n;
        int32_t largest;  // changes lie within ±largest
        bool taken;
    };
    const merge_case kCases[] = {{1, 9000, true},   {2, 9000, true},    {3, 300, true},   {4, kInside, true},
                                 {2, 1 << 28, false}, {1, INT32_MAX, false}, {5, 10, false}};
    for (const rg_vector_loops* loops : paths()) {
        for (const merge_case& c : kCases) {
            for (int count : {1, 2, 3, 4, 17, 64, 65}) {
                for (bool odd : {false, true}) {
                    SCOPED_TRACE(testing::Message() << loops->name << " n " << c.n << " largest " << c.largest
                                                    << " count " << count << " odd " << odd);
                    std::mt19937 rng{unsigned(count * 7 + c.n)};
                    std::vector<std::vector<uint8_t>> rows(size_t(c.n), std::vector<uint8_t>(size_t(count) * 4));
                    std::vector<const uint8_t*> changes;
                    for (auto& row : rows) {
                        for (int i = 0; i < count; ++i) {
                            // The extremes at the first column, anything within them elsewhere.
                            const int64_t span = 2 * int64_t(c.largest) + 1;
                            const int32_t v = i == 0 ? c.largest : int32_t(int64_t(rng() % uint64_t(span)) - c.largest);
                            std::memcpy(&row[size_t(i) * 4], &v, 4);
                        }
                        changes.push_back(row.data());
                    }
                    const auto kept_before = random_bytes(size_t(count), unsigned(count));
                    std::vector<uint8_t> kept = kept_before, out(size_t(count), 0xEE);
                    std::vector<int32_t> sums(static_cast<size_t>(count));
                    ASSERT_EQ(loops->level_merge(out.data(), kept.data(), changes.data(), c.n, count, odd, sums.data()),
                              c.taken);
                    if (!c.taken) {
                        EXPECT_EQ(kept, kept_before);
                        EXPECT_EQ(out, std::vector<uint8_t>(size_t(count), 0xEE));
                        continue;
                    }
                    std::vector<int64_t> sum(static_cast<size_t>(count), 0);
                    for (const auto& row : rows)
                        for (int i = 0; i < count; ++i) {
                            int32_t v;
                            std::memcpy(&v, &row[size_t(i) * 4], 4);
                            sum[size_t(i)] += v;
                        }
                    for (int x = 0; x < count; ++x) {
                        const int64_t v = (x & 1) == 0 || x == count - 1
                                              ? std::clamp<int64_t>(128 + sum[size_t(x & 1 ? x - 1 : x)], 0, 255)
                                              : std::clamp<int64_t>(((sum[size_t(x - 1)] + sum[size_t(x + 1)]) >> 1) + 128, 0, 255);
                        ASSERT_EQ(out[size_t(x)], odd ? uint8_t((v + kept_before[size_t(x)]) >> 1) : uint8_t(v)) << x;
                        ASSERT_EQ(kept[size_t(x)], uint8_t(v)) << x;
                    }
                }
            }
        }
    }
}
