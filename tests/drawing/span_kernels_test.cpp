// The solid-colour blend kernels, one table per destination format, each fast variant against its
// own formula, and the channel lookup-table kernels.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drawing/paint/span_kernels.h"
#include "paint_support.h"

namespace {

using drawing_test::CoreTablesTest;

std::vector<uint8_t> RunKernel(EFormat format, uint32_t colour, std::vector<uint8_t> row, int32_t width, int32_t mode,
                               const uint32_t* palette = nullptr, int32_t paletteCount = 0) {
    const CRowBlendSolid op(colour);
    RowOpArgs args;
    args.destination.format = format;
    args.destination.width = width;
    args.destination.row = row.data();
    args.destination.palette = palette;
    args.destination.paletteCount = paletteCount;
    op.FindKernel(format, keFormatNone, mode, 0)(op, args);
    return row;
}

constexpr uint32_t Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

class SpanKernelsTest : public CoreTablesTest {};

TEST_F(SpanKernelsTest, ScaleAlphaRoundsAndKeepsTheEnds) {
    struct Case {
        uint32_t a, o, expected;
    };
    for (const Case& c : {Case{255, 128, 128}, Case{128, 128, 64}, Case{1, 255, 1}, Case{200, 0, 0}, Case{255, 255, 255},
                          Case{77, 255, 77}})
        EXPECT_EQ(ScaleAlpha(c.a, c.o), c.expected) << c.a << " x " << c.o;
}

TEST_F(SpanKernelsTest, GreyBlendsTheLumaByAlpha) {
    struct Case {
        uint32_t colour;
        uint8_t before, after;
    };
    const Case cases[] = {
        {Colour(255, 255, 255, 128), 0, 128},   // scale(255 x 128)
        {Colour(255, 255, 255, 0), 77, 77},     // alpha 0 leaves the row
        {Colour(255, 0, 0, 255), 9, 76},        // fill with (77 x 255) >> 8
        {Colour(0, 0, 0, 64), 200, 150},        // scale(200 x 191)
    };
    for (const Case& c : cases) EXPECT_EQ(RunKernel(keFormatGrey, c.colour, {c.before}, 1, keKernelPlain)[0], c.after);
}

TEST_F(SpanKernelsTest, GreyWithAlphaIsStraightAsBGRAIs) {
    struct Case {
        uint32_t colour;
        std::array<uint8_t, 2> before, after;
    };
    const Case cases[] = {
        {Colour(200, 200, 200, 128), {10, 0}, {200, 128}},      // onto nothing: exactly the colour
        {Colour(200, 200, 200, 128), {100, 255}, {150, 255}},   // onto opaque: half way
        {Colour(255, 255, 255, 255), {3, 4}, {255, 255}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> out =
            RunKernel(keFormatGreyA, c.colour, {c.before[0], c.before[1]}, 1, keKernelPlain);
        EXPECT_EQ(out[0], c.after[0]);
        EXPECT_EQ(out[1], c.after[1]);
        // The BGRA kernel on a grey pixel gives the same channel and alpha.
        const std::vector<uint8_t> bgra =
            RunKernel(keFormatBGRA, c.colour, {c.before[0], c.before[0], c.before[0], c.before[1]}, 1, keKernelPlain);
        EXPECT_EQ(bgra[0], out[0]);
        EXPECT_EQ(bgra[3], out[1]);
    }
}

TEST_F(SpanKernelsTest, BGRAOntoTransparentTakesTheColourExactly) {
    const std::vector<uint8_t> out = RunKernel(keFormatBGRA, Colour(10, 20, 30, 128), {99, 98, 97, 0}, 1, keKernelPlain);
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 20, 10, 128}));
}

TEST_F(SpanKernelsTest, PlainBGRAndPremultipliedFollowTheirFormulas) {
    const uint32_t colour = Colour(40, 120, 250, 100);
    const std::vector<uint8_t> bgr = RunKernel(keFormatBGR, colour, {0, 100, 255}, 1, keKernelPlain);
    const uint32_t channels[3] = {250, 120, 40};
    const uint8_t before[3] = {0, 100, 255};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bgr[k], ScaleDiv255(channels[k] * 100) + ScaleDiv255(before[k] * 155));
    const std::vector<uint8_t> pre = RunKernel(keFormatBGRxA, colour, {10, 20, 30, 40}, 1, keKernelPlain);
    const uint32_t premultiplied[3] = {ScaleDiv255(250 * 100) , ScaleDiv255(120 * 100), ScaleDiv255(40 * 100)};
    const uint8_t d[4] = {10, 20, 30, 40};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pre[k], premultiplied[k] + ScaleDiv255(d[k] * 155), 1) << k;
    EXPECT_EQ(pre[3], 40 + 100 - ScaleDiv255(40 * 100));
}

TEST_F(SpanKernelsTest, FastBGRFollowsItsOwnFormulaOnLongRowsAndThePlainOneOnShort) {
    const uint32_t colour = Colour(200, 7, 90, 77);
    const uint32_t channel[3] = {90, 7, 200};
    for (int32_t width : {8, 9, 13, 32}) {
        std::vector<uint8_t> row(static_cast<std::size_t>(3 * width));
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> out = RunKernel(keFormatBGR, colour, row, width, keKernelFastOnly);
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(out[i], (77 * channel[i % 3] + 178 * row[i] + 128) >> 8) << "width " << width << " byte " << i;
    }
    std::vector<uint8_t> shortRow = {1, 2, 3, 250, 251, 252};
    EXPECT_EQ(RunKernel(keFormatBGR, colour, shortRow, 2, keKernelFastOnly),
              RunKernel(keFormatBGR, colour, shortRow, 2, keKernelPlain));
}

TEST_F(SpanKernelsTest, FastPremultipliedFollowsItsOwnFormula) {
    const uint32_t colour = Colour(255, 128, 0, 200);
    const uint32_t pre = PremultiplyPackedColour(colour);
    const uint32_t terms[4] = {(pre >> 16) & 255, (pre >> 8) & 255, pre & 255, 200};
    const std::vector<uint8_t> row = {255, 255, 255, 255, 0, 10, 100, 30};
    const std::vector<uint8_t> out = RunKernel(keFormatBGRxA, colour, row, 2, keKernelFastOnly);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const uint32_t t = row[i] * 55u;
        EXPECT_EQ(out[i], std::min<uint32_t>(255, terms[i % 4] + ((t + (t >> 8) + 128) >> 8))) << i;
    }
}

TEST_F(SpanKernelsTest, IndexedRowsTakeTheNearestEntryOfTheirOwnBlend) {
    // black, white, red, mid grey
    const uint32_t palette[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x808080};
    const std::vector<uint8_t> out = RunKernel(keFormatIndex8, Colour(255, 255, 255, 128), {0, 0, 1, 2}, 4, keKernelPlain,
                                               palette, 4);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 3, 1, 3}));
    EXPECT_EQ(RunKernel(keFormatIndex8, Colour(250, 5, 5, 255), {0, 1}, 2, keKernelPlain, palette, 4),
              (std::vector<uint8_t>{2, 2}));
}

TEST_F(SpanKernelsTest, LookupTableMapsOnlyTheSelectedChannel) {
    std::array<uint8_t, 256> invert;
    for (int i = 0; i < 256; ++i) invert[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - i);
    const CRowChannelLUT red(invert.data(), 2);
    std::vector<uint8_t> destination(8, 0);
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8};
    RowOpArgs args;
    args.destination = {keFormatBGRA, 2, destination.data()};
    args.source.format = keFormatBGRA;
    args.source.width = 2;
    args.source.row = source.data();
    red.FindKernel(keFormatBGRA, keFormatBGRA, keKernelPlain, 0)(red, args);
    EXPECT_EQ(destination, (std::vector<uint8_t>{0, 0, 252, 0, 0, 0, 248, 0}));
    const CRowChannelLUT none(nullptr, 2);
    none.FindKernel(keFormatBGRA, keFormatBGRA, keKernelPlain, 0)(none, args);
    EXPECT_EQ(destination[2], 252);
}

}  // namespace
