#include <gtest/gtest.h>

#include "controls/tooltip/tooltip_placement.h"

namespace {

TEST(ToolTipPlacement, BelowRightOfThePointKeptInsideRightAndBottom) {
    const IntRect work{0, 0, 1280, 994};
    // Text 60 x 14, borders 1: window 60 + 2 * 3 wide, 14 + 2 * 3 high.
    struct Case {
        int32_t x, y;
        IntRect window;
    } cases[] = {
        {100, 100, {108, 108, 174, 128}},
        {1279, 993, {1280 - 66, 994 - 20, 1280, 994}},  // flush with both edges
        {1250, 100, {1214, 108, 1280, 128}},
        {-50, -50, {-42, -42, 24, -22}},                // left and top are not checked
    };
    for (const Case& c : cases) {
        const ToolTipPlacement placement = PlaceToolTip(c.x, c.y, 60, 14, 1, 1, work);
        EXPECT_EQ(placement.window, c.window) << c.x << "," << c.y;
        EXPECT_EQ(placement.text, (IntRect{3, 3, 63, 17}));
    }
}

}  // namespace
