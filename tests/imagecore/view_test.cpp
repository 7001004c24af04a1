#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <vector>

#include "imagecore/image/image_buffer.h"
#include "imagecore/image/palettes.h"
#include "imagecore/view/access_views.h"

namespace {

CImageBuffer Make(int32_t w, int32_t h, EFormat f) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(w, h, f).GetCode(), 0);
    return image;
}

std::vector<uint8_t> Bytes(const uint8_t* p, std::size_t n) { return {p, p + n}; }

}  // namespace

TEST(AccessFormat, PaletteImageReadsAsColoursReadOnly) {
    CImageBuffer image = Make(3, 1, keFormatIndex8);
    {
        CImageRow row(&image, 0);
        row.Pixels()[0] = 1, row.Pixels()[1] = 2, row.Pixels()[2] = 215;
    }
    EXPECT_EQ(SetAccessFormat(image, keFormatBGR, keAccessReadWrite).GetCode(), keErrBadArgument);
    EXPECT_EQ(image.GetAccessFormat(), keFormatIndex8);
    ASSERT_EQ(SetAccessFormat(image, keFormatBGR, keAccessRead).GetCode(), 0);
    CImageRow row(&image, 0);
    const uint32_t e1 = ColourCubePalette[1], e215 = ColourCubePalette[215];
    EXPECT_EQ(Bytes(row.Pixels(), 3), Bytes(reinterpret_cast<const uint8_t*>(&e1), 3));
    EXPECT_EQ(Bytes(row.Pixels() + 6, 3), Bytes(reinterpret_cast<const uint8_t*>(&e215), 3));
}

TEST(AccessFormat, BGRAAsBGRWritesAlpha255ButColourViewKeepsIt) {
    for (int32_t code : {0, kChannelViewColour}) {
        CImageBuffer image = Make(2, 1, keFormatBGRA);
        {
            CImageRow row(&image, 0);
            const uint8_t pixels[8] = {1, 2, 3, 40, 5, 6, 7, 80};
            std::memcpy(row.Pixels(), pixels, 8);
        }
        if (code == 0) ASSERT_EQ(SetAccessFormat(image, keFormatBGR, keAccessReadWrite).GetCode(), 0);
        else ASSERT_EQ(SetChannelView(image, code, keAccessReadWrite).GetCode(), 0);
        EXPECT_EQ(image.GetAccessFormat(), keFormatBGR);
        {
            CImageRow row(&image, 0);
            EXPECT_EQ(Bytes(row.Pixels(), 6), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
            row.Pixels()[0] = 99;
        }
        ASSERT_EQ(SetChannelView(image, kChannelViewNone, keAccessReadWrite).GetCode(), 0);
        ASSERT_EQ(SetAccessFormat(image, keFormatNone, keAccessReadWrite).GetCode(), 0);
        CImageRow row(&image, 0);
        const std::vector<uint8_t> expected = code == 0 ? std::vector<uint8_t>{99, 2, 3, 255, 5, 6, 7, 255}
                                                        : std::vector<uint8_t>{99, 2, 3, 40, 5, 6, 7, 80};
        EXPECT_EQ(Bytes(row.Pixels(), 8), expected) << code;
    }
}

TEST(ChannelView, AlphaChannelWritesOnlyAlphaBytes) {
    CImageBuffer image = Make(2, 1, keFormatBGRA);
    std::memset(CImageRow(&image, 0).Pixels(), 9, 8);
    ASSERT_EQ(SetChannelView(image, keChannelAlpha, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(image.GetAccessFormat(), keFormatGrey);
    {
        CImageRow row(&image, 0);
        EXPECT_EQ(Bytes(row.Pixels(), 2), (std::vector<uint8_t>{9, 9}));
        row.Pixels()[0] = row.Pixels()[1] = 128;
    }
    // A new format while a channel view is set is refused; format 0 keeps the view.
    EXPECT_EQ(SetAccessFormat(image, keFormatBGR, keAccessRead).GetCode(), keErrBadArgument);
    EXPECT_EQ(SetAccessFormat(image, keFormatNone, keAccessRead).GetCode(), 0);
    EXPECT_EQ(image.GetChannelView(), keChannelAlpha);
    ASSERT_EQ(SetChannelView(image, keChannelRed, keAccessReadWrite).GetCode(), 0);  // replaces the view directly
    ASSERT_EQ(SetChannelView(image, kChannelViewNone, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(Bytes(CImageRow(&image, 0).Pixels(), 8), (std::vector<uint8_t>{9, 9, 9, 128, 9, 9, 9, 128}));
}

TEST(ChannelView, RefusalsAndIdentities) {
    CImageBuffer grey = Make(2, 2, keFormatGrey), bgr = Make(2, 2, keFormatBGR);
    EXPECT_EQ(SetChannelView(grey, kChannelViewGrey, keAccessReadWrite).GetCode(), 0);
    EXPECT_FALSE(grey.HasRowCache());
    EXPECT_EQ(grey.GetChannelView(), kChannelViewNone);
    EXPECT_EQ(SetChannelView(bgr, keChannelAlpha, keAccessReadWrite).GetCode(), keErrBadArgument);
    ASSERT_EQ(SetAccessFormat(bgr, keFormatGrey, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(SetChannelView(bgr, keChannelBlue, keAccessReadWrite).GetCode(), keErrBadArgument);
    EXPECT_EQ(SetAccessFormat(bgr, keFormatBGR_u16, keAccessRead).GetCode(), keErrBadArgument);
    EXPECT_EQ(bgr.GetAccessFormat(), keFormatGrey);
    CImageBuffer wide = Make(2, 2, keFormatBGR_u16);
    EXPECT_EQ(SetAccessFormat(wide, keFormatBGR, keAccessRead).GetCode(), keErrBadArgument);
}

TEST(AccessFormat, ConverterSpotValues) {
    struct Case {
        EFormat stored, access;
        std::vector<uint8_t> storedPixel, accessPixel;
    } cases[] = {
        {keFormatBGRxA, keFormatBGRA, {10, 20, 30, 40}, {64, 128, 191, 40}},
        {keFormatBGRA, keFormatBGRxA, {64, 128, 191, 40}, {10, 20, 30, 40}},
        {keFormatBGR, keFormatGrey, {0, 0, 255}, {76}},
        {keFormatBGR, keFormatGrey, {255, 0, 0}, {27}},
        {keFormatBGR, keFormatGreyA, {255, 255, 255}, {255, 255}},
        {keFormatGreyA, keFormatBGRA, {7, 9}, {7, 7, 7, 9}},
        {keFormatIndex8A, keFormatIndex8, {5, 6}, {5}},
    };
    for (const Case& c : cases) {
        CImageBuffer image = Make(1, 1, c.stored);
        std::memcpy(CImageRow(&image, 0).Pixels(), c.storedPixel.data(), c.storedPixel.size());
        ASSERT_EQ(SetAccessFormat(image, c.access, keAccessRead).GetCode(), 0) << CPixelFormat(c.stored).GetName();
        EXPECT_EQ(Bytes(CImageRow(&image, 0).Pixels(), c.accessPixel.size()), c.accessPixel)
            << CPixelFormat(c.stored).GetName() << " as " << CPixelFormat(c.access).GetName();
    }
}

TEST(AccessFormat, PackedBitsKeepTheBitsPastTheRow) {
    CImageBuffer image = Make(13, 1, keFormatIndex1);
    CImageRow(&image, 0).Pixels()[1] = 0x07;
    ASSERT_EQ(SetAccessFormat(image, keFormatIndex8, keAccessReadWrite).GetCode(), 0);
    {
        CImageRow row(&image, 0);
        for (int i = 0; i < 13; ++i) row.Pixels()[i] = i % 2 ? 0 : 1;
    }
    ASSERT_EQ(SetAccessFormat(image, keFormatNone, keAccessReadWrite).GetCode(), 0);
    CImageRow row(&image, 0);
    EXPECT_EQ(row.Pixels()[0], 0b10101010);
    EXPECT_EQ(row.Pixels()[1], 0b10101111);

    CImageBuffer nibbles = Make(3, 1, keFormatIndex4);
    CImageRow(&nibbles, 0).Pixels()[1] = 0x0C;
    ASSERT_EQ(SetAccessFormat(nibbles, keFormatIndex8, keAccessReadWrite).GetCode(), 0);
    {
        CImageRow r(&nibbles, 0);
        r.Pixels()[0] = 1, r.Pixels()[1] = 2, r.Pixels()[2] = 3;
    }
    ASSERT_EQ(SetAccessFormat(nibbles, keFormatNone, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(Bytes(CImageRow(&nibbles, 0).Pixels(), 2), (std::vector<uint8_t>{0x12, 0x3C}));
}
