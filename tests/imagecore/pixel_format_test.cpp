#include <cstring>

#include <gtest/gtest.h>

#include "imagecore/format/pixel_format.h"

namespace {

struct FormatCase {
    EFormat format;
    const char* name;
    int bitsPerPixel;
    int bitsPerChannel;
    int channels;
    bool alpha;
    bool grey;
    bool indexed;
    EFormat withoutAlpha;
    EFormat withAlpha;
    EFormat premultiplied;
    EFormat to8Bit;
};

const FormatCase kFormatCases[] = {
    {keFormatNone, "keFormatNone", 0, 0, 0, false, false, false, keFormatNone, keFormatNone, keFormatNone, keFormatNone},
    {keFormatIndex1, "keFormatIndex1", 1, 1, 1, false, false, true, keFormatIndex1, keFormatIndex8A, keFormatIndex1, keFormatIndex8},
    {keFormatIndex4, "keFormatIndex4", 4, 4, 1, false, false, true, keFormatIndex4, keFormatIndex8A, keFormatIndex4, keFormatIndex8},
    {keFormatIndex8A, "keFormatIndex8A", 16, 8, 2, true, false, true, keFormatIndex8, keFormatIndex8A, keFormatIndex8A, keFormatIndex8A},
    {keFormatGrey, "keFormatGrey", 8, 8, 1, false, true, false, keFormatGrey, keFormatGreyA, keFormatGrey, keFormatGrey},
    {keFormatBGR, "keFormatBGR", 24, 8, 3, false, false, false, keFormatBGR, keFormatBGRA, keFormatBGR, keFormatBGR},
    {keFormatBGRA, "keFormatBGRA", 32, 8, 4, true, false, false, keFormatBGR, keFormatBGRA, keFormatBGRxA, keFormatBGRA},
    {keFormatBGRxA, "keFormatBGRxA", 32, 8, 4, true, false, false, keFormatBGR, keFormatBGRxA, keFormatBGRxA, keFormatBGRxA},
    {keFormatGreyA_u16, "keFormatGreyA_u16", 32, 16, 2, true, true, false, keFormatGrey_u16, keFormatGreyA_u16, keFormatGreyA_u16, keFormatGreyA},
    {keFormatBGRA_u16, "keFormatBGRA_u16", 64, 16, 4, true, false, false, keFormatBGR_u16, keFormatBGRA_u16, keFormatBGRxA_u16, keFormatBGRA},
    {keFormatBGR_f32, "keFormatBGR_f32", 96, 32, 3, false, false, false, keFormatBGR_f32, keFormatBGRA_f32, keFormatBGR_f32, keFormatBGR},
    {keFormatBGRA_f32, "keFormatBGRA_f32", 128, 32, 4, true, false, false, keFormatBGR_f32, keFormatBGRA_f32, keFormatBGRxA_f32, keFormatBGRA},
    {keFormatBGRxA_f32, "keFormatBGRxA_f32", 128, 32, 4, true, false, false, keFormatBGR_f32, keFormatBGRxA_f32, keFormatBGRxA_f32, keFormatBGRxA},
    {keFormatCustom, "keFormatCustom", 0, 0, 0, false, false, false, keFormatCustom, keFormatCustom, keFormatCustom, keFormatNone},
    {static_cast<EFormat>(20), "<unknown", 0, 0, 0, false, false, false, static_cast<EFormat>(20), static_cast<EFormat>(20), static_cast<EFormat>(20), keFormatNone},
};

TEST(PixelFormat, QueriesFollowTheFormatTable) {
    for (const FormatCase& c : kFormatCases) {
        const CPixelFormat format(c.format);
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(format.GetName(), c.name);
        EXPECT_EQ(format.GetBitsPerPixel(), c.bitsPerPixel);
        EXPECT_EQ(format.GetBitsPerChannel(), c.bitsPerChannel);
        EXPECT_EQ(format.GetChannelCount(), c.channels);
        EXPECT_EQ(format.HasAlpha(), c.alpha);
        EXPECT_EQ(format.IsGrey(), c.grey);
        EXPECT_EQ(format.IsIndexed(), c.indexed);
        EXPECT_EQ(format.WithoutAlpha(), c.withoutAlpha);
        EXPECT_EQ(format.WithAlpha(), c.withAlpha);
        EXPECT_EQ(format.Premultiplied(), c.premultiplied);
        EXPECT_EQ(format.To8Bit(), c.to8Bit);
    }
}

TEST(PixelFormat, ChannelPositions) {
    EXPECT_EQ(CPixelFormat(keFormatIndex8A).GetChannelIndex(keChannelAlpha), 1);
    EXPECT_EQ(CPixelFormat(keFormatGreyA_f32).GetChannelIndex(keChannelAlpha), 1);
    EXPECT_EQ(CPixelFormat(keFormatBGR_u16).GetChannelIndex(keChannelRed), 2);
    EXPECT_EQ(CPixelFormat(keFormatBGR).GetChannelIndex(keChannelAlpha), 0);
    EXPECT_EQ(CPixelFormat(keFormatBGRxA).GetChannelIndex(keChannelAlpha), 3);
    EXPECT_EQ(CPixelFormat(keFormatBGRA).GetChannelIndex(-1), 0);
    int count = 0;
    EChannel channels[kMaxChannels] = {};
    CPixelFormat(keFormatBGRA).GetChannels(count, channels);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(channels[0], keChannelBlue);
    EXPECT_EQ(channels[3], keChannelAlpha);
    EXPECT_EQ(ChannelIdFromSelector(4), keChannelGrey);
    EXPECT_EQ(ChannelIdFromSelector(7), keChannelIndex);
    EXPECT_EQ(ChannelIdFromSelector(5), -1);
}

uint32_t Packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return r | g << 8 | b << 16 | uint32_t{a} << 24; }

TEST(PixelFormat, WritePixelAtEveryDepth) {
    uint8_t bytes[16] = {};
    CPixelFormat(keFormatGrey).WritePixel(bytes, Packed(255, 255, 255, 255));
    EXPECT_EQ(bytes[0], 255);
    CPixelFormat(keFormatGrey).WritePixel(bytes, Packed(0, 255, 0, 255));
    EXPECT_EQ(bytes[0], 150);
    CPixelFormat(keFormatBGRxA).WritePixel(bytes, Packed(255, 0, 0, 128));
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 128);
    CPixelFormat(keFormatBGRA).WritePixel(bytes, Packed(1, 2, 3, 4));
    EXPECT_EQ((std::vector<uint8_t>(bytes, bytes + 4)), (std::vector<uint8_t>{3, 2, 1, 4}));
    CPixelFormat(keFormatIndex8A).WritePixel(bytes, Packed(9, 0, 0, 77));
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[1], 77);

    uint16_t wide[4] = {};
    CPixelFormat(keFormatBGRA_u16).WritePixel(wide, Packed(255, 1, 0, 128));
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], 257);
    EXPECT_EQ(wide[2], 65535);
    EXPECT_EQ(wide[3], 128 * 257);

    float unit[3] = {};
    CPixelFormat(keFormatBGR_f32).WritePixel(unit, Packed(255, 51, 0, 0));
    EXPECT_FLOAT_EQ(unit[0], 0.0f);
    EXPECT_FLOAT_EQ(unit[1], 0.2f);
    EXPECT_FLOAT_EQ(unit[2], 1.0f);

    std::memset(bytes, 0xEE, sizeof bytes);
    CPixelFormat(keFormatIndex4).WritePixel(bytes, 0xFFFFFFFF);
    EXPECT_EQ(bytes[0], 0xEE) << "packed index formats write nothing";
}

TEST(PixelFormat, PackedColourHelpers) {
    EXPECT_EQ(SwapRedBlue(Packed(1, 2, 3, 4)), Packed(3, 2, 1, 4));
    EXPECT_EQ(PremultiplyPackedColour(Packed(255, 10, 0, 255)), Packed(255, 10, 0, 255));
    EXPECT_EQ(PremultiplyPackedColour(Packed(255, 10, 0, 0)), 0u);
    EXPECT_EQ(PremultiplyPackedColour(Packed(255, 0, 0, 128)), Packed(128, 0, 0, 128));
    EXPECT_EQ(GetOptionsOrDefault(nullptr)->words[0], 1);
}

}  // namespace
