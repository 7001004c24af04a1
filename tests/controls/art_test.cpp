#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "art_fixture.h"
#include "controls/skin/skin_components.h"
#include "png_bytes.h"

namespace {

TEST(Art, RawFilesHaveTheirImagesSizes) {
    struct Case {
        int id;
        int width;
        int height;
    } cases[] = {{129, 15, 15}, {130, 15, 15}, {131, 15, 15}, {132, 15, 15}, {133, 15, 15}, {134, 15, 15},
                 {135, 13, 13}, {136, 13, 13}, {137, 48, 48}, {138, 48, 48}, {139, 16, 16}, {140, 16, 16},
                 {141, 16, 16}, {142, 11, 11}, {143, 11, 11}, {144, 11, 11}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = ArtFixture::ReadArt("raw_" + std::to_string(c.id) + ".rgba");
        EXPECT_EQ(bytes.size(), static_cast<size_t>(c.width) * c.height * 4) << c.id;
        const RawSize size = RawImageSize(static_cast<uint16_t>(c.id));
        EXPECT_EQ(size.width, c.width) << c.id;
        EXPECT_EQ(size.height, c.height) << c.id;
        // Straight alpha: a transparent pixel carries no colour, and something is drawn.
        bool drawn = false;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            if (bytes[i + 3] == 0) {
                EXPECT_EQ(bytes[i] | bytes[i + 1] | bytes[i + 2], 0) << c.id;
            }
            drawn |= bytes[i + 3] != 0;
        }
        EXPECT_TRUE(drawn) << c.id;
    }
    EXPECT_EQ(RawImageSize(128).width, 0);
    EXPECT_EQ(RawImageSize(145).width, 0);
}

TEST(Art, TheSliderTrackLineLiesInRowSix) {
    for (int id : {129, 130, 131, 132, 133, 134}) {
        const std::vector<uint8_t> bytes = ArtFixture::ReadArt("raw_" + std::to_string(id) + ".rgba");
        ASSERT_EQ(bytes.size(), 15u * 15 * 4);
        EXPECT_EQ(bytes[(6 * 15 + 5) * 4 + 3], 255) << id;
        for (int y : {0, 7, 14}) EXPECT_EQ(bytes[(y * 15 + 5) * 4 + 3], 0) << id << " row " << y;
    }
}

TEST(Art, PngFilesAre20By20RgbaAndInTheResourceScript) {
    std::ifstream script(VELMORA_ART_RC);
    const std::string rc{std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()};
    for (int id : {103, 104, 115, 120, 122, 123, 124, 125, 126}) {
        const std::string file = "png_" + std::to_string(id) + ".png";
        const png_bytes::Stored stored = png_bytes::Read(ArtFixture::ReadArt(file));
        EXPECT_EQ(stored.width, 20) << id;
        EXPECT_EQ(stored.height, 20) << id;
        EXPECT_EQ(stored.bitDepth, 8) << id;
        EXPECT_EQ(stored.colourType, 6) << id;
        EXPECT_EQ(stored.rows.size(), 20u) << id;
        EXPECT_TRUE(std::regex_search(rc, std::regex("\\n" + std::to_string(id) + " PNG \"art/" + file + "\""))) << id;
    }
    for (int id = 129; id <= 144; ++id) {
        const std::string line = std::to_string(id) + " RAW \"art/raw_" + std::to_string(id) + ".rgba\"";
        EXPECT_NE(rc.find(line), std::string::npos) << id;
    }
}

}  // namespace
