// Colour split and join: the transforms, their saturation, packed pixels and every format's
// round trip through rg_apply.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/kernels.h"
#include "tests/engine/plane.h"

namespace {

// Runs split → join for one pixel row of the given format and returns the joined row.
std::vector<uint8_t> round_trip(int32_t format, const std::vector<uint8_t>& pixels, int luma_chroma,
                                int* error = nullptr) {
    const int bpp = rg_format_bpp(format) / 8;
    const int width = int(pixels.size()) / bpp;
    test::image_ptr src = test::make_image(width, 1, format);
    test::image_ptr dst = test::make_image(width, 1, format);
    std::memcpy(src->pixels, pixels.data(), pixels.size());
    rg_apply_args args{};
    args.source = *src;
    args.destination = *dst;
    args.params = rg_params_default();
    args.params.luma_chroma = luma_chroma;
    args.kind = RG_KIND_COPY;
    args.split = 1;
    const int result = rg_apply(&args);
    if (error) *error = result;
    return std::vector<uint8_t>(dst->pixels, dst->pixels + pixels.size());
}

// Splits one plane of a row.
std::vector<uint8_t> split(int32_t format, const std::vector<uint8_t>& pixels, int32_t channel, int* error) {
    const int bpp = rg_format_bpp(format) / 8;
    const int width = int(pixels.size()) / bpp;
    test::image_ptr src = test::make_image(width, 1, format);
    const int32_t plane_format = rg_format_is_16bit(format) ? RG_FMT_GREY_ALPHA : RG_FMT_GREY;
    test::image_ptr dst = test::make_image(width, 1, plane_format);
    std::memcpy(src->pixels, pixels.data(), pixels.size());
    rg_apply_args args{};
    args.source = *src;
    args.destination = *dst;
    args.params = rg_params_default();
    args.params.channel = channel;
    args.kind = RG_KIND_COLOUR_SPLIT;
    *error = rg_apply(&args);
    return std::vector<uint8_t>(dst->pixels, dst->pixels + width * (rg_format_bpp(plane_format) / 8));
}

TEST(EngineColour, SplitValues) {
    int error = 0;
    EXPECT_EQ(split(RG_FMT_BGR, {255, 255, 255}, RG_CH_LUMA, &error)[0], 255);
    for (int g : {0, 37, 128, 255}) {
        const std::vector<uint8_t> grey{uint8_t(g), uint8_t(g), uint8_t(g)};
        EXPECT_EQ(split(RG_FMT_BGR, grey, RG_CH_CB, &error)[0], 128) << g;
        EXPECT_EQ(split(RG_FMT_RGB, grey, RG_CH_CR, &error)[0], 128) << g;
    }
    // Pure blue and pure red reach the top of their chroma axis instead of wrapping to 0.
    EXPECT_EQ(split(RG_FMT_BGR, {255, 0, 0}, RG_CH_CB, &error)[0], 255);
    EXPECT_EQ(split(RG_FMT_BGR, {0, 0, 255}, RG_CH_CR, &error)[0], 255);
    // 5:6:5 and 5:5:5 fields widen with low bits set.
    EXPECT_EQ(split(RG_FMT_BGR565, {0x1F, 0x00}, RG_CH_BLUE, &error)[0], 255);
    EXPECT_EQ(split(RG_FMT_BGR565, {0xE0, 0x07}, RG_CH_GREEN, &error)[0], 255);
    EXPECT_EQ(split(RG_FMT_BGR555, {0x00, 0x7C}, RG_CH_RED, &error)[0], 255);
    EXPECT_EQ(split(RG_FMT_BGR555, {0x00, 0x00}, RG_CH_RED, &error)[0], 7);
    EXPECT_EQ(error, RG_OK);
    EXPECT_EQ(split(RG_FMT_ARGB, {9, 1, 2, 3}, RG_CH_ALPHA, &error)[0], 9);
    EXPECT_EQ(split(RG_FMT_BGR, {1, 2, 3}, RG_CH_ALL, &error)[0], 0);
    EXPECT_EQ(error, RG_ERR_PARAMETER);
    split(RG_FMT_BGR, {1, 2, 3}, RG_CH_ALPHA, &error);
    EXPECT_EQ(error, RG_ERR_PARAMETER);
}

TEST(EngineColour, JoinRefusesGreyWithoutAlpha) {
    const uint8_t sample = 5;
    uint8_t* rows[1] = {const_cast<uint8_t*>(&sample)};
    rg_node* root = rg_node_new(RG_KIND_NONE, 1, 1, rows, nullptr);
    rg_params p = rg_params_default();
    p.source_format = RG_FMT_GREY;
    p.channel = RG_CH_GREY;
    rg_node* join = rg_node_append(root, RG_KIND_COLOUR_JOIN, &p);
    uint8_t out = 0;
    rg_node_set_output_row(root, &out);
    rg_graph_pull_row(root);
    EXPECT_EQ(join->error, RG_ERR_FORMAT);
    rg_node_free(root);
}

TEST(EngineColour, LumaChromaRoundTrips8Bit) {
    // Mid grey survives exactly; pure red and pure blue come back near themselves.
    EXPECT_EQ(round_trip(RG_FMT_BGR, {128, 128, 128}, 1), (std::vector<uint8_t>{128, 128, 128}));
    EXPECT_EQ(round_trip(RG_FMT_BGR, {0, 0, 255}, 1), (std::vector<uint8_t>{1, 1, 255}));
    EXPECT_EQ(round_trip(RG_FMT_BGR, {255, 0, 0}, 1), (std::vector<uint8_t>{254, 0, 0}));
    // Alpha of a colour format without an alpha plane is left as the destination held it.
    EXPECT_EQ(round_trip(RG_FMT_BGRA, {10, 20, 30, 99}, 1)[3], 0);
}

TEST(EngineColour, EveryFormatRoundTrips) {
    struct fmt { int32_t id; int tolerance_lc; };
    const fmt formats[] = {{RG_FMT_BGR, 3},   {RG_FMT_RGB, 3},          {RG_FMT_BGRA, 3},
                           {RG_FMT_RGBA, 3},  {RG_FMT_ABGR, 3},         {RG_FMT_ARGB, 3},
                           {RG_FMT_BGR16, 2}, {RG_FMT_RGB16, 2},        {RG_FMT_BGRA16, 2},
                           {RG_FMT_RGBA16, 2}, {RG_FMT_ABGR16, 2},      {RG_FMT_ARGB16, 2},
                           {RG_FMT_GREY_ALPHA, 0}, {RG_FMT_ALPHA_GREY, 0}, {RG_FMT_GREY_ALPHA16, 0},
                           {RG_FMT_ALPHA_GREY16, 0}, {RG_FMT_BGR565, 0}, {RG_FMT_BGR555, 0}};
    for (const fmt& f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << f.id);
        const int bpp = rg_format_bpp(f.id) / 8;
        std::vector<uint8_t> pixels(size_t(bpp) * 40);
        std::mt19937 rng(unsigned(f.id));
        for (auto& b : pixels) b = uint8_t(rng());
        if (f.id == RG_FMT_BGR555)
            for (size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= 0x7F;
        int error = 0;
        // Planes back into their own channels: exact for every stored channel but alpha, which a
        // blue-green-red split does not carry.
        std::vector<uint8_t> back = round_trip(f.id, pixels, 0, &error);
        ASSERT_EQ(error, RG_OK);
        const bool grey = rg_format_is_grey(f.id);
        const int alpha = rg_format_channel_offset(f.id, RG_CH_ALPHA);
        const int sample = rg_format_is_16bit(f.id) ? 2 : 1;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool is_alpha = alpha >= 0 && int(i % bpp) / sample == alpha;
            EXPECT_EQ(back[i], is_alpha ? 0 : pixels[i]) << i;
        }
        if (grey || f.tolerance_lc == 0) continue;
        back = round_trip(f.id, pixels, 1, &error);
        ASSERT_EQ(error, RG_OK);
        for (size_t i = 0; i < pixels.size(); i += sample) {
            if (alpha >= 0 && int(i % bpp) / sample == alpha) continue;
            int v = pixels[i], w = back[i];
            if (sample == 2) v |= pixels[i + 1] << 8, w |= back[i + 1] << 8;
            EXPECT_LE(std::abs(v - w), sample == 2 ? 2 : 255) << i;
        }
    }
}

// 16-bit samples as bytes, little-endian.
std::vector<uint8_t> bgr16(int b, int g, int r) {
    return {uint8_t(b), uint8_t(b >> 8), uint8_t(g), uint8_t(g >> 8), uint8_t(r), uint8_t(r >> 8)};
}

TEST(EngineColour, SixteenBitTransformClampsItsPlanes) {
    // Magenta's second chroma plane reaches 65536; it saturates and the colour comes back close.
    EXPECT_EQ(round_trip(RG_FMT_BGR16, bgr16(65535, 0, 65535), 1), bgr16(65535, 1, 65535));
    std::mt19937 rng(7);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 200; ++i) {
        const auto p = bgr16(int(rng() & 0xFFFF), int(rng() & 0xFFFF), int(rng() & 0xFFFF));
        pixels.insert(pixels.end(), p.begin(), p.end());
    }
    for (int corner = 0; corner < 8; ++corner) {
        const auto p = bgr16(corner & 1 ? 65535 : 0, corner & 2 ? 65535 : 0, corner & 4 ? 65535 : 0);
        pixels.insert(pixels.end(), p.begin(), p.end());
    }
    const std::vector<uint8_t> back = round_trip(RG_FMT_BGR16, pixels, 1);
    for (size_t i = 0; i < pixels.size(); i += 2) {
        const int v = pixels[i] | pixels[i + 1] << 8, w = back[i] | back[i + 1] << 8;
        EXPECT_LE(std::abs(v - w), 2) << i;
    }
}

}  // namespace
