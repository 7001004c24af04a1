#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "imagecore/create/image_create.h"
#include "imagecore/image/palettes.h"
#include "imagecore/view/access_views.h"

namespace {

std::vector<uint8_t> Row(CImageBuffer& image, int32_t y, std::size_t bytes) {
    CImageRow row(&image, y);
    return {row.Pixels(), row.Pixels() + bytes};
}

// A packed bitmap: header, palette, rows as given (already padded).
std::vector<uint8_t> PackedDib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                               uint32_t clrUsed, const std::vector<uint8_t>& rows) {
    DibHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = bits;
    header.biClrUsed = clrUsed;
    std::vector<uint8_t> dib(sizeof header + palette.size() * 4 + rows.size());
    std::memcpy(dib.data(), &header, sizeof header);
    if (!palette.empty()) std::memcpy(dib.data() + sizeof header, palette.data(), palette.size() * 4);
    if (!rows.empty()) std::memcpy(dib.data() + sizeof header + palette.size() * 4, rows.data(), rows.size());
    return dib;
}

}  // namespace

TEST(CreateFromPackedDIB, BottomUpAndTopDownRows) {
    // 24 bits, width 3: rows of 9 bytes padded to 12.
    std::vector<uint8_t> rows(24, 0);
    for (int i = 0; i < 9; ++i) rows[i] = uint8_t(10 + i), rows[12 + i] = uint8_t(50 + i);
    for (int32_t height : {2, -2}) {
        CImageBuffer image;
        ASSERT_EQ(CreateFromPackedDIB(image, PackedDib(3, height, 24, {}, 0, rows).data()).GetCode(), 0);
        EXPECT_EQ(image.GetFormat(), keFormatBGR);
        EXPECT_EQ(image.GetHeight(), 2);
        EXPECT_EQ(Row(image, 0, 9)[0], height > 0 ? 50 : 10);  // bottom-up: row 0 is the second in memory
    }
}

TEST(CreateFromPackedDIB, PaletteSizedByColoursUsed) {
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[i] = MakePaletteEntry(uint8_t(i * 16), 1, 2);
    const std::vector<uint8_t> rows = {3, 15, 0, 0};
    CImageBuffer image;
    ASSERT_EQ(CreateFromPackedDIB(image, PackedDib(2, 1, 8, palette, 16, rows).data()).GetCode(), 0);
    EXPECT_EQ(image.GetFormat(), keFormatIndex8);
    EXPECT_EQ(image.GetPaletteCount(), 16);
    EXPECT_EQ(Row(image, 0, 2), (std::vector<uint8_t>{3, 15}));  // the pixels start right after 16 entries
    EXPECT_EQ(image.GetPalette()[15], palette[15]);

    std::vector<uint32_t> ramp(GreyRampPalette.begin(), GreyRampPalette.end());
    CImageBuffer grey, greyA;
    ASSERT_EQ(CreateFromPackedDIB(grey, PackedDib(2, 1, 8, ramp, 0, rows).data()).GetCode(), 0);
    EXPECT_EQ(grey.GetFormat(), keFormatGrey);
    ASSERT_EQ(CreateFromPackedDIB(greyA, PackedDib(2, 1, 16, ramp, 0, rows).data()).GetCode(), 0);
    EXPECT_EQ(greyA.GetFormat(), keFormatGreyA);
}

TEST(CreateFromPackedDIB, RefusalsAndEmptyBitmaps) {
    CImageBuffer image;
    EXPECT_EQ(CreateFromPackedDIB(image, PackedDib(2, 1, 2, {0, 0, 0, 0}, 0, {0, 0, 0, 0}).data()).GetCode(), keErrBadArgument);
    EXPECT_EQ(CreateFromPackedDIB(image, PackedDib(2, 1, 8, std::vector<uint32_t>(256), 0, {0, 0, 0, 0}).data(), keFormatBGRA)
                  .GetCode(),
              keErrBadArgument);
    EXPECT_FALSE(image.IsAllocated());
    ASSERT_EQ(CreateFromPackedDIB(image, PackedDib(0, 5, 24, {}, 0, {}).data()).GetCode(), 0);
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(Row(image, 0, 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(CreateFromPageBlock(image, CPageBlockPtr()).GetCode(), keErrBadArgument);

    const std::vector<uint8_t> dib = PackedDib(1, 1, 32, {}, 0, {1, 2, 3, 4});
    CPageBlockPtr block = CreatePageBlock(dib.size(), true, keMemoryVirtual);
    ASSERT_TRUE(block);
    CPageLock lock;
    std::memcpy(lock.Lock(block), dib.data(), dib.size());
    lock.Unlock();
    ASSERT_EQ(CreateFromPageBlock(image, block).GetCode(), 0);
    EXPECT_EQ(Row(image, 0, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(CreateFromMemory, RefusesBadDescriptors) {
    uint8_t bits[4] = {};
    const ImageBitsDesc good{keFormatGrey, 2, 2, bits, 2};
    ImageBitsDesc cases[] = {good, good, good, good, good};
    cases[0].format = keFormatNone;
    cases[1].width = 0;
    cases[2].bits = nullptr;
    cases[3].stride = 0;
    cases[4].format = keFormatCustom;
    CImageBuffer image;
    for (const ImageBitsDesc& desc : cases) EXPECT_EQ(CreateFromMemory(image, desc).GetCode(), keErrBadArgument);
    ASSERT_EQ(CreateFromMemory(image, good).GetCode(), 0);
}

TEST(MakeOrRefill, KeepsStorageOfTheRightSize) {
    CImageBuffer image;
    const CColorRef red(255, 0, 0, 255);
    ASSERT_EQ(CreateBGRA(image, 100, 50, &red).GetCode(), 0);
    EXPECT_EQ(Row(image, 49, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    const uint8_t* before = image.GetRowOrThrow(0);
    ASSERT_EQ(CreateBGRA(image, 100, 50).GetCode(), 0);
    EXPECT_EQ(image.GetRowOrThrow(0), before);
    EXPECT_EQ(Row(image, 49, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    ASSERT_EQ(CreateBGR(image, 100, 51).GetCode(), 0);
    EXPECT_EQ(image.GetFormat(), keFormatBGR);
    ASSERT_EQ(CreateGreyA(image, 3, 3).GetCode(), 0);
    ASSERT_EQ(CreateGrey(image, 3, 3, &red).GetCode(), 0);
    EXPECT_EQ(Row(image, 2, 1)[0], 76);
}

TEST(CreateCopy, CopiesTheViewAndKeepsItsPlace) {
    CImageBuffer image, view, copy;
    const CColorRef grey(9, 9, 9, 255);
    ASSERT_EQ(CreateBGRA(image, 40, 40, &grey).GetCode(), 0);
    view.CreateView(image, {10, 10, 20, 20});
    ASSERT_EQ(CreateCopy(copy, view).GetCode(), 0);
    EXPECT_EQ(copy.GetViewRect(), (IntRect{10, 10, 20, 20}));
    EXPECT_EQ(copy.GetOriginX(), 0);
    EXPECT_EQ(copy.GetWidth(), 10);
    EXPECT_EQ(CreateCopy(copy, copy).GetCode(), 0);

    // A channel view is copied as the grey image it delivers.
    ASSERT_EQ(SetChannelView(image, keChannelRed, keAccessRead).GetCode(), 0);
    ASSERT_EQ(CreateCopy(copy, image).GetCode(), 0);
    EXPECT_EQ(copy.GetFormat(), keFormatGrey);
    EXPECT_EQ(Row(copy, 39, 1)[0], 9);

    CImageBuffer compatible;
    ASSERT_EQ(CreateCompatible(compatible, 5, 5, image, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(compatible.GetFormat(), keFormatBGRA);
    EXPECT_EQ(compatible.GetChannelView(), keChannelRed);
}

namespace {

// Runs the slices of a few rows each, last first, each on a thread of its own, and notes them.
struct ReversedSlicer final : IRowSlicer {
    int32_t calls = 0, count = -1, throwCode = 0;
    std::size_t rowBytes = 0;
    std::vector<std::pair<int32_t, int32_t>> slices;
    void ForSlices(int32_t rows, std::size_t bytes, const std::function<void(int32_t, int32_t)>& body) override {
        ++calls, count = rows, rowBytes = bytes;
        if (throwCode) throw CJException(throwCode);
        std::vector<std::thread> threads;
        for (int32_t last = rows; last > 0; last -= 3) {
            slices.emplace_back(std::max(0, last - 3), last);
            threads.emplace_back(body, std::max(0, last - 3), last);
        }
        for (auto& thread : threads) thread.join();
    }
};

}  // namespace

TEST(CreateCopy, InSlicesGivesTheBytesOfTheCopyInOneGo) {
    CImageBuffer bgra, grey, indexed, channel, access;
    ASSERT_EQ(CreateBGRA(bgra, 40, 40).GetCode(), 0);
    for (int32_t y = 0; y < 40; ++y) {
        CImageRow row(&bgra, y);
        for (int32_t i = 0; i < 160; ++i) row.Pixels()[i] = uint8_t(y * 7 + i);
    }
    const CColorRef grey9(9, 9, 9, 255);
    ASSERT_EQ(CreateGrey(grey, 13, 11, &grey9).GetCode(), 0);
    ASSERT_EQ(indexed.Create(8, 8, keFormatIndex8).GetCode(), 0);
    channel.ShareFrom(bgra);
    ASSERT_EQ(SetChannelView(channel, keChannelRed, keAccessRead).GetCode(), 0);
    access.ShareFrom(bgra);
    ASSERT_EQ(SetAccessFormat(access, keFormatBGR, keAccessRead).GetCode(), 0);
    CImageBuffer view;
    view.CreateView(bgra, {10, 5, 30, 25});

    struct Case {
        const char* name;
        CImageBuffer* source;
        bool sliced;  // whether its rows go to the slicer
    } cases[] = {{"colour", &bgra, true},     {"grey", &grey, true},        {"view", &view, true},
                 {"indexed", &indexed, false}, {"channel view", &channel, false}, {"access format", &access, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBuffer whole, sliced;
        ASSERT_EQ(CreateCopy(whole, *c.source).GetCode(), 0);
        ReversedSlicer slicer;
        ASSERT_EQ(CreateCopy(sliced, *c.source, slicer).GetCode(), 0);
        EXPECT_EQ(slicer.calls, c.sliced ? 1 : 0);
        EXPECT_EQ(sliced.GetFormat(), whole.GetFormat());
        EXPECT_EQ(sliced.GetViewRect(), whole.GetViewRect());
        const std::size_t bytes = std::size_t(whole.GetWidth()) * whole.GetBitsPerPixel() / 8;
        if (c.sliced) {
            EXPECT_EQ(slicer.count, whole.GetHeight());
            EXPECT_EQ(slicer.rowBytes, bytes);
        }
        for (int32_t y = 0; y < whole.GetHeight(); ++y) EXPECT_EQ(Row(sliced, y, bytes), Row(whole, y, bytes)) << y;
    }

    // What a slice throws is the copy's result; a copy onto itself is left alone.
    ReversedSlicer failing;
    failing.throwCode = keErrOutOfMemory;
    CImageBuffer copy;
    EXPECT_EQ(CreateCopy(copy, bgra, failing).GetCode(), keErrOutOfMemory);
    ReversedSlicer unused;
    EXPECT_EQ(CreateCopy(bgra, bgra, unused).GetCode(), 0);
    EXPECT_EQ(unused.calls, 0);
    EXPECT_EQ(Row(bgra, 39, 3), (std::vector<uint8_t>{uint8_t(39 * 7), uint8_t(39 * 7 + 1), uint8_t(39 * 7 + 2)}));
}

TEST(CopyRect, CopiesBetweenRectanglesAndRefusesMismatches) {
    CImageBuffer source, destination;
    const CColorRef white(255, 255, 255, 255);
    ASSERT_EQ(CreateGrey(source, 8, 8, &white).GetCode(), 0);
    ASSERT_EQ(CreateGrey(destination, 8, 8).GetCode(), 0);
    ASSERT_EQ(CopyRect(destination, source, {0, 0, 2, 2}, {5, 6, 7, 8}).GetCode(), 0);
    EXPECT_EQ(Row(destination, 6, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 255, 255, 0}));
    EXPECT_EQ(Row(destination, 5, 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(CopyRect(destination, source, {0, 0, 2, 2}, {0, 0, 3, 2}).GetCode(), keErrBadArgument);
    EXPECT_EQ(CopyRect(destination, source, {0, 0, 2, 2}, {7, 7, 9, 9}).GetCode(), keErrBadArgument);
}

TEST(Fill, EveryAccessFormat) {
    struct Case {
        EFormat format;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {keFormatIndex8, {1}},  // the colour cube's entry 1 is (0, 0, 51)
        {keFormatGrey, {(77 * 0 + 151 * 0 + 28 * 51) >> 8}},
        {keFormatGreyA, {5, 128}},
        {keFormatBGR, {51, 0, 0}},
        {keFormatBGRxA, {51, 0, 0, 128}},
        {keFormatBGRA_u16, {0x33, 0x33, 0, 0, 0, 0, 0x80, 0x80}},
        {keFormatGreyA_u16, {0x99, 0x05, 0x80, 0x80}},
    };
    const CColorRef colour(0, 0, 51, 128);
    for (const Case& c : cases) {
        CImageBuffer image;
        ASSERT_EQ(image.Create(3, 2, c.format).GetCode(), 0);
        Fill(image, colour);
        const std::vector<uint8_t> row = Row(image, 1, 3 * c.pixel.size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::vector<uint8_t>(row.begin() + i * c.pixel.size(), row.begin() + (i + 1) * c.pixel.size()), c.pixel)
                << CPixelFormat(c.format).GetName();
    }

    CImageBuffer bits;
    ASSERT_EQ(bits.Create(13, 2, keFormatIndex1).GetCode(), 0);
    CImageRow(&bits, 1).Pixels()[1] = 0x05;
    CColorRef one;
    one.SetIndex(1, 2, BlackWhitePalette.data());
    Fill(bits, one);
    EXPECT_EQ(Row(bits, 1, 2), (std::vector<uint8_t>{0xFF, 0xFD}));

    CImageBuffer wide;
    ASSERT_EQ(wide.Create(2, 2, keFormatBGRxA_u16).GetCode(), 0);
    Fill(wide, CColorRef(255, 255, 255, 255));
    EXPECT_EQ(Row(wide, 1, 16), std::vector<uint8_t>(16, 0xFF));

    // The alpha channel view of a BGRA image fills only the alpha bytes.
    CImageBuffer bgra;
    ASSERT_EQ(bgra.Create(2, 1, keFormatBGRA).GetCode(), 0);
    ASSERT_EQ(SetChannelView(bgra, keChannelAlpha, keAccessReadWrite).GetCode(), 0);
    Fill(bgra, CColorRef(255, 255, 255, 255));
    ASSERT_EQ(SetChannelView(bgra, kChannelViewNone, keAccessReadWrite).GetCode(), 0);
    EXPECT_EQ(Row(bgra, 0, 8), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
}
