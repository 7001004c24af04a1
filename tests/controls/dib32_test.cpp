#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "controls/draw/dib32.h"

namespace {

// Little-endian bytes of 32-bit words, as a resource would hold them.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(Dib32, BlendPixelByAlpha) {
    struct Case {
        uint32_t destination, source, expected;
    } cases[] = {
        {0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0},  // 255 replaces exactly, the destination's alpha kept
        {0x40102030, 0x00A0B0C0, 0x40102030},  // 0 leaves it
        {0x00000000, 0x80FFFFFF, 0x007F7F7F},  // (255 * 128 + 0 * 128) >> 8
        {0xFF204060, 0x80A0C0E0, 0xFF6080A0},  // (S * 128 + D * 128) >> 8 per channel
        {0xFF000000, 0x01FFFFFF, 0xFF000000},  // (255 * 1) >> 8
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.destination;
        CDib32::BlendPixel(pixel, c.source);
        EXPECT_EQ(pixel, c.expected) << std::hex << c.source;
    }
}

TEST(Dib32, CompositeOrderOpacityAndClip) {
    CDib32 target;
    target.Allocate(4, 1, 10, 0);
    std::vector<uint32_t> topPixels{0x80FF0000, 0xFFFF0000};
    std::vector<uint32_t> lowPixels{0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    CDib32 top(topPixels.data(), 2, 1, 11, 0);
    CDib32 low(lowPixels.data(), 3, 1, 10, 0);
    CDib32::Composite(target, {0, 0, 100, 100}, 0x00FFFFFF, 1.0, false, {&top, &low});
    // x 10: only the low layer; x 11: top half over low; x 12: top opaque; x 13: the background.
    EXPECT_EQ(target.At(0, 0), 0x000000FFu);
    uint32_t mixed = 0x000000FF;
    CDib32::BlendPixel(mixed, 0x80FF0000);
    EXPECT_EQ(target.At(1, 0), mixed);
    EXPECT_EQ(target.At(2, 0), 0x00FF0000u);
    EXPECT_EQ(target.At(3, 0), 0x00FFFFFFu);

    // Opacity 0.4: a = 102, each layer's alpha becomes alpha * 102 >> 8.
    target.Fill(0);
    CDib32::Composite(target, {12, 0, 13, 1}, 0x00000000, 0.4, false, {&top});
    uint32_t scaled = 0x00000000;
    CDib32::BlendPixel(scaled, (((0xFFu * 102) >> 8) << 24) | 0x00FF0000);
    EXPECT_EQ(target.At(2, 0), scaled);
    EXPECT_EQ(target.At(1, 0), 0xFF000000u);  // outside the area: untouched
    EXPECT_EQ(scaled & 0xFF, 0u);
    EXPECT_EQ((scaled >> 16) & 0xFF, (0xFFu * 101) >> 8);  // weight 101 * 256 / 255 = 101

    // The destination as base.
    target.Fill(0x000000FF);
    CDib32::Composite(target, {10, 0, 14, 1}, 0x00FFFFFF, 1.0, true, {&top});
    EXPECT_EQ(target.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(target.At(2, 0), 0xFFFF0000u);

    // No first layer: nothing.
    target.Fill(0x123456);
    CDib32::Composite(target, {10, 0, 14, 1}, 0, 1.0, false, {nullptr, &top});
    EXPECT_EQ(target.At(2, 0), 0xFF123456u);
}

TEST(Dib32, PutImageCopyTileStretch) {
    std::vector<uint32_t> piece(15 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 15; ++x) piece[y * 15 + x] = 0xFF000000u | (y << 8) | x;
    const std::vector<uint8_t> bytes = Bytes(piece);
    const PixelSource source{15, 2, bytes.data()};

    CDib32 strip;
    strip.Allocate(40, 3, 0, 0);
    strip.PutImage(source, {0, 0, 40, 3}, kePutTileHorizontally);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 40; ++x) EXPECT_EQ(strip.At(x, y), 0xFF000000u | ((y % 2) << 8) | (x % 15)) << x << "," << y;
    }

    CDib32 copy;
    copy.Allocate(10, 4, 0, 0);
    copy.PutImage(source, {2, 1, 30, 30}, kePutCopy);
    EXPECT_EQ(copy.At(2, 1), 0xFF000000u);
    EXPECT_EQ(copy.At(9, 2), 0xFF000107u);
    EXPECT_EQ(copy.At(1, 1), 0u);
    EXPECT_EQ(copy.At(2, 3), 0u);  // the source has two rows only

    CDib32 stretched;
    stretched.Allocate(30, 4, 0, 0);
    stretched.PutImage(source, {0, 0, 30, 4}, kePutStretchNearest);
    EXPECT_EQ(stretched.At(0, 0), 0xFF000000u);
    EXPECT_EQ(stretched.At(29, 3), 0xFF00010Eu);
    EXPECT_EQ(stretched.At(3, 1), 0xFF000001u);  // 15 * 3 / 30, 2 * 1 / 4
    EXPECT_EQ(stretched.At(3, 2), 0xFF000101u);

    CDib32 untouched;
    untouched.Allocate(4, 4, 0, 0);
    untouched.PutImage(source, {0, 0, 4, 4}, 3);
    untouched.PutImage(source, {5, 5, 9, 9}, kePutCopy);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(untouched.At(x, y), 0u);
}

TEST(Dib32, FillSwapAndOwnership) {
    CDib32 dib;
    dib.Allocate(2, 2, 5, 6);
    EXPECT_EQ(dib.Rect(), (IntRect{5, 6, 7, 8}));
    dib.Fill(0x00112233);
    EXPECT_EQ(dib.At(1, 1), 0xFF112233u);
    dib.SwapRedBlue();
    EXPECT_EQ(dib.At(0, 0), 0xFF332211u);
    dib.Free();
    EXPECT_TRUE(dib.IsEmpty());
    dib.Fill(1);  // empty: nothing
    dib.SwapRedBlue();

    uint32_t outside[2] = {0x01020304, 0};
    CDib32 wrapped(outside, 2, 1);
    wrapped.SwapRedBlue();
    EXPECT_EQ(outside[0], 0x01040302u);
    wrapped.Free();
    EXPECT_EQ(outside[0], 0x01040302u);
}

TEST(Dib32, AntiAliasedPointsAndLines) {
    CDib32 dib;
    dib.Allocate(6, 6, 0, 0);
    dib.Fill(0x00FFFFFF);
    dib.DrawPointAA(1.5, 2.5, 0x000000, 1.0);
    // A quarter each: alpha int(255 * 0.25) = 63.
    uint32_t quarter = 0xFFFFFFFF;
    CDib32::BlendPixel(quarter, 63u << 24);
    for (auto [x, y] : {std::pair{1, 2}, {2, 2}, {2, 3}, {1, 3}}) EXPECT_EQ(dib.At(x, y), quarter) << x << "," << y;
    EXPECT_EQ(dib.At(0, 0), 0xFFFFFFFFu);

    // Off the buffer, or not a number: nothing, and nothing beyond the edge is touched.
    dib.Fill(0x00FFFFFF);
    for (double x : {-0.5, 5.5, 6.0, std::nan("")}) dib.DrawPointAA(x, 1, 0, 1.0);
    dib.DrawPointAA(5.0, 5.0, 0, 1.0);
    EXPECT_EQ(dib.At(5, 5), 0xFF000000u);

    CDib32 line;
    line.Allocate(12, 3, 0, 0);
    line.Fill(0x00FFFFFF);
    line.DrawLineAA(0, 1, 10, 1, 0, false, 1.0);
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(line.At(x, 1), 0xFF000000u) << x;
    EXPECT_EQ(line.At(11, 1), 0xFFFFFFFFu);

    line.Fill(0x00FFFFFF);
    line.DrawLineAA(0.5, 1, 10, 1, 0, true, 1.0);
    // Whole steps 1, 2 on, 3, 4 off, 5, 6 on...
    const bool on[] = {true, true, false, false, true, true, false, false, true, true};
    for (int step = 0; step < 10; ++step) {
        EXPECT_EQ(line.At(step + 1, 1) == 0xFF000000u, on[step]) << step;
    }
    // Far beyond the buffer: only its own pixels are drawn.
    line.DrawLineAA(-1e9, 0, 1e9, 0, 0, false, 1.0);
    EXPECT_EQ(line.At(11, 0), 0xFF000000u);
}

}  // namespace
