#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <random>
#include <vector>

#include "imagecore/copy/block_copy.h"
#include "imagecore/copy/copy_pixels.h"
#include "imagecore/create/image_create.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/progress/progress.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/view/access_views.h"

namespace {

void FillRandom(CImageBuffer& image, uint32_t seed) {
    std::mt19937 random(seed);
    const std::size_t bytes = std::size_t(CPixelFormat(image.GetAccessFormat()).GetBitsPerPixel()) * image.GetWidth() / 8;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        CImageRow row(&image, y);
        for (std::size_t i = 0; i < bytes; ++i) row.Pixels()[i] = uint8_t(random());
    }
}

std::vector<uint8_t> Pixels(CImageBuffer& image) {
    std::vector<uint8_t> out;
    const std::size_t bytes = std::size_t(CPixelFormat(image.GetAccessFormat()).GetBitsPerPixel()) * image.GetWidth() / 8;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        CImageRow row(&image, y);
        out.insert(out.end(), row.Pixels(), row.Pixels() + bytes);
    }
    return out;
}

CImageBuffer Make(int32_t w, int32_t h, EFormat f) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(w, h, f).GetCode(), 0);
    return image;
}

}  // namespace

TEST(BlockCopy, ChoosesTheKernelOfEachCase) {
    alignas(16) static uint8_t a[64], b[64];
    const CCpuFeatures sse{true, true}, mmx{true, false}, none{false, false};
    struct Case {
        CCpuFeatures features;
        std::size_t bytes;
        int32_t rows;
        int offset, stride;
        EBlockCopyKernel expected;
    } cases[] = {
        {sse, 15, 1, 0, 16, keBlockCopyPlain},
        {mmx, 64, 1, 0, 64, keBlockCopyMMX},
        {none, 64, 1, 0, 64, keBlockCopyPlain},
        {sse, 64, 2047, 0, 64, keBlockCopyAligned},
        {sse, 64, 2048, 0, 64, keBlockCopyAlignedStreaming},  // 131,072 bytes
        {sse, 20, 10, 0, 32, keBlockCopyUnaligned},           // 20 is not a multiple of 16
        {sse, 64, 10, 3, 64, keBlockCopyUnaligned},
        {sse, 64, 10, 0, 72, keBlockCopyUnaligned},
        {sse, 17, 7710, 1, 17, keBlockCopyUnaligned},  // 131,070 bytes: still cached
        {sse, 131071, 1, 0, 131072, keBlockCopyUnaligned},  // the largest cached copy
        {sse, 131072, 1, 1, 131072, keBlockCopyUnalignedStreaming},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBlockCopyKernel(c.features, c.bytes, c.rows, a + c.offset, c.stride, b, c.stride), c.expected)
            << c.bytes << " x " << c.rows;
    EXPECT_EQ(ChooseBlockCopyKernel(sse, 17, 7711, a + 1, 17, b, 17), keBlockCopyUnalignedStreaming);
}

// Every kernel copies exactly the bytes of a plain copy, for narrow and wide rows at every phase.
TEST(BlockCopy, EveryKernelMatchesAPlainCopy) {
    constexpr std::size_t kSize = 4096;
    alignas(16) static uint8_t source[kSize], destination[kSize], expected[kSize];
    std::mt19937 random(1);
    for (auto& byte : source) byte = uint8_t(random());
    const EBlockCopyKernel kernels[] = {keBlockCopyPlain, keBlockCopyMMX, keBlockCopyAligned, keBlockCopyAlignedStreaming,
                                        keBlockCopyUnaligned, keBlockCopyUnalignedStreaming};
    for (EBlockCopyKernel kernel : kernels)
        for (std::size_t bytes : {1u, 15u, 16u, 17u, 31u, 64u, 127u, 128u, 129u, 300u})
            for (int phase : {0, 1, 7, 15})
                for (int sourcePhase : {0, 5}) {
                    const std::ptrdiff_t stride = std::ptrdiff_t(bytes + 48) / 16 * 16;
                    std::memset(destination, 0xEE, kSize);
                    std::memset(expected, 0xEE, kSize);
                    for (int r = 0; r < 3; ++r)
                        std::memcpy(expected + phase + r * stride, source + sourcePhase + r * stride, bytes);
                    BlockCopy(kernel, destination + phase, stride, source + sourcePhase, stride, bytes, 3);
                    ASSERT_EQ(std::memcmp(destination, expected, kSize), 0)
                        << "kernel " << kernel << " bytes " << bytes << " phase " << phase << "/" << sourcePhase;
                }
}

TEST(CopyPixels, RefusesMismatchedViews) {
    CImageBuffer a = Make(100, 50, keFormatBGR), b = Make(100, 51, keFormatBGR), c = Make(100, 50, keFormatBGRA);
    CImageBuffer empty;
    EXPECT_EQ(CopyPixels(a, b).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyPixels(a, c).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyPixels(empty, empty).GetCode(), keErrBadArgument);
}

// Band runs split wherever either side's band ends; sizes around the streaming limit.
TEST(CopyPixels, FastPathAcrossBandsAndOddOrigins) {
    struct Case {
        int32_t width, height;
        EFormat format;
        IntRect sourceView, destinationView;
    } cases[] = {
        {64, 300, keFormatBGRA, {0, 0, 64, 300}, {0, 0, 64, 300}},
        {64, 400, keFormatBGRA, {0, 0, 64, 300}, {0, 100, 64, 400}},  // runs of 28, 100, 28, 100, 28, 16
        {331, 300, keFormatBGR, {3, 5, 330, 261}, {1, 37, 328, 293}},
        {7, 140, keFormatGrey, {1, 0, 6, 140}, {0, 0, 5, 140}},       // rows under 16 bytes
        {1024, 32, keFormatBGRA, {0, 0, 1024, 32}, {0, 0, 1024, 32}},  // 131,072 bytes, aligned
        {993, 132, keFormatGrey, {0, 0, 993, 132}, {0, 0, 993, 132}},  // 131,076 bytes, unaligned
        {131071, 1, keFormatGrey, {0, 0, 131071, 1}, {0, 0, 131071, 1}},  // 131,071 bytes, still cached
    };
    for (const Case& c : cases) {
        CImageBuffer sourceImage = Make(c.width, c.height + 10, c.format), destinationImage = Make(c.width, c.height + 10, c.format);
        FillRandom(sourceImage, 1);
        FillRandom(destinationImage, 2);
        CImageBuffer source, destination;
        source.CreateView(sourceImage, c.sourceView);
        destination.CreateView(destinationImage, c.destinationView);
        ASSERT_EQ(CopyPixels(destination, source).GetCode(), 0);
        EXPECT_EQ(Pixels(destination), Pixels(source)) << c.width << " x " << c.height;
    }
}

TEST(CopyPixels, RowPathWritesBackThroughTheDestinationsConverter) {
    CImageBuffer source = Make(3, 2, keFormatBGRA), destination = Make(3, 2, keFormatBGRxA);
    {
        CImageRow row(&source, 1);
        const uint8_t pixel[4] = {100, 100, 100, 128};
        std::memcpy(row.Pixels(), pixel, 4);
    }
    ASSERT_EQ(SetAccessFormat(destination, keFormatBGRA, keAccessReadWrite).GetCode(), 0);
    ASSERT_EQ(CopyPixels(destination, source).GetCode(), 0);
    ASSERT_EQ(SetAccessFormat(destination, keFormatNone, keAccessReadWrite).GetCode(), 0);
    CImageRow row(&destination, 1);
    EXPECT_EQ(std::vector<uint8_t>(row.Pixels(), row.Pixels() + 4), (std::vector<uint8_t>{50, 50, 50, 128}));
}

TEST(MergeUnderMask, MixTable) {
    struct Case {
        uint32_t d, b, m, expected;
    } cases[] = {{200, 100, 128, 150}, {200, 100, 255, 100}, {200, 100, 0, 200}, {1, 0, 128, 0}, {0, 255, 128, 128}};
    for (const Case& c : cases) EXPECT_EQ(MixUnderMask8(c.d, c.b, c.m), c.expected) << c.d << " " << c.b << " " << c.m;
    // The shift form would give 65,534 here.
    EXPECT_EQ(MixUnderMask16(0, 65535, 255), 65535u);
    EXPECT_EQ(MixUnderMask16(65535, 0, 0), 65535u);
    EXPECT_EQ(MixUnderMask16(200 * 257, 100 * 257, 128), 38500u);
}

TEST(MergeUnderMask, MergesUnderTheMaskAtAPoint) {
    CImageBuffer a = Make(4, 3, keFormatGreyA), b = Make(4, 3, keFormatGreyA), mask = Make(2, 1, keFormatGrey), out;
    {
        CImageRow row(&b, 2);
        for (int i = 0; i < 8; ++i) row.Pixels()[i] = 255;
        CImageRow m(&mask, 0);
        m.Pixels()[0] = 128;
        m.Pixels()[1] = 0;
    }
    const PixelPoint at{1, 2};
    ASSERT_EQ(MergeUnderMask(a, b, out, mask, keMergeWeighted, &at).GetCode(), 0);
    CImageRow row(&out, 2);
    // Alpha is mixed twice: 128, then mix (128, 255, 128) = 192.
    EXPECT_EQ(std::vector<uint8_t>(row.Pixels(), row.Pixels() + 8), (std::vector<uint8_t>{0, 0, 128, 192, 0, 0, 0, 0}));
    EXPECT_EQ(Pixels(a), std::vector<uint8_t>(24, 0));
}

TEST(MergeUnderMask, SixteenBitMergeReachesTheTop) {
    CImageBuffer a = Make(1, 1, keFormatBGR_u16), b = Make(1, 1, keFormatBGR_u16), mask = Make(1, 1, keFormatGrey), out;
    {
        CImageRow row(&b, 0);
        std::memset(row.Pixels(), 0xFF, 6);
        CImageRow(&mask, 0).Pixels()[0] = 255;
    }
    ASSERT_EQ(MergeUnderMask(a, b, out, mask, keMergeWeighted).GetCode(), 0);
    EXPECT_EQ(Pixels(out), std::vector<uint8_t>(6, 0xFF));
}

TEST(MergeUnderMask, RefusesMismatchedInputsWithNothingChanged) {
    CImageBuffer bgra = Make(4, 4, keFormatBGRA), bgr = Make(4, 4, keFormatBGR), mask = Make(4, 4, keFormatGrey);
    CImageBuffer greyAMask = Make(4, 4, keFormatGreyA), big = Make(5, 4, keFormatGrey), none;
    CImageBuffer out = Make(4, 4, keFormatBGRA);
    FillRandom(out, 4);
    const std::vector<uint8_t> before = Pixels(out);
    const PixelPoint shifted{1, 0};
    EXPECT_EQ(MergeUnderMask(bgra, bgr, out, mask, keMergeWeighted).GetCode(), keErrBadArgument);
    EXPECT_EQ(MergeUnderMask(bgra, bgra, out, greyAMask, keMergeWeighted).GetCode(), keErrBadArgument);
    EXPECT_EQ(MergeUnderMask(bgra, none, out, mask, keMergeWeighted).GetCode(), keErrBadArgument);
    EXPECT_EQ(MergeUnderMask(bgra, bgra, out, big, keMergeWeighted).GetCode(), keErrBadArgument);
    EXPECT_EQ(MergeUnderMask(bgra, bgra, out, mask, keMergeWeighted, &shifted).GetCode(), keErrBadArgument);
    EXPECT_EQ(Pixels(out), before);

    // Index images have no merge: the result is a plain copy of A.
    CImageBuffer indexA = Make(4, 4, keFormatIndex8), indexB = Make(4, 4, keFormatIndex8), copy;
    FillRandom(indexA, 5);
    FillRandom(indexB, 6);
    FillRandom(mask, 7);
    ASSERT_EQ(MergeUnderMask(indexA, indexB, copy, mask, keMergeWeighted).GetCode(), 0);
    EXPECT_EQ(Pixels(copy), Pixels(indexA));
}

TEST(CopyWithMaskAlpha, MaskBecomesAlpha) {
    ASSERT_TRUE(InitCoreTables(nullptr));
    CImageBuffer bgr = Make(3, 2, keFormatBGR), mask = Make(3, 2, keFormatGrey), out;
    FillRandom(bgr, 8);
    for (int y = 0; y < 2; ++y) std::memset(CImageRow(&mask, y).Pixels(), 200, 3);
    ASSERT_EQ(CopyWithMaskAlpha(nullptr, bgr, out, keFormatBGRA, &mask, nullptr, false).GetCode(), 0);
    const std::vector<uint8_t> colours = Pixels(bgr), pixels = Pixels(out);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * i, pixels.begin() + 4 * i + 3),
                  std::vector<uint8_t>(colours.begin() + 3 * i, colours.begin() + 3 * i + 3));
        EXPECT_EQ(pixels[4 * i + 3], 200);
    }

    // With the source's alpha multiplied in: 128 x 200 / 255 = 100.
    CImageBuffer bgra = Make(2, 1, keFormatBGRA);
    std::memset(CImageRow(&bgra, 0).Pixels(), 128, 8);
    const PixelPoint offset{1, 0};
    ASSERT_EQ(CopyWithMaskAlpha(nullptr, bgra, out, keFormatBGRA, &mask, GetMulDiv255Table(), true, &offset).GetCode(), 0);
    EXPECT_EQ(Pixels(out), (std::vector<uint8_t>{0, 0, 0, 0, 128, 128, 128, 100}));  // outside the mask stays 0

    // Without a mask only the colour is copied.
    ASSERT_EQ(CopyWithMaskAlpha(nullptr, bgra, out, keFormatBGRA, nullptr, nullptr, false).GetCode(), 0);
    EXPECT_EQ(Pixels(out), (std::vector<uint8_t>{128, 128, 128, 0, 128, 128, 128, 0}));

    CImageBuffer wide = Make(1, 1, keFormatBGRA_u16);
    std::memset(CImageRow(&wide, 0).Pixels(), 0xFF, 8);
    ASSERT_EQ(CopyWithMaskAlpha(nullptr, wide, out, keFormatBGRA_u16, &mask, nullptr, true).GetCode(), 0);
    uint16_t alpha;
    std::memcpy(&alpha, CImageRow(&out, 0).Pixels() + 6, 2);
    EXPECT_EQ(alpha, MixUnderMask16(0, 65535, 200));
    FreeCoreTables();
}

TEST(CopyWithMaskAlpha, RefusalsAndAbort) {
    CImageBuffer bgr = Make(3, 2, keFormatBGR), index1 = Make(8, 2, keFormatIndex1), mask16 = Make(3, 2, keFormatGrey_u16);
    CImageBuffer wide = Make(3, 2, keFormatBGR_u16), empty, out;
    EXPECT_EQ(CopyWithMaskAlpha(nullptr, bgr, out, keFormatBGR, nullptr, nullptr, false).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyWithMaskAlpha(nullptr, empty, out, keFormatBGRA, nullptr, nullptr, false).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyWithMaskAlpha(nullptr, index1, out, keFormatIndex8A, nullptr, nullptr, false).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyWithMaskAlpha(nullptr, bgr, out, keFormatBGRA_u16, nullptr, nullptr, false).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyWithMaskAlpha(nullptr, wide, out, keFormatBGRA_u16, &mask16, nullptr, false).GetCode(), keErrBadArgument);

    CProgress progress;
    progress.SetClock([] {
        static double t = 0;
        return t += 1;
    });
    progress.SetAbortCallback([](CProgress&) { return 1; });
    EXPECT_EQ(CopyWithMaskAlpha(&progress, bgr, out, keFormatBGRA, nullptr, nullptr, false).GetCode(), keErrAborted);
    EXPECT_FALSE(out.IsAllocated());
}

TEST(ByteRuns, ReplicateSwapReverse) {
    uint8_t out[16] = {};
    const uint8_t abc[3] = {1, 2, 3};
    ReplicateBytes(out, abc, 3, 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0}));
    uint8_t items[6] = {1, 2, 3, 4, 5, 6};
    ReverseItems(items, 2, 3);
    EXPECT_EQ(std::vector<uint8_t>(items, items + 6), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
    uint8_t left[4] = {1, 2, 3, 4}, right[4] = {5, 6, 7, 8};
    SwapItemsReversed(left, right, 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(left, left + 4), (std::vector<uint8_t>{8, 7, 6, 5}));
    EXPECT_EQ(std::vector<uint8_t>(right, right + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
}
