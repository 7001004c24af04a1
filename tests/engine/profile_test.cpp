// The noise profile, its estimator and the automatic sample finder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/multichannel.h"
#include "engine/sample_finder.h"
#include "tests/engine/plane.h"

namespace {

using test::plane;

struct profile_ptr {
    noise_profile* p;
    ~profile_ptr() { std::free(p); }
};

TEST(EngineProfile, DefaultProfile) {
    noise_profile p;
    std::memset(&p, 0xAB, sizeof p);
    rg_profile_default(&p);
    EXPECT_EQ(p.mean_level, 128);
    EXPECT_EQ(p.measures[RG_PROFILE_RED_A][1], 0.7);
    EXPECT_EQ(p.measures[RG_PROFILE_RED_B][1], 0.7 * 1.5);  // 1.0499999999999998
    EXPECT_EQ(p.measures[RG_PROFILE_BLUE_A][1], 1.2);
    EXPECT_EQ(p.measures[RG_PROFILE_CR_A][0], 3.5);
    EXPECT_EQ(p.measures[RG_PROFILE_LUMA_B][2], 0.3 * 1.5);
}

TEST(EngineProfile, ConstantPatchMeasuresZero) {
    for (int32_t format : {RG_FMT_GREY, RG_FMT_GREY_ALPHA, RG_FMT_BGR, RG_FMT_BGRA}) {
        test::image_ptr image = test::make_image(30, 20, format);
        std::memset(image->pixels, 77, rg_image_stride(30, format) * 20);
        const rg_rect r{2, 3, 28, 19};
        profile_ptr profile{rg_profile_estimate(image.get(), &r)};
        ASSERT_NE(profile.p, nullptr) << format;
        EXPECT_EQ(profile.p->mean_level, 77) << format;
        for (const auto& triple : profile.p->measures)
            for (double m : triple) EXPECT_EQ(m, 0.0);
    }
}

TEST(EngineProfile, RefusedInputsGiveNull) {
    test::image_ptr grey = test::make_image(20, 20, RG_FMT_GREY);
    const rg_rect whole{0, 0, 20, 20};
    test::image_ptr wide = test::make_image(20, 20, RG_FMT_BGR16);
    test::image_ptr palette = test::make_image(20, 20, RG_FMT_INDEX8);
    EXPECT_EQ(rg_profile_estimate(wide.get(), &whole), nullptr);
    EXPECT_EQ(rg_profile_estimate(palette.get(), &whole), nullptr);
    for (const rg_rect r : {rg_rect{5, 5, 5, 9}, rg_rect{-1, 0, 10, 10}, rg_rect{10, 10, 21, 15}, rg_rect{8, 8, 4, 4}})
        EXPECT_EQ(rg_profile_estimate(grey.get(), &r), nullptr);
    rg_image no_storage{nullptr, nullptr, 20, 20, RG_FMT_GREY, 0};
    EXPECT_EQ(rg_profile_estimate(&no_storage, &whole), nullptr);
    EXPECT_EQ(rg_profile_estimate(nullptr, &whole), nullptr);
}

// Chroma measures are 1.4 times their amplitude and coarse levels 0.7 times theirs, so each one
// divides back to a whole sample value.
TEST(EngineProfile, MeasureFactors) {
    const plane noise = test::random_plane(60, 50, 17, 80, 180);
    test::image_ptr image = test::make_image(60, 50, RG_FMT_BGR);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c) rg_image_row(image.get(), y)[3 * x + c] = uint8_t(noise.at((x + 7 * c) % 60, y));
    const rg_rect r{0, 0, 60, 50};
    profile_ptr profile{rg_profile_estimate(image.get(), &r)};
    ASSERT_NE(profile.p, nullptr);
    for (int triple = 0; triple < RG_PROFILE_TRIPLES; ++triple)
        for (int level = 0; level < 3; ++level) {
            const bool chroma = triple == RG_PROFILE_CB_A || triple == RG_PROFILE_CR_A || triple == RG_PROFILE_CB_B ||
                                triple == RG_PROFILE_CR_B;
            const double factor = (level > 0 ? 0.7 : 1.0) * (chroma ? 1.4 : 1.0);
            const double amplitude = profile.p->measures[triple][level] / factor;
            EXPECT_NEAR(amplitude, std::round(amplitude), 1e-9) << triple << " " << level;
        }
    EXPECT_GT(profile.p->measures[RG_PROFILE_LUMA_A][0], 0.0);
}

TEST(EngineProfile, TinyPatchesStillMeasure) {
    const plane noise = test::random_plane(6, 5, 3);
    test::image_ptr image = test::to_image(noise);
    for (const rg_rect r : {rg_rect{0, 0, 6, 5}, rg_rect{0, 0, 6, 1}, rg_rect{2, 0, 3, 5}, rg_rect{1, 1, 2, 2}}) {
        profile_ptr profile{rg_profile_estimate(image.get(), &r)};
        ASSERT_NE(profile.p, nullptr);
        for (const auto& triple : profile.p->measures)
            for (double m : triple) EXPECT_TRUE(std::isfinite(m));
    }
}

TEST(EngineProfile, CentreMaxAndMean) {
    plane p(8, 4, 1);
    p.at(2, 1) = 9;  // inside the centre block (columns 2..5, rows 1..2)
    p.at(0, 0) = 200;
    test::image_ptr image = test::to_image(p);
    EXPECT_EQ(rg_image_centre_max(image.get()), 9);
    EXPECT_NEAR(rg_image_mean(image.get()), (8 * 4 - 2 + 9 + 200) / 32.0, 1e-12);
    // A patch one pixel high has an empty centre block.
    test::image_ptr line = test::to_image(plane(8, 1, 50));
    EXPECT_EQ(rg_image_centre_max(line.get()), 0);
}

TEST(EngineSampleFinder, SmallImagesGiveTheWholeImage) {
    test::image_ptr image = test::to_image(test::random_plane(50, 30, 1));
    const rg_rect r = GetDefaultPatternRect(*image, 80, 80);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);
}

TEST(EngineSampleFinder, NarrowImagesShiftThePatternInside) {
    test::image_ptr image = test::to_image(test::random_plane(20, 200, 2));
    const rg_rect r = GetDefaultPatternRect(*image, 80, 80);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 80);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 200);
    EXPECT_EQ(r.left, 0);
}

TEST(EngineSampleFinder, FlatImageGivesTheFirstPosition) {
    test::image_ptr image = test::to_image(plane(120, 100, 60));
    const rg_point p = FindNoiseSamplePoint(*image, 80);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 40);
}

// A quiet square in a noisy image: each search finds its own.
TEST(EngineSampleFinder, FindsTheQuietestSpot) {
    for (int corner : {0, 1}) {
        plane p = test::random_plane(160, 140, unsigned(9 + corner), 40, 220);
        const int cx = corner ? 110 : 50, cy = corner ? 95 : 45;
        for (int y = cy - 20; y <= cy + 20; ++y)
            for (int x = cx - 20; x <= cx + 20; ++x) p.at(x, y) = 128;
        test::image_ptr grey = test::to_image(p);
        const rg_point found = FindNoiseSamplePoint(*grey, 30);
        EXPECT_LE(std::abs(found.x - cx), 5) << corner;
        EXPECT_LE(std::abs(found.y - cy), 5) << corner;
        // The same through a colour image, whose three planes add up.
        test::image_ptr colour = test::make_image(160, 140, RG_FMT_BGRA);
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 160; ++x)
                for (int c = 0; c < 4; ++c) rg_image_row(colour.get(), y)[4 * x + c] = uint8_t(p.at(x, y));
        const rg_point in_colour = FindNoiseSamplePoint(*colour, 30);
        EXPECT_EQ(in_colour.x, found.x);
        EXPECT_EQ(in_colour.y, found.y);
    }
}

// An image whose edges fade to transparency around an opaque, noisy middle: the colour goes
// flat (and so quiet) where the alpha falls, as editors leave it, and is 0 where nothing shows.
test::image_ptr fading_image(int width, int height, int32_t format, const rg_rect& opaque, int fade,
                             unsigned seed) {
    test::image_ptr image = test::make_image(width, height, format);
    const int bpp = rg_format_bpp(format) / 8;
    const int alpha = rg_format_channel_offset(format, RG_CH_ALPHA);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int outside = std::max({opaque.left - x, x - (opaque.right - 1), opaque.top - y, y - (opaque.bottom - 1), 0});
            const int a = outside == 0 ? 255 : std::max(0, 255 - 255 * outside / fade);
            uint8_t* pixel = rg_image_row(image.get(), y) + size_t(x) * bpp;
            for (int c = 0; c < bpp; ++c)
                pixel[c] = c == alpha ? uint8_t(a) : uint8_t(a == 0 ? 0 : (60 + int(rng() % 120)) * a / 255);
        }
    return image;
}

bool all_alpha(const rg_image& image, const rg_rect& r, bool (*test)(int)) {
    const int bpp = rg_format_bpp(image.format) / 8;
    const int alpha = rg_format_channel_offset(image.format, RG_CH_ALPHA);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (!test(rg_image_row(&image, y)[size_t(x) * bpp + alpha])) return false;
    return true;
}

void set_alpha(rg_image& image, uint8_t value) {
    const int bpp = rg_format_bpp(image.format) / 8;
    const int alpha = rg_format_channel_offset(image.format, RG_CH_ALPHA);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) rg_image_row(&image, y)[size_t(x) * bpp + alpha] = value;
}

bool operator==(const rg_rect& a, const rg_rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// On an image with transparency the automatic pattern lies on fully opaque pixels, where the same
// pixels made opaque put it on the quiet, fading edge. An image with no opaque place for the
// pattern, and an opaque one, get the pattern the same pixels get without transparency.
TEST(EngineSampleFinder, PatternOnTransparentImagesLiesOnOpaquePixels) {
    struct fixture {
        const char* what;
        int width, height;
        int32_t format;
        rg_rect opaque;
        int fade;
    };
    const fixture cases[] = {
        {"colour, edges fading all round", 200, 180, RG_FMT_BGRA, {50, 45, 150, 135}, 30},
        {"grey with alpha", 190, 170, RG_FMT_GREY_ALPHA, {40, 50, 160, 140}, 25},
        {"narrower than the pattern, a band across", 60, 300, RG_FMT_BGRA, {0, 120, 60, 215}, 40},
        {"an opaque place just the pattern's size", 160, 160, RG_FMT_BGRA, {70, 10, 150, 90}, 20},
    };
    const auto opaque = [](int a) { return a == 255; };
    for (const fixture& c : cases) {
        SCOPED_TRACE(c.what);
        test::image_ptr image = fading_image(c.width, c.height, c.format, c.opaque, c.fade, unsigned(c.width));
        const rg_rect found = GetDefaultPatternRect(*image, 80, 80);
        EXPECT_EQ(found.right - found.left, std::min(80, c.width));
        EXPECT_EQ(found.bottom - found.top, std::min(80, c.height));
        EXPECT_TRUE(all_alpha(*image, found, opaque))
            << found.left << "," << found.top << " " << found.right << "," << found.bottom;

        // The fixture shows the fault: made opaque, the same pixels put the pattern where the
        // image was not opaque.
        test::image_ptr made_opaque = fading_image(c.width, c.height, c.format, c.opaque, c.fade, unsigned(c.width));
        std::memcpy(made_opaque->pixels, image->pixels, rg_image_stride(c.width, c.format) * c.height);
        set_alpha(*made_opaque, 255);
        const rg_rect everywhere = GetDefaultPatternRect(*made_opaque, 80, 80);
        EXPECT_FALSE(all_alpha(*image, everywhere, opaque));

        // No fully opaque pixel anywhere: the search of an opaque image.
        test::image_ptr faint = fading_image(c.width, c.height, c.format, c.opaque, c.fade, unsigned(c.width));
        std::memcpy(faint->pixels, image->pixels, rg_image_stride(c.width, c.format) * c.height);
        set_alpha(*faint, 254);
        EXPECT_TRUE(GetDefaultPatternRect(*faint, 80, 80) == everywhere);

        // Opaque with an alpha channel, and without one: the same pattern.
        const int32_t plain_format = c.format == RG_FMT_BGRA ? RG_FMT_BGR : RG_FMT_GREY;
        const int bpp = rg_format_bpp(c.format) / 8, plain_bpp = rg_format_bpp(plain_format) / 8;
        test::image_ptr plain = test::make_image(c.width, c.height, plain_format);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::memcpy(rg_image_row(plain.get(), y) + size_t(x) * plain_bpp,
                            rg_image_row(made_opaque.get(), y) + size_t(x) * bpp, size_t(plain_bpp));
        EXPECT_TRUE(GetDefaultPatternRect(*plain, 80, 80) == everywhere);
    }
}

// A pattern that cannot be placed without a transparent pixel in it is not placed on one by the
// point search either: every point it gives keeps the whole n × n window opaque.
TEST(EngineSampleFinder, PointSearchKeepsItsWindowOpaque) {
    test::image_ptr image = fading_image(150, 120, RG_FMT_BGRA, {30, 20, 110, 90}, 15, 5);
    for (int n : {20, 41, 60}) {
        SCOPED_TRACE(n);
        const rg_point p = FindNoiseSamplePoint(*image, n);
        const rg_rect window{p.x - n / 2, p.y - n / 2, p.x - n / 2 + n, p.y - n / 2 + n};
        EXPECT_TRUE(all_alpha(*image, window, [](int a) { return a == 255; }));
    }
}

TEST(EngineSampleFinder, RowCallbackRefusesOddRows) {
    std::vector<uint8_t> line(6 * 200);
    std::vector<uint8_t*> rows(200, line.data());
    const rg_image wide{nullptr, rows.data(), 200, 200, RG_FMT_BGR16, 0};
    EXPECT_EQ(TrackNoiseMinimum(wide, 100), 0);  // 6 bytes per pixel
    const rg_image none{nullptr, nullptr, 4, 2, RG_FMT_GREY, 0};
    EXPECT_EQ(TrackNoiseMinimum(none, 0), 0);
}

}  // namespace

namespace {

// The search on every processor finds what one row-by-row scan of the estimate finds, ties
// included: the first minimum in row-major order.
TEST(EngineSampleFinder, EveryProcessorFindsWhatOneScanFinds) {
    struct search_case { int width, height, n; int32_t format; int levels; };
    const search_case cases[] = {
        {1500, 700, 80, RG_FMT_BGR, 256}, {1200, 900, 30, RG_FMT_GREY, 3}, {1100, 500, 20, RG_FMT_BGRA, 2},
        {2100, 300, 80, RG_FMT_GREY_ALPHA, 4},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        test::image_ptr image = test::make_image(c.width, c.height, c.format);
        std::mt19937 rng(unsigned(c.width + c.n));
        const size_t bytes = rg_image_stride(c.width, c.format) * c.height;
        // Few grey levels make many equal estimates, so ties decide.
        for (size_t i = 0; i < bytes; ++i) image->pixels[i] = uint8_t(int(rng() % c.levels) * (255 / std::max(1, c.levels - 1)));
        const rg_point threaded = FindNoiseSamplePoint(*image, c.n);
        int minimum = 65536;
        rg_point expected{c.n / 2, c.n / 2};
        // The definition: every row's estimate, scanned in row-major order.
        std::vector<uint8_t> line(rg_image_stride(c.width, c.format) + 4);
        std::vector<uint8_t*> rows(size_t(c.height), line.data());
        struct scan { rg_image rows; int n, *minimum; rg_point* point; } state{
            rg_image{nullptr, rows.data(), c.width, c.height, c.format, 0}, c.n, &minimum, &expected};
        rg_apply_args args{};
        args.source = *image;
        args.destination = state.rows;
        args.params = rg_params_default();
        args.params.window = 2 * (c.n / 2) + 1;
        args.kind = RG_KIND_NOISE_ESTIMATES;
        args.split = 1;
        args.progress = [](void* argument, int y) {
            auto* s = static_cast<scan*>(argument);
            if (y < s->n / 2 || y >= s->rows.height - s->n / 2) return 1;
            const int bpp = rg_format_bpp(s->rows.format) / 8;
            const uint8_t* row = s->rows.rows[y];
            for (int x = s->n / 2; x < s->rows.width - s->n / 2; ++x) {
                const uint8_t* p = row + x * bpp;
                const int v = bpp <= 2 ? p[0] : p[0] + p[1] + p[2];
                if (v < *s->minimum) *s->minimum = v, *s->point = {x, y};
            }
            return 1;
        };
        args.progress_argument = &state;
        ASSERT_EQ(rg_apply(&args), RG_OK);
        EXPECT_EQ(threaded.x, expected.x);
        EXPECT_EQ(threaded.y, expected.y);
    }
}

}  // namespace
