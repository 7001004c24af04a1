#include <gtest/gtest.h>

#if VELMORA_CONTROLS_PNG

#include <vector>

#include "art_fixture.h"
#include "controls/png/png_resource.h"
#include "png_bytes.h"

namespace {

std::vector<uint8_t> Row(CImageBuffer& image, int y) {
    const int bytes = image.GetWidth() * image.GetBitsPerPixel() / 8;
    const uint8_t* row = image.GetRowOrThrow(y);
    std::vector<uint8_t> copy(row, row + bytes);
    image.ReleaseRow(y);
    return copy;
}

// The stored row with red and blue exchanged (RGB[A] -> BGR[A]); grey rows as they are.
std::vector<uint8_t> AsBgr(std::vector<uint8_t> row, int channels) {
    if (channels >= 3) {
        for (size_t x = 0; x + 2 < row.size(); x += channels) std::swap(row[x], row[x + 2]);
    }
    return row;
}

TEST(PngResource, Resource104IsBgraWithTheStoredLastRowFirst) {
    ArtFixture art;
    const png_bytes::Stored stored = png_bytes::Read(art.Get("PNG", 104));
    ASSERT_EQ(stored.colourType, 6);
    ASSERT_EQ(stored.rows.size(), 20u);
    CImageBuffer image;
    ASSERT_EQ(LoadPngResource(104, image), 0);
    ASSERT_EQ(image.GetFormat(), keFormatBGRA);
    ASSERT_EQ(image.GetWidth(), 20);
    ASSERT_EQ(image.GetHeight(), 20);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(Row(image, y), AsBgr(stored.rows[19 - y], 4)) << y;
    // Only the low word of the id counts.
    CImageBuffer again;
    EXPECT_EQ(LoadPngResource(0x30000 | 104, again), 0);
    EXPECT_EQ(Row(again, 0), Row(image, 0));
}

TEST(PngResource, RowOrderByColourType) {
    struct Case {
        int colourType;
        EFormat format;
        bool reversed;
    } cases[] = {
        {6, keFormatBGRA, true},
        {2, keFormatBGR, false},
        {4, keFormatGreyA, true},
        {0, keFormatGrey, false},
    };
    for (const Case& c : cases) {
        const int channels = png_bytes::Channels(c.colourType);
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < 3; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 2; ++x)
                for (int k = 0; k < channels; ++k) row.push_back(static_cast<uint8_t>(y * 40 + x * 10 + k + 1));
            rows.push_back(row);
        }
        const std::vector<uint8_t> file = png_bytes::Make(2, 3, c.colourType, rows);
        CImageBuffer image;
        ASSERT_EQ(DecodePng(file.data(), file.size(), image), 0) << c.colourType;
        EXPECT_EQ(image.GetFormat(), c.format) << c.colourType;
        for (int y = 0; y < 3; ++y) {
            const int source = c.reversed ? 2 - y : y;
            EXPECT_EQ(Row(image, y), AsBgr(rows[source], channels)) << c.colourType << " row " << y;
        }
    }
}

TEST(PngResource, MissingResourceLeavesTheImage) {
    ArtFixture art;
    CImageBuffer image;
    ASSERT_EQ(LoadPngResource(103, image), 0);
    const std::vector<uint8_t> before = Row(image, 5);
    EXPECT_EQ(LoadPngResource(129, image), kPngMissing);  // a RAW id, not a PNG one
    EXPECT_EQ(LoadPngResource(999, image), kPngMissing);
    ASSERT_TRUE(image.IsAllocated());
    EXPECT_EQ(image.GetWidth(), 20);
    EXPECT_EQ(Row(image, 5), before);
}

TEST(PngResource, UndecodableDataFailsAndLeavesTheImage) {
    ArtFixture art;
    const std::vector<uint8_t> good = art.Get("PNG", 104);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<uint8_t> corrupt = good;
    corrupt[40] ^= 0xFF;  // inside the compressed rows: the checksum no longer matches
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
        truncated,
        corrupt,
        std::vector<uint8_t>(good.begin(), good.begin() + 8),  // the signature alone
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        art.Put("PNG", 500, cases[i]);
        CImageBuffer image;
        ASSERT_EQ(LoadPngResource(103, image), 0);
        const std::vector<uint8_t> before = Row(image, 10);
        const int32_t result = LoadPngResource(500, image);
        EXPECT_NE(result, 0) << "case " << i;
        EXPECT_NE(result, kPngMissing) << "case " << i;
        ASSERT_TRUE(image.IsAllocated()) << "case " << i;
        EXPECT_EQ(image.GetWidth(), 20);
        EXPECT_EQ(Row(image, 10), before) << "case " << i;
    }
}

}  // namespace

#endif
