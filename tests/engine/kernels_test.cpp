// Filter kernels against their definitions over whole planes, and their documented edge cases.
#include <gtest/gtest.h>

#include "engine/kernels.h"
#include "tests/engine/plane.h"

namespace {

using test::plane;

const int kSizes[][2] = {{1, 1}, {1, 7}, {8, 1}, {2, 61}, {64, 2}, {11, 9}, {6, 5}};

int line_sum(const plane& in, int x, int y, int reach, int step, int dy, int dx) {
    int s = 0;
    for (int k = -reach; k <= reach; k += step) s += in.mirrored(x + k * dx, y + k * dy);
    return s;
}

const int kSteps[4][2] = {{1, 0}, {1, 1}, {0, 1}, {1, -1}};  // (dy, dx) by direction

TEST(EngineKernels, BlurOfAConstantIsTheConstant) {
    for (int c = 0; c < 256; ++c) {
        plane out;
        ASSERT_EQ(test::apply(plane(5, 4, c), out, RG_KIND_BLUR, test::with_window(3)), RG_OK);
        EXPECT_EQ(out.v, plane(5, 4, c).v) << c;
    }
}

TEST(EngineKernels, MotionBlurBothFormsEveryDirection) {
    for (const auto& size : kSizes) {
        const plane in = test::random_plane(size[0], size[1], unsigned(size[0] * 7 + size[1]));
        for (int direction = 0; direction < 4; ++direction) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " direction " << direction);
            const int dy = kSteps[direction][0], dx = kSteps[direction][1];
            rg_params p = test::with_window(7);
            p.direction = direction;
            plane out;
            ASSERT_EQ(test::apply(in, out, RG_KIND_MOTION_BLUR, p), RG_OK);
            EXPECT_EQ(out.v, test::dense(in, [&](int x, int y) {
                          return test::box_mean(line_sum(in, x, y, 3, 1, dy, dx), 7);
                      }).v);
            p.window = 13;  // three taps each side, two apart
            ASSERT_EQ(test::apply(in, out, RG_KIND_MOTION_BLUR_SPARSE, p), RG_OK);
            EXPECT_EQ(out.v, test::sparse(in, [&](int x, int y) {
                          return test::box_mean(line_sum(in, x, y, 6, 2, dy, dx), 7);
                      }).v);
        }
    }
}

TEST(EngineKernels, MedianIsAStepTwoMean) {
    for (const auto& size : kSizes) {
        const plane in = test::random_plane(size[0], size[1], unsigned(size[0] + 3 * size[1]));
        plane out;
        ASSERT_EQ(test::apply(in, out, RG_KIND_MEDIAN, test::with_window(9)), RG_OK);
        EXPECT_EQ(out.v, test::sparse(in, [&](int x, int y) {
                      int s = 0;
                      for (int j = -4; j <= 4; j += 2)
                          for (int i = -4; i <= 4; i += 2) s += in.mirrored(x + i, y + j);
                      return test::box_mean(s, 25);
                  }).v) << size[0] << "x" << size[1];
    }
}

// Runs a two-input kind on planes (a, b) by hand: both planes ride in one colour source, as its
// blue and green samples, so that the graph has one root.
plane run_pair(const plane& a, const plane& b, int32_t kind, int window) {
    test::image_ptr src = test::make_image(a.width, a.height, RG_FMT_BGR);
    std::vector<uint8_t*> rows(size_t(a.height));
    for (int y = 0; y < a.height; ++y) {
        rows[y] = rg_image_row(src.get(), y);
        for (int x = 0; x < a.width; ++x) rows[y][3 * x] = uint8_t(a.at(x, y)), rows[y][3 * x + 1] = uint8_t(b.at(x, y));
    }
    rg_node* root = rg_node_new(RG_KIND_NONE, a.width, a.height, rows.data(), nullptr);
    root->output_bytes = 3;  // the source rows hold whole pixels
    rg_params p = test::with_window(window);
    p.source_format = RG_FMT_BGR;
    p.channel = RG_CH_BLUE;
    rg_node* first = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &p);
    p.channel = RG_CH_GREEN;
    rg_node* second = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &p);
    rg_node* pair[2] = {first, second};
    rg_node* node = rg_node_join(pair, kind, 2, &p);
    EXPECT_TRUE(node);
    const int bytes = node ? node->output_bytes : 1;
    std::vector<uint8_t> out(size_t(a.width) * a.height * bytes);
    for (int y = 0; y < a.height; ++y) {
        rg_node_set_output_row(root, out.data() + size_t(y) * a.width * bytes);
        EXPECT_EQ(rg_graph_pull_row(root), 1);
    }
    rg_node_free(root);
    plane result(a.width, a.height);
    for (size_t i = 0; i < result.v.size(); ++i) {
        int32_t v = out[i];
        if (bytes == 4) std::memcpy(&v, out.data() + 4 * i, 4);
        result.v[i] = v;
    }
    return result;
}

int window_sum(const plane& a, const plane& b, int x, int y, int reach, int step,
               int (*f)(int, int)) {
    int s = 0;
    for (int j = -reach; j <= reach; j += step)
        for (int i = -reach; i <= reach; i += step) s += f(a.mirrored(x + i, y + j), b.mirrored(x + i, y + j));
    return s;
}

int rms_of(int64_t s, int64_t n) { return s >= 2032 * n ? 127 : int(std::sqrt(double(8 * s / n))); }

TEST(EngineKernels, TwoInputKernelsMatchTheirDefinitions) {
    auto square = [](int u, int v) { return (u - v) * (u - v); };
    for (const auto& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const plane a = test::random_plane(size[0], size[1], 31, 60, 200);
        const plane b = test::random_plane(size[0], size[1], 32, 60, 200);
        EXPECT_EQ(run_pair(a, b, RG_KIND_RMS_DIFFERENCE, 7).v,
                  test::dense(a, [&](int x, int y) { return rms_of(window_sum(a, b, x, y, 3, 1, square), 49); }).v);
        // Window 13 takes three taps either side, two apart.
        EXPECT_EQ(run_pair(a, b, RG_KIND_RMS_DIFFERENCE_SPARSE, 13).v,
                  test::sparse(a, [&](int x, int y) { return rms_of(window_sum(a, b, x, y, 6, 2, square), 49); }).v);
        auto deviation = [&](int x, int y, int reach, int step, int64_t n) {
            int64_t s1 = 0, s2 = 0;
            for (int j = -reach; j <= reach; j += step)
                for (int i = -reach; i <= reach; i += step) {
                    const int d = a.mirrored(x + i, y + j) - b.mirrored(x + i, y + j);
                    s1 += d, s2 += d * d;
                }
            return int(std::sqrt(double(std::min<int64_t>((n * s2 - s1 * s1) / (n * n), 16255))));
        };
        EXPECT_EQ(run_pair(a, b, RG_KIND_STD_DEVIATION_PAIR, 5).v,
                  test::dense(a, [&](int x, int y) { return deviation(x, y, 2, 1, 25); }).v);
        EXPECT_EQ(run_pair(a, b, RG_KIND_STD_DEVIATION_PAIR_SPARSE, 9).v,
                  test::sparse(a, [&](int x, int y) { return deviation(x, y, 4, 2, 25); }).v);
        EXPECT_EQ(run_pair(a, b, RG_KIND_DIFFERENCE, 1).v,
                  test::dense(a, [&](int x, int y) { return a.at(x, y) - b.at(x, y); }).v);
        EXPECT_EQ(run_pair(a, b, RG_KIND_AVERAGE, 1).v,
                  test::dense(a, [&](int x, int y) { return (a.at(x, y) + b.at(x, y)) >> 1; }).v);
    }
    // Identical inputs differ by 0; 0 against 255 saturates at 127.
    const plane flat = test::random_plane(9, 8, 3);
    EXPECT_EQ(run_pair(flat, flat, RG_KIND_RMS_DIFFERENCE, 5).v, plane(9, 8, 0).v);
    EXPECT_EQ(run_pair(plane(9, 8, 0), plane(9, 8, 255), RG_KIND_RMS_DIFFERENCE, 5).v, plane(9, 8, 127).v);
    EXPECT_EQ(run_pair(plane(9, 8, 0), plane(9, 8, 255), RG_KIND_RMS_DIFFERENCE_SPARSE, 9).v, plane(9, 8, 127).v);
}

TEST(EngineKernels, Tables) {
    const rg_tables& t = rg_engine_tables();
    EXPECT_EQ(t.root[16255], 127);
    EXPECT_EQ(t.root[15], 3);
    EXPECT_EQ(t.square[0], 256 * 256);
    EXPECT_EQ(t.square[256 + 255], 255 * 255);
    EXPECT_EQ(t.impulse_square[17], 289);
}

TEST(EngineKernels, PointOperations) {
    // Absolute difference keeps the low 8 bits of |v| << shift.
    const int32_t inputs[] = {200, -200, 5, 0};
    const uint8_t shifted[] = {144, 144, 10, 0};
    uint8_t* rows[1] = {reinterpret_cast<uint8_t*>(const_cast<int32_t*>(inputs))};
    rg_node* root = rg_node_new(RG_KIND_NONE, 4, 1, rows, nullptr);
    root->output_bytes = 4;
    rg_params p = rg_params_default();
    p.shift = 1;
    rg_node* abs = rg_node_append(root, RG_KIND_ABS_SHIFT, &p);
    ASSERT_TRUE(abs);
    uint8_t out[8] = {};
    rg_node_set_output_row(root, out);
    ASSERT_EQ(rg_graph_pull_row(root), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], shifted[i]) << i;
    rg_node_free(root);
}

TEST(EngineKernels, SaltNPepperClampsIntoTheRingSpread) {
    // Window 5: the inner window is the centre alone and the ring holds 24 samples.
    plane in(9, 9, 100);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) in.at(x, y) = 100 + ((x + y) % 2) * 10;
    in.at(4, 4) = 250;
    rg_params p = test::with_window(5);
    p.impulse_mode = 2;
    plane out;
    ASSERT_EQ(test::apply(in, out, RG_KIND_SALT_N_PEPPER, p), RG_OK);
    auto reference = [&](int x, int y, int w, int g, double k) {
        int64_t a = 0, q = 0;
        for (int j = -w / 2; j <= w / 2; ++j)
            for (int i = -w / 2; i <= w / 2; ++i) {
                if (std::abs(i) <= g / 2 && std::abs(j) <= g / 2) continue;
                const int64_t v = in.mirrored(x + i, y + j);
                a += v, q += v * v;
            }
        const int64_t n = int64_t(w) * w - int64_t(g) * g;
        const int64_t t = int64_t(std::sqrt(double(n * q - a * a)) * k);
        const int64_t c = in.at(x, y) * n;
        return c < a - t ? int((a - t) / n) : c > a + t ? int((a + t) / n) : in.at(x, y);
    };
    EXPECT_EQ(out.v, test::dense(in, [&](int x, int y) { return reference(x, y, 5, 1, 1.689938); }).v);
    EXPECT_LT(out.at(4, 4), 120);  // the speckle is gone

    // The widest window: sums of squares of 625 samples pass 2^31 in N × Q.
    const plane bright = test::random_plane(30, 30, 4, 200, 255);
    in = bright;
    p.window = 25;
    ASSERT_EQ(test::apply(in, out, RG_KIND_SALT_N_PEPPER, p), RG_OK);
    EXPECT_EQ(out.v, test::dense(in, [&](int x, int y) { return reference(x, y, 25, 21, 1.689938); }).v);
}

TEST(EngineKernels, DeviationsOfAFlatImageAreZero) {
    plane out;
    ASSERT_EQ(test::apply(plane(7, 6, 77), out, RG_KIND_STD_DEVIATION, test::with_window(5)), RG_OK);
    EXPECT_EQ(out.v, plane(7, 6, 0).v);
    ASSERT_EQ(test::apply(plane(7, 6, 77), out, RG_KIND_NOISE_ESTIMATES, test::with_window(5)), RG_OK);
    EXPECT_EQ(out.v, plane(7, 6, 0).v);
}

TEST(EngineKernels, StdDeviationMatchesItsDefinition) {
    const plane in = test::random_plane(12, 10, 21);
    plane out;
    ASSERT_EQ(test::apply(in, out, RG_KIND_STD_DEVIATION, test::with_window(3)), RG_OK);
    EXPECT_EQ(out.v, test::dense(in, [&](int x, int y) {
                  int64_t s1 = 0, s2 = 0;
                  for (int j = -1; j <= 1; ++j)
                      for (int i = -1; i <= 1; ++i) {
                          const int v = in.mirrored(x + i, y + j);
                          s1 += v, s2 += v * v;
                      }
                  return int(std::sqrt(double((9 * s2 - s1 * s1) / 81)));
              }).v);
}

TEST(EngineKernels, InterpolarReproducesQuadraticSurfaces) {
    plane in(15, 15);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) in.at(x, y) = 40 + (x - 7) * (x - 7) + 2 * (y - 7) * (y - 7) / 2 + x;
    plane out;
    ASSERT_EQ(test::apply(in, out, RG_KIND_INTERPOLAR, test::with_window(5)), RG_OK);
    for (int y = 2; y < 13; ++y)
        for (int x = 2; x < 13; ++x) EXPECT_EQ(out.at(x, y), in.at(x, y)) << x << "," << y;
    ASSERT_EQ(test::apply(plane(6, 6, 90), out, RG_KIND_REMOVE_JPEG_ARTEFACTS, test::with_window(5)), RG_OK);
    EXPECT_EQ(out.v, plane(6, 6, 90).v);
}

}  // namespace
