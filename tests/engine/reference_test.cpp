// The engine against results computed apart from it: every byte and every profile measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/multichannel.h"
#include "engine/sample_finder.h"
#include "tests/engine/pnm.h"

namespace {

struct profile_ptr {
    noise_profile* p;
    ~profile_ptr() { std::free(p); }
};

struct reference_case {
    const char* input;
    int strength, blending, detail_mode, speckle;  // speckle 0: impulse removal off
    const char* result;
};

const reference_case kResults[] = {
    {"even.ppm", 50, 50, 0, 0, "even-result1.ppm"},
    {"even.ppm", 80, 100, 1, 0, "even-result2.ppm"},
    {"odd.ppm", 60, 70, 3, 3, "odd-result3.ppm"},
    {"grey.pgm", 50, 100, 0, 0, "grey-result4.pgm"},
    {"tiny.ppm", 100, 100, 0, 1, "tiny-result5.ppm"},
};

int denoise(const rg_image& source, rg_image& destination, const nr_params& params) {
    rg_apply_args args{};
    args.source = source;
    args.destination = destination;
    args.params = rg_params_default();
    args.params.edge_mode = RG_EDGE_CLAMP;  // as the filter passes it; graphs mirror regardless
    args.params.luma_chroma = 1;
    args.params.source_format = source.format;
    args.params.user = &params;
    args.kind = RG_KIND_MULTICHANNEL;
    return rg_apply(&args);
}

class ReferenceResult : public ::testing::TestWithParam<reference_case> {};

TEST_P(ReferenceResult, MatchesEveryByte) {
    const reference_case& c = GetParam();
    auto input = test::read_pnm(c.input);
    auto expected = test::read_pnm(c.result);
    ASSERT_TRUE(input && expected);
    const rg_rect pattern = GetDefaultPatternRect(*input, 80, 80);
    profile_ptr profile{rg_profile_estimate(input.get(), &pattern)};
    ASSERT_NE(profile.p, nullptr);
    const nr_params params{3, c.strength, c.blending, c.detail_mode, profile.p, c.speckle != 0, c.speckle};
    auto output = test::make_image(input->width, input->height, input->format);
    ASSERT_EQ(denoise(*input, *output, params), RG_OK);
    EXPECT_EQ(test::count_differences(*output, *expected), 0) << c.result;
}

INSTANTIATE_TEST_SUITE_P(Engine, ReferenceResult, ::testing::ValuesIn(kResults));

struct pattern_case {
    const char* input;
    rg_rect pattern;
    int mean_level;
    int plane;  // channel key
    double a[3], b[3];
};

const pattern_case kPatterns[] = {
    {"even.ppm", {31, 15, 111, 95}, 150, RG_CH_LUMA, {14, 6.3, 14}, {36, 16.8, 28.7}},
    {"even.ppm", {31, 15, 111, 95}, 150, RG_CH_CB, {12.6, 2.94, 5.88}, {30.8, 8.82, 11.76}},
    {"even.ppm", {31, 15, 111, 95}, 150, RG_CH_CR, {12.6, 4.9, 4.9}, {30.8, 8.82, 13.72}},
    {"odd.ppm", {1, 0, 81, 75}, 69, RG_CH_LUMA, {97, 50.4, 32.9}, {116, 39.2, 35}},
    {"odd.ppm", {1, 0, 81, 75}, 69, RG_CH_CB, {28, 7.84, 5.88}, {47.6, 8.82, 7.84}},
    {"odd.ppm", {1, 0, 81, 75}, 69, RG_CH_CR, {25.2, 5.88, 5.88}, {40.6, 7.84, 5.88}},
    {"grey.pgm", {15, 0, 95, 80}, 51, RG_CH_GREY, {19, 6.3, 7}, {114, 60.2, 41.3}},
    {"tiny.ppm", {0, 0, 5, 3}, 152, RG_CH_LUMA, {9, 0.7, 0}, {25, 2.1, 0}},
    {"tiny.ppm", {0, 0, 5, 3}, 152, RG_CH_CB, {19.6, 1.96, 0}, {29.4, 1.96, 0}},
    {"tiny.ppm", {0, 0, 5, 3}, 152, RG_CH_CR, {4.2, 0, 0}, {18.2, 1.96, 0}},
};

class ReferencePattern : public ::testing::TestWithParam<pattern_case> {};

TEST_P(ReferencePattern, FindsThePatternAndMeasuresIt) {
    const pattern_case& c = GetParam();
    auto input = test::read_pnm(c.input);
    ASSERT_TRUE(input);
    const rg_rect found = GetDefaultPatternRect(*input, 80, 80);
    EXPECT_EQ(found.left, c.pattern.left);
    EXPECT_EQ(found.top, c.pattern.top);
    EXPECT_EQ(found.right, c.pattern.right);
    EXPECT_EQ(found.bottom, c.pattern.bottom);
    profile_ptr profile{rg_profile_estimate(input.get(), &c.pattern)};
    ASSERT_NE(profile.p, nullptr);
    EXPECT_EQ(profile.p->mean_level, c.mean_level);
    int a = 0, b = 0;
    rg_profile_triples(c.plane, &a, &b);
    for (int level = 0; level < 3; ++level) {
        // The table prints at most two decimals.
        EXPECT_NEAR(profile.p->measures[a][level], c.a[level], 0.005) << "A, level " << level;
        EXPECT_NEAR(profile.p->measures[b][level], c.b[level], 0.005) << "B, level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, ReferencePattern, ::testing::ValuesIn(kPatterns));

}  // namespace
