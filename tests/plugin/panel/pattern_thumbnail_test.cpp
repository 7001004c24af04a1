#include <gtest/gtest.h>

#include <cstdint>

#include "imagecore/view/access_views.h"
#include "plugin/panel/pattern_thumbnail.h"
#include "tests/controls/image_fill.h"

namespace {

struct ThumbnailCase {
    const char* name;
    EFormat format;
    // The source's view before the thumbnail is made: keFormatNone leaves its stored format.
    EFormat viewBefore;
};

// A source of two halves, dark on the left and light on the right, in the case's format.
CImageBuffer TwoHalves(EFormat format) {
    const int32_t bytes = CPixelFormat(format).GetBitsPerPixel() / 8;
    return Make(64, 32, format, [bytes](int32_t x, int32_t, uint8_t* pixel) {
        const uint8_t level = x < 32 ? 0x20 : 0xD0;
        for (int32_t c = 0; c < bytes; ++c) pixel[c] = level;
        if (bytes == 4) pixel[3] = 255;
    });
}

}  // namespace

// The thumbnail is BGRA of the asked size and shows the source's halves, whatever the source's
// format, and the source is left in the view it had: the dialog's share of the working image is
// read by the previews in its own format.
TEST(PatternThumbnail, ReadsTheSourceAsBgraAndPutsItsOwnViewBack) {
    const ThumbnailCase cases[] = {
        {"BGR", keFormatBGR, keFormatNone},
        {"grey", keFormatGrey, keFormatNone},
        {"BGRA", keFormatBGRA, keFormatNone},
        {"grey viewed as BGR", keFormatGrey, keFormatBGR},
    };
    for (const ThumbnailCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBuffer source = TwoHalves(c.format);
        if (c.viewBefore != keFormatNone) {
            ASSERT_EQ(SetAccessFormat(source, c.viewBefore, keAccessRead).GetCode(), 0);
        }
        const EFormat formatBefore = source.GetAccessFormat();
        const int32_t modeBefore = source.GetAccessMode();

        CImageBuffer thumbnail;
        ASSERT_TRUE(MakePatternThumbnail(source, ThumbnailSize{16, 8}, thumbnail));
        EXPECT_EQ(thumbnail.GetFormat(), keFormatBGRA);
        EXPECT_EQ(thumbnail.GetWidth(), 16);
        EXPECT_EQ(thumbnail.GetHeight(), 8);
        {
            CImageRow row(&thumbnail, 4);
            const uint8_t* left = row.Pixels();
            const uint8_t* right = row.Pixels() + 15 * 4;
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(left[channel], 0x20, 2) << "channel " << channel;
                EXPECT_NEAR(right[channel], 0xD0, 2) << "channel " << channel;
            }
            EXPECT_EQ(left[3], 255);
        }
        EXPECT_EQ(source.GetAccessFormat(), formatBefore);
        EXPECT_EQ(source.GetAccessMode(), modeBefore);
        // And its rows come in that format again: a grey source hands out one byte a pixel.
        if (c.format == keFormatGrey && c.viewBefore == keFormatNone) {
            CImageRow row(&source, 0);
            EXPECT_EQ(row.Pixels()[0], 0x20);
            EXPECT_EQ(row.Pixels()[1], 0x20);
            EXPECT_EQ(row.Pixels()[40], 0xD0);
        }
    }
}
