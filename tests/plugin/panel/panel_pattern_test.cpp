// The panel's pattern image against parameter 1: cut from the image, copied from a preset's sample,
// kept on a failed cut, and forgotten by the parameter when the panel goes.
#include <gtest/gtest.h>

#include "framework/host/image_copy.h"
#include "framework/parameters/registry.h"
#include "plugin/noise_filter_command.h"
#include "plugin/panel/panel_pattern.h"
#include "plugin/panel/pattern_sample.h"
#include "tests/controls/image_fill.h"

namespace {

uint8_t* Row(const CImageBuffer& image, int32_t y) { return ImageRow(image, y); }

// Each grey pixel holds x + 10·y, so a cut tells where it came from.
CImageBuffer Positions(int32_t width, int32_t height) {
    return Make(width, height, keFormatGrey,
                [](int32_t x, int32_t y, uint8_t* pixel) { *pixel = static_cast<uint8_t>(x + 10 * y); });
}

class PanelPattern : public ::testing::Test {
protected:
    PanelPattern() : command(registry), sample(*SampleParameter(command)) {}

    CMemoryRegistry registry;
    CNoiseFilterCommand command;
    CRowIteratorParameter& sample;
    const CImageBuffer source = Positions(20, 12);
};

TEST_F(PanelPattern, CutsTheRectangleAndParameterOneRefersToItWhileThePanelLives) {
    {
        CPanelPattern pattern(sample);
        ASSERT_EQ(pattern.Rebuild(source, {3, 2, 8, 6}, false), 0);
        EXPECT_EQ(sample.GetData(), &pattern.Image());
        EXPECT_FALSE(pattern.ShowsPresetSample());
        ASSERT_EQ(pattern.Image().GetWidth(), 5);
        ASSERT_EQ(pattern.Image().GetHeight(), 4);
        EXPECT_EQ(Row(pattern.Image(), 0)[0], 3 + 10 * 2);
        EXPECT_EQ(Row(pattern.Image(), 3)[4], 7 + 10 * 5);

        // Without force the cut stays; with it the new place is cut, in the same image object.
        ASSERT_EQ(pattern.Rebuild(source, {0, 0, 5, 4}, false), 0);
        EXPECT_EQ(Row(pattern.Image(), 0)[0], 23);
        ASSERT_EQ(pattern.Rebuild(source, {10, 5, 15, 9}, true), 0);
        EXPECT_EQ(Row(pattern.Image(), 0)[0], 10 + 50);
        EXPECT_EQ(sample.GetData(), &pattern.Image());
    }
    EXPECT_EQ(sample.GetData(), nullptr);  // the panel is gone
}

TEST_F(PanelPattern, APresetsSampleIsShownAndOutlivesThePanel) {
    ASSERT_EQ(sample.ReadText("Width=21 Height=22 Format=5 Bits: 7 8 9"), 0);
    const CImageBuffer* own = sample.GetData();
    {
        CPanelPattern pattern(sample);
        ASSERT_EQ(pattern.Rebuild(source, {0, 0, 10, 10}, false), 0);
        EXPECT_TRUE(pattern.ShowsPresetSample());
        EXPECT_EQ(pattern.Sample(), own);
        ASSERT_EQ(pattern.Image().GetWidth(), 21);
        ASSERT_EQ(pattern.Image().GetHeight(), 22);
        EXPECT_EQ(Row(pattern.Image(), 0)[2], 9);
    }
    EXPECT_EQ(sample.GetData(), own);
}

TEST_F(PanelPattern, AFailedCutLeavesThePatternAndTheParameter) {
    CPanelPattern pattern(sample);
    ASSERT_EQ(pattern.Rebuild(source, {3, 2, 8, 6}, false), 0);
    const IntRect bad[] = {{15, 8, 25, 14}, {-1, 0, 4, 4}, {4, 4, 4, 8}};
    for (const IntRect& rect : bad) {
        SCOPED_TRACE(rect.left);
        EXPECT_EQ(pattern.Rebuild(source, rect, true), keErrBadArgument);
        EXPECT_EQ(sample.GetData(), &pattern.Image());
        EXPECT_EQ(pattern.Image().GetWidth(), 5);
        EXPECT_EQ(Row(pattern.Image(), 0)[0], 23);
    }
    const CImageBuffer none;
    EXPECT_EQ(pattern.Rebuild(none, {0, 0, 4, 4}, true), keErrBadArgument);
}

TEST(PanelPatternChoice, ANewCutOnlyForAMoveOrAPresetOverTheWholeImage) {
    const IntRect bounds{0, 0, 60, 40};
    const struct {
        const char* name;
        IntRect before, answer;
        bool preset;
        bool cut;
    } cases[] = {
        {"moved", {0, 0, 20, 20}, {5, 5, 25, 25}, false, true},
        {"the same place", {0, 0, 20, 20}, {0, 0, 20, 20}, true, false},
        {"the whole image, the panel's own cut", bounds, bounds, false, false},
        {"the whole image, a preset's sample shown", bounds, bounds, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PatternNeedsCut(c.before, c.answer, bounds, c.preset), c.cut);
    }
}

}  // namespace
