// The engine front: the noise-estimate run that hands each row to a row callback through one
// scratch line, the ways a run stops early, and the row addresses of its records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "plugin/engine_front.h"

namespace {

uint8_t* Row(const CImageBuffer& image, int32_t y) {
    uint8_t* address = nullptr;
    EXPECT_EQ(image.GetRowAddress(y, &address).GetCode(), 0);
    return address;
}

CImageBuffer Noisy(int32_t width, int32_t height, EFormat format) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(width, height, format).GetCode(), 0);
    std::mt19937 random(7);
    const int32_t rowBytes = width * CPixelFormat(format).GetBitsPerPixel() / 8;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < rowBytes; ++i) Row(image, y)[i] = uint8_t(random());
    return image;
}

std::vector<uint8_t> RowBytes(const CImageBuffer& image, int32_t y) {
    const int32_t rowBytes = image.GetWidth() * image.GetBitsPerPixel() / 8;
    return {Row(image, y), Row(image, y) + rowBytes};
}

// What the row callback saw: each row's number and bytes; it answers 0 after row `stopAfter`.
struct SeenRows {
    int32_t rowBytes = 0;
    int32_t stopAfter = -1;
    std::vector<int32_t> numbers;
    std::vector<std::vector<uint8_t>> rows;
    const uint8_t* firstAddress = nullptr;
    bool oneLine = true;  // every row came in the same line

    static int Take(const rg_image& rows, int32_t y, void* context) {
        auto* seen = static_cast<SeenRows*>(context);
        const uint8_t* row = CEngineFront::GetRowAddress(rows, y);
        if (!seen->firstAddress) seen->firstAddress = row;
        seen->oneLine = seen->oneLine && row == seen->firstAddress;
        seen->numbers.push_back(y);
        seen->rows.emplace_back(row, row + seen->rowBytes);
        return y == seen->stopAfter ? 0 : 1;
    }
};

TEST(EngineFront, NoiseEstimatesWithoutDestinationHandEveryRowInOrderThroughOneLine) {
    for (const EFormat format : {keFormatBGR, keFormatBGRA, keFormatGrey}) {
        SCOPED_TRACE(format);
        CImageBuffer source = Noisy(37, 21, format);
        CImageBuffer written;
        ASSERT_EQ(written.Create(37, 21, format).GetCode(), 0);
        ASSERT_EQ(CEngineFront(&written, &source, nullptr).RunNoiseEstimates(2), 0);

        CEngineFront front(nullptr, &source, nullptr);
        SeenRows seen;
        seen.rowBytes = 37 * source.GetBitsPerPixel() / 8;
        front.SetRowCallback(&SeenRows::Take, &seen);
        // A second run of the same front binds nothing again and sees the same rows.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            seen.numbers.clear();
            seen.rows.clear();
            ASSERT_EQ(front.RunNoiseEstimates(2), 0);
            ASSERT_EQ(seen.numbers.size(), 21u);
            for (int32_t y = 0; y < 21; ++y) {
                EXPECT_EQ(seen.numbers[std::size_t(y)], y);
                EXPECT_EQ(seen.rows[std::size_t(y)], RowBytes(written, y)) << "row " << y;
            }
            EXPECT_TRUE(seen.oneLine);
        }
    }
}

TEST(EngineFront, RunStopsWhereTheRowCallbackOrTheProgressSaysSo) {
    CImageBuffer source = Noisy(16, 12, keFormatBGR);
    CImageBuffer untouched;
    ASSERT_EQ(untouched.Create(16, 12, keFormatBGR).GetCode(), 0);
    for (int32_t y = 0; y < 12; ++y) std::memset(Row(untouched, y), 0xAB, 16 * 3);

    {  // The row callback answers 0 after row 4: the run ends there as failed.
        CEngineFront front(nullptr, &source, nullptr);
        SeenRows seen;
        seen.rowBytes = 16 * 3;
        seen.stopAfter = 4;
        front.SetRowCallback(&SeenRows::Take, &seen);
        EXPECT_EQ(front.RunNoiseEstimates(1), kEngineFailed);
        EXPECT_EQ(seen.numbers, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
    {  // A progress object that aborts on its first step: 100 after at most one row.
        CProgress progress;
        double now = 0;
        progress.SetClock([&] { return now += 1.0; });
        progress.SetAbortCallback([](CProgress&) { return 1; });
        CImageBuffer destination;
        ASSERT_EQ(destination.Create(16, 12, keFormatBGR).GetCode(), 0);
        for (int32_t y = 0; y < 12; ++y) std::memset(Row(destination, y), 0xAB, 16 * 3);
        CEngineFront front(&destination, &source, &progress);
        SeenRows seen;
        seen.rowBytes = 16 * 3;
        front.SetRowCallback(&SeenRows::Take, &seen);
        EXPECT_EQ(front.RunNoiseEstimates(1), kEngineFailed);
        EXPECT_TRUE(seen.numbers.empty());
        for (int32_t y = 1; y < 12; ++y) EXPECT_EQ(RowBytes(destination, y), RowBytes(untouched, y)) << "row " << y;
    }
}

TEST(EngineFront, RowAddressesAndImagesThatCannotBind) {
    uint8_t block[3 * 8] = {};
    uint8_t* table[3] = {block, block + 8, block + 16};
    const rg_image withTable{nullptr, table, 2, 3, RG_FMT_BGR, 0};
    const rg_image contiguous{block, nullptr, 2, 3, RG_FMT_BGR, 0};  // stride 6 rounds up to 8
    const rg_image bare{nullptr, nullptr, 2, 3, RG_FMT_BGR, 0};
    EXPECT_EQ(CEngineFront::GetRowAddress(withTable, 2), block + 16);
    EXPECT_EQ(CEngineFront::GetRowAddress(contiguous, 2), block + 16);
    for (const rg_image& rows : {withTable, contiguous, bare}) {
        EXPECT_EQ(CEngineFront::GetRowAddress(rows, 3), nullptr);
        EXPECT_EQ(CEngineFront::GetRowAddress(rows, -1), nullptr);
    }
    EXPECT_EQ(CEngineFront::GetRowAddress(bare, 0), nullptr);

    // Indexed and 16-bit images, an empty one or none at all never reach the engine.
    CImageBuffer indexed, wide, empty;
    ASSERT_EQ(indexed.Create(8, 8, keFormatIndex8).GetCode(), 0);
    ASSERT_EQ(wide.Create(8, 8, keFormatBGR_u16).GetCode(), 0);
    for (const CImageBuffer* source : {&indexed, &wide, &empty, static_cast<CImageBuffer*>(nullptr)}) {
        CEngineFront front(nullptr, source, nullptr);
        EXPECT_FALSE(front.PrepareRows());
        EXPECT_EQ(front.RunNoiseEstimates(1), kEngineNoRows);
        const nr_params params = nr_params_defaults();
        EXPECT_EQ(front.RunDenoise(&params), kEngineNoRows);
    }
}

}  // namespace
