#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/rowops/cpu_features.h"
#include "imagecore/vector/vector_ops.h"

namespace {

// Runs an operation bound directly to the pair over one row.
void RunOp(const CRowOp& op, EFormat destinationFormat, void* destination, EFormat sourceFormat, const void* source,
           int32_t width, int32_t x = 0, const uint32_t* palette = nullptr, int32_t paletteCount = 0) {
    RowOpArgs args;
    args.destination = {destinationFormat, width, static_cast<uint8_t*>(destination), paletteCount, palette, x};
    args.source = {sourceFormat, width, static_cast<const uint8_t*>(source)};
    CRowProcessor processor;
    ASSERT_TRUE(processor.Bind(op, args, keKernelBest));
    ASSERT_FALSE(processor.IsConverting());
    EXPECT_EQ(processor.Run(args).GetCode(), 0);
}

std::vector<uint16_t> Words(std::initializer_list<uint16_t> w) { return w; }

}  // namespace

TEST(ChannelKernels, GetTakesTheChannelOfEveryFormat) {
    ASSERT_NE(GetUnpremultiplyTable(), nullptr);
    struct Case {
        EFormat source;
        std::vector<uint8_t> pixel;
        int32_t channel;
        bool raw;
        uint8_t expected;
    } cases[] = {
        {keFormatGrey, {77}, keChannelNumberGrey, false, 77},
        {keFormatGreyA, {10, 20}, keChannelNumberAlpha, false, 20},
        {keFormatGreyA, {10, 20}, keChannelNumberGrey, false, 10},
        {keFormatIndex8A, {3, 99}, keChannelNumberAlpha, false, 99},
        {keFormatBGR, {10, 20, 30}, keChannelNumberRed, false, 30},
        {keFormatBGR, {10, 20, 30}, keChannelNumberAlpha, false, 255},
        {keFormatBGRA, {10, 20, 30, 40}, keChannelNumberRed, false, 30},
        {keFormatBGRA, {10, 20, 30, 40}, keChannelNumberAlpha, false, 40},
        {keFormatBGRxA, {50, 50, 50, 128}, keChannelNumberGreen, false, 99},
        {keFormatBGRxA, {50, 50, 50, 128}, keChannelNumberGreen, true, 50},
        {keFormatBGRxA, {50, 50, 50, 128}, keChannelNumberAlpha, false, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CPixelFormat(c.source).GetName());
        std::vector<uint8_t> row;
        for (int i = 0; i < 3; ++i) row.insert(row.end(), c.pixel.begin(), c.pixel.end());
        uint8_t out[3] = {};
        RunOp(CChannelGet(c.channel, c.raw), keFormatGrey, out, c.source, row.data(), 3);
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[2], c.expected);
    }
    struct WideCase {
        EFormat source;
        std::vector<uint16_t> pixel;
        int32_t channel;
        uint16_t expected;
    } wide[] = {
        {keFormatGrey_u16, {1234}, keChannelNumberGrey, 1234},
        {keFormatGrey_u16, {1234}, keChannelNumberAlpha, 65535},
        {keFormatGreyA_u16, {1, 60000}, keChannelNumberAlpha, 60000},
        {keFormatBGR_u16, {1, 2, 65535}, keChannelNumberRed, 65535},
        {keFormatBGR_u16, {1, 2, 3}, keChannelNumberAlpha, 65535},
        {keFormatBGRA_u16, {1, 2, 3, 4}, keChannelNumberGreen, 2},
    };
    for (const WideCase& c : wide) {
        SCOPED_TRACE(CPixelFormat(c.source).GetName());
        std::vector<uint16_t> row;
        for (int i = 0; i < 2; ++i) row.insert(row.end(), c.pixel.begin(), c.pixel.end());
        uint16_t out[2] = {};
        RunOp(CChannelGet(c.channel), keFormatGrey_u16, out, c.source, row.data(), 2);
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[1], c.expected);
    }
}

TEST(ChannelKernels, SetWritesOnlyTheChannel) {
    ASSERT_NE(GetUnpremultiplyTable(), nullptr);
    const uint8_t grey[2] = {200, 200};
    struct Case {
        EFormat destination;
        std::vector<uint8_t> before;
        int32_t channel;
        std::vector<uint8_t> after;
    } cases[] = {
        {keFormatGrey, {1}, keChannelNumberGrey, {200}},
        {keFormatGreyA, {1, 2}, keChannelNumberAlpha, {1, 200}},
        {keFormatIndex8A, {1, 2}, keChannelNumberGrey, {200, 2}},
        {keFormatBGR, {1, 2, 3}, keChannelNumberAlpha, {1, 2, 3}},
        {keFormatBGR, {1, 2, 3}, keChannelNumberGreen, {1, 200, 3}},
        {keFormatBGRA, {1, 2, 3, 4}, keChannelNumberAlpha, {1, 2, 3, 200}},
        {keFormatBGRxA, {50, 50, 50, 128}, keChannelNumberBlue, {100, 50, 50, 128}},
        {keFormatBGRxA, {50, 50, 50, 128}, keChannelNumberAlpha, {50, 50, 50, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CPixelFormat(c.destination).GetName());
        std::vector<uint8_t> row = c.before;
        row.insert(row.end(), c.before.begin(), c.before.end());
        RunOp(CChannelSet(c.channel), c.destination, row.data(), keFormatGrey, grey, 2);
        std::vector<uint8_t> expected = c.after;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(row, expected);
    }
    const uint16_t wideGrey[1] = {40000};
    auto bgr = Words({1, 2, 3});
    RunOp(CChannelSet(keChannelNumberAlpha), keFormatBGR_u16, bgr.data(), keFormatGrey_u16, wideGrey, 1);
    EXPECT_EQ(bgr, Words({1, 2, 3}));
    auto bgra = Words({1, 2, 3, 4});
    RunOp(CChannelSet(keChannelNumberRed), keFormatBGRA_u16, bgra.data(), keFormatGrey_u16, wideGrey, 1);
    EXPECT_EQ(bgra, Words({1, 2, 40000, 4}));
    auto greyA = Words({1, 2});
    RunOp(CChannelSet(keChannelNumberAlpha), keFormatGreyA_u16, greyA.data(), keFormatGrey_u16, wideGrey, 1);
    EXPECT_EQ(greyA, Words({1, 40000}));
}

TEST(FillKernels, FillEveryFormat) {
    const uint32_t colour = 17 | 34 << 8 | 51 << 16 | 128u << 24;
    const uint32_t palette[3] = {0x000000, 0x332211, 0xFFFFFF};  // entry 1 is the colour
    struct Case {
        EFormat format;
        int32_t index;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {keFormatGrey, -1, {30}},
        {keFormatGreyA, -1, {30, 128}},
        {keFormatGrey_u16, -1, {30, 30}},
        {keFormatGreyA_u16, -1, {30, 30, 128, 128}},
        {keFormatBGR, -1, {51, 34, 17}},
        {keFormatBGR_u16, -1, {51, 51, 34, 34, 17, 17}},
        {keFormatBGRA, -1, {51, 34, 17, 128}},
        {keFormatBGRA_u16, -1, {51, 51, 34, 34, 17, 17, 128, 128}},
        {keFormatBGRxA, -1, {26, 17, 9, 128}},
        {keFormatIndex8, -1, {1}},
        {keFormatIndex8, 2, {2}},
        {keFormatIndex8A, -1, {1, 128}},
    };
    for (EFastKernelMode mode : {keFastKernelsOff, keFastKernelsOn})
        for (const Case& c : cases) {
            SetFastKernelMode(mode);
            SCOPED_TRACE(CPixelFormat(c.format).GetName());
            // 21 pixels, misaligned by one byte, reach every head, body and tail of the fast fill.
            const int32_t width = 21;
            std::vector<uint8_t> row(c.pixel.size() * width + 2, 0xEE);
            RunOp(CRowFill(colour, c.index), c.format, row.data() + 1, keFormatNone, nullptr, width, 0, palette, 3);
            EXPECT_EQ(row.front(), 0xEE);
            EXPECT_EQ(row.back(), 0xEE);
            for (int32_t i = 0; i < width; ++i)
                EXPECT_TRUE(std::equal(c.pixel.begin(), c.pixel.end(), row.begin() + 1 + i * c.pixel.size())) << i;
        }
    SetFastKernelMode(keFastKernelsProbe);
}

TEST(FillKernels, PackedRowsChangeOnlyTheirBits) {
    const uint32_t palette[2] = {0x000000, 0xFFFFFF};
    uint8_t bits[2] = {0xFF, 0xFF};
    RunOp(CRowFill(0, 0), keFormatIndex1, bits, keFormatNone, nullptr, 5, 6, palette, 2);
    EXPECT_EQ(bits[0], 0xFC);
    EXPECT_EQ(bits[1], 0x1F);
    RunOp(CRowFill(0xFFFFFF), keFormatIndex1, bits, keFormatNone, nullptr, 5, 6, palette, 2);
    EXPECT_EQ(bits[0], 0xFF);
    EXPECT_EQ(bits[1], 0xFF);

    uint8_t nibbles[3] = {0x12, 0x34, 0x56};
    RunOp(CRowFill(0, 9), keFormatIndex4, nibbles, keFormatNone, nullptr, 4, 1, palette, 2);
    EXPECT_EQ(nibbles[0], 0x19);
    EXPECT_EQ(nibbles[1], 0x99);
    EXPECT_EQ(nibbles[2], 0x96);

    uint8_t two[2] = {0xAA, 0xAA};
    EXPECT_EQ(ClearBits(two, 0, 1, 10), 2u);
    EXPECT_EQ(two[0], 0xAA);
    EXPECT_EQ(SetBits(two, 3, 2, 2), 0u);
    EXPECT_EQ(two[0], 0xBA);
}

TEST(MaskKernel, ScalesTheAlphaOrOnlyElement) {
    struct Case {
        uint8_t opacity;
        bool invert;
        uint8_t expected;
    } cases[] = {{255, false, 100}, {255, true, 100}, {128, false, 50}};
    const uint8_t mask[1] = {128};
    for (const Case& c : cases) {
        uint8_t pixel[4] = {1, 2, 3, 200};
        CRowMask op;
        op.SetOpacity(c.opacity);
        op.SetInvert(c.invert);
        RunOp(op, keFormatBGRA, pixel, keFormatGrey, mask, 1);
        EXPECT_EQ(pixel[3], c.expected);
        EXPECT_EQ(pixel[0], 1);
    }
    uint8_t bgr[3] = {200, 7, 7};
    RunOp(CRowMask(), keFormatBGR, bgr, keFormatGrey, mask, 1);
    EXPECT_EQ(bgr[0], 100);
    EXPECT_EQ(bgr[1], 7);

    // Mixed depths: the weight's size decides the mix.
    uint16_t wide[4] = {1, 2, 3, 40000};
    RunOp(CRowMask(), keFormatBGRA_u16, wide, keFormatGrey, mask, 1);
    EXPECT_EQ(wide[3], 20078);  // 40000 * 128 / 255 rounded
    uint16_t full[4] = {1, 2, 3, 65535};
    const uint8_t opaque[1] = {255};
    RunOp(CRowMask(), keFormatBGRA_u16, full, keFormatGrey, opaque, 1);
    EXPECT_EQ(full[3], 65535);
    const uint16_t wideMask[2] = {32768, 0};  // GreyA_u16: alpha 0 is the weight
    uint8_t greyA[2] = {9, 200};
    RunOp(CRowMask(), keFormatGreyA, greyA, keFormatGreyA_u16, wideMask, 1);
    EXPECT_EQ(greyA[1], 0);
    const uint16_t halfMask[1] = {32768};
    RunOp(CRowMask(), keFormatGreyA, greyA + 0, keFormatGrey_u16, halfMask, 1);
    EXPECT_EQ(greyA[1], 0);
    uint8_t grey[1] = {200};
    RunOp(CRowMask(), keFormatGrey, grey, keFormatGrey_u16, halfMask, 1);
    EXPECT_EQ(grey[0], 100);

    uint8_t bits[1] = {0xAB};
    RunOp(CRowMask(), keFormatIndex1, bits, keFormatGrey, mask, 8);
    EXPECT_EQ(bits[0], 0xAB);
}

TEST(GatherKernel, TakesThePositionOfEveryPixel) {
    const int32_t positions[3] = {2, 2, 0};
    struct Case {
        EFormat format;
        int bytes;
    } cases[] = {{keFormatGrey, 1}, {keFormatIndex8, 1}, {keFormatIndex8A, 2}, {keFormatGreyA, 2},
                 {keFormatGrey_u16, 2}, {keFormatBGR, 3}, {keFormatGreyA_u16, 4}, {keFormatGrey_f32, 4},
                 {keFormatBGRA, 4}, {keFormatBGRxA, 4}, {keFormatBGR_u16, 6}, {keFormatBGRA_u16, 8},
                 {keFormatBGRxA_u16, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CPixelFormat(c.format).GetName());
        std::vector<uint8_t> source(3 * c.bytes), out(3 * c.bytes);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i + 1);
        RunOp(CRowCopyIndexed(positions), c.format, out.data(), c.format, source.data(), 3);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.bytes, source.begin() + 2 * c.bytes));
        EXPECT_TRUE(std::equal(out.begin() + c.bytes, out.begin() + 2 * c.bytes, source.begin() + 2 * c.bytes));
        EXPECT_TRUE(std::equal(out.begin() + 2 * c.bytes, out.end(), source.begin()));
    }
    // Bits and nibbles: destination from position x, every other bit kept.
    const uint8_t sourceBits[1] = {0xA0};  // pixels 1, 0, 1, 0
    const int32_t bitPositions[3] = {0, 1, 2};
    uint8_t bits[1] = {0x00};
    RunOp(CRowCopyIndexed(bitPositions), keFormatIndex1, bits, keFormatIndex1, sourceBits, 3, 3);
    EXPECT_EQ(bits[0], 0x14);
    const uint8_t sourceNibbles[2] = {0x12, 0x34};
    const int32_t nibblePositions[2] = {3, 0};
    uint8_t nibbles[2] = {0xFF, 0xFF};
    RunOp(CRowCopyIndexed(nibblePositions), keFormatIndex4, nibbles, keFormatIndex4, sourceNibbles, 2, 1);
    EXPECT_EQ(nibbles[0], 0xF4);
    EXPECT_EQ(nibbles[1], 0x1F);
}

TEST(ChannelKernels, ClonesKeepTheirParameters) {
    CRowFill fill(0x123456, 7);
    auto clone = fill.Clone();
    EXPECT_EQ(static_cast<CRowFill&>(*clone).Colour(), 0x123456u);
    EXPECT_EQ(static_cast<CRowFill&>(*clone).Index(), kFindPaletteIndex);
    CRowMask mask;
    mask.SetOpacity(9);
    mask.SetInvert(true);
    auto maskClone = mask.Clone();
    EXPECT_EQ(static_cast<CRowMask&>(*maskClone).Opacity(), 9);
    EXPECT_TRUE(static_cast<CRowMask&>(*maskClone).Invert());
    CChannelGet get(2, true);
    auto getClone = get.Clone();
    EXPECT_EQ(static_cast<CChannelGet&>(*getClone).Channel(), 2);
    EXPECT_TRUE(static_cast<CChannelGet&>(*getClone).Raw());
}

// ---- vector operations

TEST(VectorOps, WrapAtTheLimits) {
    const U16VectorOps& u = GetU16VectorOps();
    const S16VectorOps& s = GetS16VectorOps();
    std::array<uint16_t, 32> a;
    a.fill(65535);
    std::array<uint16_t, 32> ones;
    ones.fill(1);
    u.add(a.data(), ones.data(), a.size());
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[31], 0);
    u.subtract(a.data(), ones.data(), 3);
    EXPECT_EQ(a[2], 65535);

    uint8_t narrow[8];
    std::array<uint16_t, 8> big;
    big.fill(40000);
    u.narrowToBytes(narrow, big.data(), 8);
    EXPECT_EQ(narrow[7], 255);
    const int16_t signedValues[4] = {-32768, -1, 255, 32767};
    s.narrowToBytes(narrow, signedValues, 4);
    EXPECT_EQ(narrow[0], 0);
    EXPECT_EQ(narrow[2], 255);
    EXPECT_EQ(narrow[3], 255);

    int16_t signedA[2] = {32767, -32768};
    const int16_t signedOne[2] = {1, 1};
    s.add(signedA, signedOne, 2);
    EXPECT_EQ(signedA[0], -32768);
    EXPECT_EQ(signedA[1], -32767);

    int16_t copied[2];
    const int16_t mixed[2] = {-5, 7};
    s.copyClamped(copied, mixed, 2);
    EXPECT_EQ(copied[0], 0);
    EXPECT_EQ(copied[1], 7);

    uint16_t orA[5] = {0x0F00, 0x0F00, 0x0F00, 0x0F00, 0x0F00}, orB[5] = {0x00F0, 0x00F0, 0x00F0, 0x00F0, 0x00F0}, orOut[5];
    u.bitOr(orOut, orA, orB, 5);
    EXPECT_EQ(orOut[4], 0x0FF0);

    uint16_t m[2] = {65535, 3};
    const uint16_t f[2] = {65535, 2};
    u.multiplyAdd(m, m, f, 2);  // 65535 + 65535 * 65535 and 3 + 6, modulo 65,536
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 9);

    uint16_t scaled[1] = {1};
    const uint16_t sixty[1] = {60000};
    u.addScaled(scaled, sixty, 65535.9, 1);  // k truncates to 65535
    EXPECT_EQ(scaled[0], uint16_t(1 + 60000u * 65535u));
    u.addScaled(scaled, sixty, 65536, 1);  // low 16 bits 0: nothing
    EXPECT_EQ(scaled[0], uint16_t(1 + 60000u * 65535u));
    u.addNumber(scaled, 131072, 1);
    EXPECT_EQ(scaled[0], uint16_t(1 + 60000u * 65535u));
}

TEST(VectorOps, DivideShiftsDividesOrRefusesZero) {
    const U16VectorOps& u = GetU16VectorOps();
    const S16VectorOps& s = GetS16VectorOps();
    uint16_t v[3] = {65535, 48, 7};
    EXPECT_EQ(u.divideByNumber(v, 8, 3), 0);
    EXPECT_EQ(v[0], 8191);
    EXPECT_EQ(v[1], 6);
    EXPECT_EQ(u.divideByNumber(v, 6, 3), 0);
    EXPECT_EQ(v[0], 1365);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(u.divideByNumber(v, 1, 3), 0);
    EXPECT_EQ(v[0], 1365);
    for (double zero : {0.0, 0.9, 65536.0}) {
        EXPECT_EQ(u.divideByNumber(v, zero, 3), 101);
        EXPECT_EQ(v[0], 1365);
    }
    int16_t w[2] = {-32768, -1};
    EXPECT_EQ(s.divideByNumber(w, 2, 2), 0);  // arithmetic shift
    EXPECT_EQ(w[0], -16384);
    EXPECT_EQ(w[1], -1);
    int16_t x[2] = {-32768, -7};
    EXPECT_EQ(s.divideByNumber(x, -1, 2), 0);  // -32768 / -1 wraps
    EXPECT_EQ(x[0], -32768);
    EXPECT_EQ(x[1], 7);
    EXPECT_EQ(s.divideByNumber(x, 0, 2), 101);
    EXPECT_EQ(x[1], 7);
}

TEST(VectorOps, ShiftsMinMaxCorrelationAndRecords) {
    const U16VectorOps& u = GetU16VectorOps();
    const S16VectorOps& s = GetS16VectorOps();
    uint16_t v[2] = {0x8001, 3};
    u.shiftRight(v, 0, 2);
    EXPECT_EQ(v[0], 0x8001);
    u.shiftRight(v, 1, 2);
    EXPECT_EQ(v[0], 0x4000);
    u.shiftLeft(v, 2, 2);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 4);
    u.shiftRight(v, 40, 2);
    EXPECT_EQ(v[1], 0);
    int16_t w[2] = {-32768, 16};
    s.shiftRight(w, 40, 2);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(w[1], 0);

    const int16_t values[4] = {5, -32768, 32767, 0};
    int16_t low = 99, high = 99;
    s.minMax(&low, &high, values, 0);
    EXPECT_EQ(low, 99);
    s.minMax(&low, &high, values, 4);
    EXPECT_EQ(low, -32768);
    EXPECT_EQ(high, 32767);

    uint16_t input[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double weights[3] = {1.0, 2.5, -1.4};  // 2.5 rounds to 2
    uint16_t out[8] = {};
    EXPECT_EQ(u.correlate(out, 7, input, 10, weights, 3), 8);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(u.correlate(out, 8, input, 10, weights, 3), 0);
    EXPECT_EQ(out[0], 1 * 1 + 2 * 2 - 3);
    EXPECT_EQ(out[7], 8 + 2 * 9 - 10);

    uint16_t record[18], copy[13] = {};
    for (int i = 0; i < 18; ++i) record[i] = uint16_t(100 + i);
    u.recordCopy(copy, record);
    EXPECT_EQ(copy[5], 105);
    EXPECT_EQ(copy[6], 107);
    EXPECT_EQ(copy[11], 112);
    EXPECT_EQ(copy[12], 117);

    uint16_t filled[3];
    u.fillNumber(filled, -1.5, 3);  // truncates to -1: 0xFFFF
    EXPECT_EQ(filled[2], 65535);
    uint8_t bytes[3] = {0, 128, 255};
    u.widenBytes(filled, bytes, 3);
    EXPECT_EQ(filled[2], 255);
}
