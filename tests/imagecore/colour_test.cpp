#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "imagecore/colour/colour_ref.h"
#include "imagecore/colour/colour_spaces.h"
#include "imagecore/image/palettes.h"

TEST(ColourRef, PaletteSnapsAndIndexReaders) {
    const uint32_t palette[3] = {MakePaletteEntry(0, 0, 0), MakePaletteEntry(200, 10, 10), MakePaletteEntry(10, 200, 10)};
    CColorRef colour(190, 20, 5, 255, 3, palette);
    int32_t r, g, b, a;
    ASSERT_EQ(colour.GetRGBA(r, g, b, a).GetCode(), 0);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{200, 10, 10, 255}));
    int32_t index;
    ASSERT_EQ(colour.GetIndex(index, 3, palette).GetCode(), 0);
    EXPECT_EQ(index, 1);

    CColorRef outside;
    outside.SetIndex(5, 3, palette);
    EXPECT_FALSE(outside.IsValid());
    EXPECT_EQ(outside.GetRGBA(r, g, b, a).GetCode(), keErrBadArgument);
    ASSERT_EQ(outside.GetIndex(index, 0, nullptr).GetCode(), 0);
    EXPECT_EQ(index, 5);
    uint8_t grey;
    EXPECT_EQ(outside.GetGrey(grey).GetCode(), keErrBadArgument);
    EXPECT_EQ(outside.GetRed(), -1);

    CColorRef packed;
    packed.SetPackedRGBA(0x80332211);
    uint32_t word;
    ASSERT_EQ(packed.GetPackedRGBA(word).GetCode(), 0);
    EXPECT_EQ(word, 0x80332211u);
    ColorRefWord cr;
    ASSERT_EQ(packed.GetColorRef(cr).GetCode(), 0);
    EXPECT_EQ(cr, 0x332211u);
    uint32_t wr, wg, wb, wa;
    packed.Get16BitRGBA(wr, wg, wb, wa);
    EXPECT_EQ(wr, 0x11u * 257);
    EXPECT_EQ(wa, 0x80u * 257);
}

TEST(ColourRef, MatchModes) {
    const CColorRef red(255, 0, 0), nearRed(250, 5, 0), blue(0, 0, 255), clear(1, 2, 3, 0), clear2(9, 9, 9, 0);
    CColorRef invalid;
    invalid.SetIndex(9, 0, nullptr);
    for (int mode : {0, 1, 2, 3, 5, 6}) EXPECT_TRUE(invalid.Matches(mode, 200, invalid)) << mode;
    for (int mode = 0; mode <= 6; ++mode) EXPECT_TRUE(clear.Matches(mode, 0, clear2)) << mode;
    EXPECT_TRUE(red.Matches(keMatchTransparency, 200, blue));
    EXPECT_FALSE(red.Matches(keMatchTransparency, 200, clear));
    EXPECT_TRUE(red.Matches(keMatchColour, 10, nearRed));
    EXPECT_FALSE(red.Matches(keMatchColour, 3, nearRed));  // e = 3 * 255 / 200 = 3
    EXPECT_FALSE(red.Matches(keMatchColour, 100, blue));
    EXPECT_TRUE(red.Matches(keMatchAlpha, 0, blue));

    CColorRef stored(255, 0, 0);
    stored.SetMatchMode(keMatchAlpha);
    stored.SetMatchMode(42);  // ignored
    EXPECT_TRUE(stored.MatchByStoredMode(keMatchColour, 0, blue));
}

TEST(ColourSpaces, KnownValues) {
    struct Hls {
        int r, g, b, h, s, l;
    } hls[] = {{0, 0, 255, 171, 255, 128}, {255, 0, 0, 0, 255, 128}, {0, 255, 0, 85, 255, 128}, {255, 0, 1, 0, 255, 127}};
    for (const Hls& c : hls) {
        int32_t h, s, l;
        RgbToHls(c.r, c.g, c.b, h, s, l);
        EXPECT_EQ((std::array{h, s, l}), (std::array{c.h, c.s, c.l})) << c.r << " " << c.g << " " << c.b;
    }
    int32_t h, s, l, r, g, b;
    RgbToHls12(0, 0, 255, h, s, l);
    EXPECT_EQ((std::array{h, s, l}), (std::array{2731, 4080, 2040}));
    Hls12ToRgb(2731, 4080, 2040, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{4, 0, 255}));

    struct Hcl {
        int r, g, b, h, c, y;
    } hcl[] = {{0, 0, 255, 2720, 4080, 448}, {128, 64, 32, 226, 1536, 1274}, {77, 77, 77, -1, 0, 1232}};
    for (const Hcl& t : hcl) {
        int32_t hue, chroma, luma;
        RgbToHueChromaLuma(t.r, t.g, t.b, hue, chroma, luma);
        EXPECT_EQ((std::array{hue, chroma, luma}), (std::array{t.h, t.c, t.y}));
        HueChromaLumaToRgb(hue, chroma, luma, r, g, b);
        EXPECT_EQ((std::array{r, g, b}), (std::array{t.r, t.g, t.b}));
    }
}
