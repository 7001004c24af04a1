#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imagecore/image/image_buffer.h"
#include "imagecore/image/palettes.h"
#include "imagecore/memory/memory_manager.h"
#include "imagecore/memory/page_store.h"

namespace {

int32_t Code(const CErrorResult& result) { return result.GetCode(); }

uint8_t* Row(CImageBuffer& image, int32_t y) {
    uint8_t* address = nullptr;
    EXPECT_EQ(Code(image.GetRowAddress(y, &address)), 0);
    return address;
}

TEST(ImageBuffer, StorageGeometry) {
    struct Case {
        int32_t width, height;
        EFormat format;
        int32_t bands, lastBandRows, stride;
        std::size_t bytesPerBand;
    };
    const Case cases[] = {
        {1, 1, keFormatGrey, 1, 1, -128, 65536},
        {10, 128, keFormatGrey, 1, 128, -128, 65536},
        {10, 129, keFormatGrey, 2, 1, -128, 65536},
        {129, 1, keFormatBGRA, 1, 1, -1024, 131072},
        {1, 1, keFormatIndex1, 1, 1, -16, 65536},
        {300, 200, keFormatBGR_u16, 2, 72, -2304, 327680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << CPixelFormat(c.format).GetName());
        const std::size_t bytesBefore = CMemoryManager::Instance().Statistics().bytesAllocated;
        CImageBuffer image;
        ASSERT_EQ(Code(image.Create(c.width, c.height, c.format)), 0);
        EXPECT_EQ(CMemoryManager::Instance().Statistics().bytesAllocated - bytesBefore, c.bytesPerBand * c.bands);
        EXPECT_EQ(image.GetBandGrid(), (IntRect{0, 0, 1, c.bands}));
        ImageBitsDesc last;
        ASSERT_EQ(Code(image.LockBand(0, c.bands - 1, &last)), 0);
        EXPECT_EQ(last.stride, c.stride);
        EXPECT_EQ(last.height, c.lastBandRows);
        EXPECT_EQ(last.width, c.width);
        // The last row of a band begins at its block's start; rows above it lie higher.
        EXPECT_EQ(last.bits + int64_t{last.height - 1} * last.stride, Row(image, c.height - 1));
        EXPECT_EQ(Code(image.UnlockBand(0, c.bands - 1)), 0);
    }
}

TEST(ImageBuffer, RowsAreBottomUpWithinEachBand) {
    CImageBuffer image;
    ASSERT_EQ(Code(image.Create(16, 129, keFormatGrey)), 0);
    ImageBitsDesc band0;
    ASSERT_EQ(Code(image.LockBand(0, 0, &band0)), 0);
    const uint8_t* blockStart = band0.bits - 127 * 128;
    EXPECT_EQ(Row(image, 0) - Row(image, 1), 128);
    EXPECT_EQ(Row(image, 127), blockStart) << "row 127 starts at band 0's block";
    ImageBitsDesc band1;
    ASSERT_EQ(Code(image.LockBand(0, 1, &band1)), 0);
    EXPECT_EQ(Row(image, 128), band1.bits) << "row 128 is the top and only row of band 1";
    image.UnlockBand(0, 0);
    image.UnlockBand(0, 1);
}

TEST(ImageBuffer, RefusedFormatsAndSizesLeaveTheImageEmpty) {
    struct Case {
        int32_t width, height;
        EFormat format;
        int32_t code;
    };
    const Case cases[] = {
        {4, 4, keFormatNone, 101},     {4, 4, keFormatGrey_f32, 101}, {4, 4, keFormatBGRxA_f32, 101},
        {4, 4, keFormatCustom, 101},   {0, 4, keFormatGrey, 101},     {4, 0, keFormatGrey, 101},
        {-5, 4, keFormatGrey, 101},    {INT32_MAX, 1, keFormatBGRA, 101}, {600000000, 1, keFormatBGRA_u16, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.format);
        CImageBuffer image;
        ASSERT_EQ(Code(image.Create(8, 8, keFormatGrey)), 0);
        EXPECT_EQ(Code(image.Create(c.width, c.height, c.format)), c.code);
        EXPECT_FALSE(image.IsAllocated());
        EXPECT_EQ(image.GetFormat(), keFormatNone);
        EXPECT_EQ(image.GetWidth(), 0);
    }
}

// A block of the process-wide store that cannot be mapped, as when the system refuses a view.
class CUnmappableBlock final : public IPageBlock {
public:
    explicit CUnmappableBlock(CPageBlockPtr inner) : inner_(std::move(inner)) {}
    // The image buffer holds its blocks by counted pointer and never asks for interfaces.
    bool QueryInterface(const InterfaceId&, void**) override { return false; }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        const uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }
    void Resize(std::size_t size, bool zeroFill) override { inner_->Resize(size, zeroFill); }
    void* Lock(std::size_t, std::size_t) override { throw CJException(keErrOutOfMemory); }
    void Unlock() override {}
    void* GetPointer() const override { return nullptr; }
    std::size_t GetSize() const override { return inner_->GetSize(); }
    EMemoryKind GetKind() const override { return inner_->GetKind(); }
    EMemoryKind SetKind(EMemoryKind) override { return GetKind(); }

private:
    std::atomic<uint32_t> count_{1};
    CPageBlockPtr inner_;
};

// Hands out the process-wide store's blocks, except that the block asked for at position `failAt`
// (counting from 0) is refused or cannot be mapped.
class CFailingPageStore final : public IPageStore {
public:
    enum EFailure { keRefuseBlock, keRefuseMapping };
    CFailingPageStore(EFailure failure, int failAt) : failure_(failure), failAt_(failAt) {}

    bool QueryInterface(const InterfaceId&, void**) override { return false; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    IPageBlock* CreateFromHGlobal(platform::GlobalHandle& handle, EMemoryKind kind, bool adopt,
                                  const CallerTag& tag) override {
        return real_.CreateFromHGlobal(handle, kind, adopt, tag);
    }
    IPageBlock* Create(std::size_t size, bool zeroFill, EMemoryKind kind, const CallerTag& tag) override {
        if (asked_++ != failAt_) return real_.Create(size, zeroFill, kind, tag);
        if (failure_ == keRefuseBlock) throw CJException(keErrOutOfMemory);
        return new CUnmappableBlock(CPageBlockPtr::Adopt(real_.Create(size, zeroFill, kind, tag)));
    }

private:
    IPageStore& real_ = PageStore();
    EFailure failure_;
    int failAt_;
    int asked_ = 0;
};

TEST(ImageBuffer, ABandWithoutBlockOrMappingFailsCreateWith102AndLeavesNothing) {
    // Bands get their blocks from the last to the first and are mapped from the first to the last;
    // an image 300 rows high has three bands.
    struct Case {
        const char* what;
        CFailingPageStore::EFailure failure;
        int32_t height;
        int failAt;
    };
    const Case cases[] = {
        {"the only band's block", CFailingPageStore::keRefuseBlock, 100, 0},
        {"the last band's block", CFailingPageStore::keRefuseBlock, 300, 0},
        {"the middle band's block, after the last one's", CFailingPageStore::keRefuseBlock, 300, 1},
        {"the first band's block, after the others", CFailingPageStore::keRefuseBlock, 300, 2},
        {"the only band's mapping", CFailingPageStore::keRefuseMapping, 100, 0},
        {"the first band's mapping", CFailingPageStore::keRefuseMapping, 300, 2},
        {"the last band's mapping, after the others'", CFailingPageStore::keRefuseMapping, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryStatistics before = CMemoryManager::Instance().Statistics();
        CImageBuffer image;
        ASSERT_EQ(Code(image.Create(8, 8, keFormatGrey)), 0);
        {
            CFailingPageStore store(c.failure, c.failAt);
            const CScopedPageStore scoped(store);
            EXPECT_EQ(Code(image.Create(16, c.height, keFormatBGRA)), 102);
        }
        EXPECT_FALSE(image.IsAllocated());
        EXPECT_EQ(image.GetFormat(), keFormatNone);
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetBandGrid(), IntRect{});
        uint8_t* row = nullptr;
        EXPECT_EQ(Code(image.GetRowAddress(0, &row)), 110);
        // The blocks obtained before the failure went back, and so did the previous pixels.
        const MemoryStatistics after = CMemoryManager::Instance().Statistics();
        EXPECT_EQ(after.blockCount, before.blockCount);
        EXPECT_EQ(after.bytesAllocated, before.bytesAllocated);
        EXPECT_EQ(Code(image.Create(16, c.height, keFormatBGRA)), 0) << "the store is the process's again";
    }
}

TEST(ImageBuffer, PalettesOfIndexedImages) {
    CImageBuffer image;
    ASSERT_EQ(Code(image.Create(4, 4, keFormatIndex8, nullptr, -1)), 0);
    EXPECT_EQ(image.GetPaletteCount(), 256);
    EXPECT_EQ(std::memcmp(image.GetPalette(), ColourCubePalette.data(), 256 * 4), 0);
    EXPECT_EQ(image.GetPalette()[215], MakePaletteEntry(255, 255, 255));

    ASSERT_EQ(Code(image.Create(4, 4, keFormatIndex8, nullptr, 300)), 0);
    EXPECT_EQ(image.GetPaletteCount(), 256);

    ASSERT_EQ(Code(image.Create(4, 4, keFormatIndex4, nullptr, 5)), 0);
    EXPECT_EQ(image.GetPaletteCount(), 5);
    EXPECT_EQ(image.GetPalette()[4], Vga16Palette[4]);
    EXPECT_EQ(image.GetPalette()[5], 0u);
    EXPECT_EQ(image.GetPalette()[15], 0u);

    const uint32_t own[2] = {1, 2};
    ASSERT_EQ(Code(image.Create(4, 4, keFormatIndex1, own, 2)), 0);
    EXPECT_EQ(image.GetPalette()[1], 2u);
    ImageBitsDesc desc;
    ASSERT_EQ(Code(image.LockBand(0, 0, &desc)), 0);
    EXPECT_EQ(desc.paletteCount, 2);
    image.UnlockBand(0, 0);

    ASSERT_EQ(Code(image.Create(4, 4, keFormatBGRA)), 0);
    EXPECT_EQ(image.GetPaletteCount(), 0);
    EXPECT_EQ(Row(image, 3)[15], 0) << "zero-filled: transparent black";
}

// Writes each stored pixel's coordinates so that views can be checked by reading.
void FillCoordinates(CImageBuffer& image) {
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = Row(image, y);
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            row[x * 4 + 0] = static_cast<uint8_t>(x);
            row[x * 4 + 1] = static_cast<uint8_t>(y);
            row[x * 4 + 2] = static_cast<uint8_t>(y >> 8);
        }
    }
}

TEST(ImageBuffer, ViewsAddressTheirSourcesPixels) {
    CImageBuffer source;
    ASSERT_EQ(Code(source.Create(200, 300, keFormatBGRA)), 0);
    FillCoordinates(source);
    struct Case {
        IntRect first, second;
        int32_t storedX, storedY, height;
    };
    const Case cases[] = {
        {{10, 20, 50, 60}, {10, 20, 50, 60}, 10, 20, 40},
        {{10, 20, 50, 60}, {15, 25, 20, 30}, 15, 25, 5},
        {{0, 100, 200, 200}, {0, 100, 200, 200}, 0, 100, 100},  // across the band boundary at row 128
        {{130, 120, 190, 260}, {140, 127, 150, 259}, 140, 127, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second.left << "," << c.second.top);
        CImageBuffer first, view;
        first.CreateView(source, c.first);
        view.CreateView(first, c.second);
        EXPECT_EQ(view.GetHeight(), c.height);
        EXPECT_EQ(view.GetBitsPerPixel(), 32) << "views carry the bits per pixel of their storage";
        for (int32_t y : {0, c.height - 1}) {
            const uint8_t* pixel = Row(view, y);
            EXPECT_EQ(pixel[0], c.storedX);
            EXPECT_EQ(pixel[1] | pixel[2] << 8, c.storedY + y);
        }
        // Each band's part of the view, read through its descriptor, agrees with the row table.
        IntRect bands;
        ASSERT_EQ(Code(view.RectToBands({0, 0, view.GetWidth(), view.GetHeight()}, &bands)), 0);
        for (int32_t b = bands.top; b < bands.bottom; ++b) {
            IntRect part;
            ImageBitsDesc desc;
            ASSERT_EQ(Code(view.GetBandRect(0, b, &part)), 0);
            ASSERT_EQ(Code(view.LockBand(0, b, &desc)), 0);
            EXPECT_EQ(desc.height, part.Height());
            EXPECT_EQ(desc.bits, Row(view, part.top));
            EXPECT_EQ(desc.bits + int64_t{desc.height - 1} * desc.stride, Row(view, part.bottom - 1));
            view.UnlockBand(0, b);
        }
    }
}

TEST(ImageBuffer, AssignAndShareKeepTheStorageAlive) {
    CImageBuffer source;
    ASSERT_EQ(Code(source.Create(64, 200, keFormatBGRA)), 0);
    FillCoordinates(source);
    const std::size_t blocks = CMemoryManager::Instance().Statistics().blockCount;

    CImageBuffer fresh;
    fresh.Assign(source);
    EXPECT_EQ(fresh.GetBitsPerPixel(), 32);
    CImageBuffer preview;
    preview.CreateView(fresh, {5, 0, 20, 10});
    EXPECT_EQ(Row(preview, 0)[0], 5) << "a preview with x > 0 starts at its own column";

    CImageBuffer copy(source);
    source.Free();
    fresh.Free();
    EXPECT_EQ(CMemoryManager::Instance().Statistics().blockCount, blocks) << "views still hold the bands";
    EXPECT_EQ(Row(preview, 9)[1], 9);
    EXPECT_EQ(Row(copy, 150)[1], 150);

    CImageBuffer moved;
    moved.TakeFrom(copy);
    EXPECT_FALSE(copy.IsAllocated());
    EXPECT_EQ(Row(moved, 199)[1], 199);

    moved = moved;
    EXPECT_TRUE(moved.IsAllocated()) << "self-assignment changes nothing";
    CImageBuffer empty;
    moved = empty;
    EXPECT_FALSE(moved.IsAllocated());
    preview.Free();
    EXPECT_EQ(CMemoryManager::Instance().Statistics().blockCount, blocks - 2) << "the last holder releases the blocks";
}

TEST(ImageBuffer, GetRowExChecksItsRun) {
    CImageBuffer image;
    uint8_t* row = nullptr;
    EXPECT_EQ(Code(image.GetRowEx(0, 0, 1, &row)), 110);
    ASSERT_EQ(Code(image.Create(100, 5, keFormatGrey)), 0);
    EXPECT_EQ(Code(image.GetRowEx(0, 10, -1, &row)), 0);
    EXPECT_EQ(row, Row(image, 0) + 10);
    struct Case {
        int32_t y, x, width;
    };
    for (const Case& c : {Case{0, 10, 91}, Case{0, -1, 5}, Case{0, 0, 0}, Case{5, 0, 1}, Case{-1, 0, 1}}) {
        EXPECT_EQ(Code(image.GetRowEx(c.y, c.x, c.width, &row)), 101) << c.y << " " << c.x << " " << c.width;
        EXPECT_EQ(row, nullptr);
    }
    EXPECT_THROW(image.GetRowOrThrow(7), CJException);
}

// Read: stored grey v is delivered as v + 1; write-back stores v - 1; counts calls.
std::atomic<int> gReads{0}, gWrites{0};
void ReadPlusOne(const CImageBuffer&, uint8_t* destination, const uint8_t* source, int32_t n) {
    ++gReads;
    for (int32_t i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(source[i] + 1);
}
void WriteMinusOne(const CImageBuffer&, uint8_t* destination, const uint8_t* source, int32_t n) {
    ++gWrites;
    for (int32_t i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(source[i] - 1);
}

TEST(ImageBuffer, RowCacheConvertsOnceAndWritesBackOnTheLastRelease) {
    CImageBuffer image;
    ASSERT_EQ(Code(image.Create(20, 8, keFormatGrey)), 0);
    Row(image, 3)[4] = 50;
    ASSERT_EQ(Code(image.InstallRowConverters(ReadPlusOne, WriteMinusOne, keAccessReadWrite)), 0);
    gReads = gWrites = 0;

    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    ASSERT_EQ(Code(image.GetRowEx(3, 4, 10, &first)), 0);
    ASSERT_EQ(Code(image.GetRowEx(3, 4, 10, &second)), 0);
    EXPECT_EQ(first, second) << "held twice: one buffer";
    EXPECT_EQ(first[0], 51);
    EXPECT_EQ(gReads, 1);
    uint8_t* other = nullptr;
    EXPECT_EQ(Code(image.GetRowEx(3, 4, 9, &other)), 101) << "another width while held";
    first[0] = 91;

    image.ReleaseRow(3);
    EXPECT_EQ(gWrites, 0);
    image.ReleaseRow(3);
    EXPECT_EQ(gWrites, 1);
    image.ReleaseRow(3);
    image.ReleaseRow(6);
    EXPECT_EQ(gWrites, 1) << "releasing a row that is not held does nothing";

    uint8_t stored = 0;
    {
        CImageBuffer plain;
        plain.ShareFrom(image);
        EXPECT_FALSE(plain.HasRowCache()) << "converters do not travel with shared storage";
        stored = Row(plain, 3)[4];
    }
    EXPECT_EQ(stored, 90);

    // The spare buffer serves the next row: walking row by row reuses it.
    uint8_t* reused = nullptr;
    ASSERT_EQ(Code(image.GetRowEx(5, 4, 10, &reused)), 0);
    EXPECT_EQ(reused, first);
    reused[1] = 201;
    image.FlushRowCache();
    EXPECT_EQ(gWrites, 2) << "a flush writes pending rows back once";
    image.ReleaseRow(5);
    EXPECT_EQ(gWrites, 2);

    CImageBuffer assigned(image);
    EXPECT_TRUE(assigned.HasRowCache()) << "Assign rebuilds the converters";
    uint8_t* viaCopy = nullptr;
    ASSERT_EQ(Code(assigned.GetRow(5, &viaCopy)), 0);
    EXPECT_EQ(viaCopy[5], 201);
    assigned.ReleaseRow(5);

    uint8_t* held = nullptr;
    ASSERT_EQ(Code(image.GetRowEx(2, 1, 3, &held)), 0);
    EXPECT_THROW(CImageRow(&image, 2), CJException) << "the whole row while a part is held";
    {
        CImageRow scoped(&image, 4);
        EXPECT_NE(scoped.Pixels(), nullptr);
    }
    image.ReleaseRow(2);
}

TEST(ImageBuffer, BandLocksCountAcrossThreadsAndNeverUnmapTheStorage) {
    CImageBuffer image;
    ASSERT_EQ(Code(image.Create(8, 8, keFormatGrey)), 0);
    EXPECT_EQ(Code(image.UnlockBand(0, 0)), 101) << "the creation lock is the storage's";
    EXPECT_EQ(Code(image.UnlockBand(0, 1)), 101);
    EXPECT_EQ(Code(image.LockBand(1, 0, nullptr)), 101);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&image] {
            CImageBuffer view;
            view.CreateView(image, {0, 0, 8, 8});
            for (int i = 0; i < 1000; ++i) {
                ImageBitsDesc desc;
                (void)view.LockBand(0, 0, &desc).GetCode();
                (void)view.UnlockBand(0, 0).GetCode();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Code(image.UnlockBand(0, 0)), 101) << "every lock was matched";
    Row(image, 7)[0] = 1;  // still mapped
}

TEST(ImageBuffer, PointsAndBands) {
    CImageBuffer image;
    ASSERT_EQ(Code(image.Create(50, 300, keFormatGrey)), 0);
    CImageBuffer view;
    view.CreateView(image, {0, 100, 50, 280});
    int32_t bx = 0, by = 0;
    ASSERT_EQ(Code(view.PointToBand(0, 27, &bx, &by)), 0);
    EXPECT_EQ(by, 0);
    ASSERT_EQ(Code(view.PointToBand(0, 28, &bx, &by)), 0);
    EXPECT_EQ(by, 1);
    EXPECT_EQ(Code(view.PointToBand(50, 0, &bx, &by)), 101);
    EXPECT_EQ(bx, INT32_MIN);
    IntRect bands;
    ASSERT_EQ(Code(view.RectToBands({0, 0, 50, 180}, &bands)), 0);
    EXPECT_EQ(bands, (IntRect{0, 0, 1, 3}));
    IntRect part;
    ASSERT_EQ(Code(view.GetBandRect(0, 1, &part)), 0);
    EXPECT_EQ(part, (IntRect{0, 28, 50, 156}));
    ASSERT_EQ(Code(view.GetBandRect(0, 2, &part)), 0);
    EXPECT_EQ(part, (IntRect{0, 156, 50, 180}));
}

}  // namespace
