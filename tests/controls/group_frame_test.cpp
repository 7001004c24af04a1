#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "controls/buttons/group_frame_geometry.h"

namespace {

constexpr uint32_t kLine = 0x00101010;
constexpr uint32_t kFill = 0x00F0F0F0;

// The pixels as the frame paints them: later ones win.
std::map<std::pair<int, int>, uint32_t> Painted(const GroupFrameDrawing& drawing) {
    std::map<std::pair<int, int>, uint32_t> painted;
    for (const FramePixel& p : drawing.corners) painted[{p.x, p.y}] = p.colour;
    return painted;
}

TEST(GroupFrame, RadiusFiveCornerPixels) {
    const IntRect client{0, 0, 100, 60};
    const GroupFrameDrawing drawing = ComputeGroupFrame(client, kFrameRadius, kLine, kFill, keCaptionTopLeft, 30, 13);
    const IntRect R = GroupFrameOutline(client);
    EXPECT_EQ(R, (IntRect{1, 7, 99, 59}));
    const auto painted = Painted(drawing);
    // i = 3: d = 4 exactly, so only the inner pixels, in the pure line colour, at (r - i, r - g)
    // and (r - g, r - i) from each corner's inner point.
    for (auto [x, y] : {std::pair{R.left + 2, R.top + 1}, {R.left + 1, R.top + 2}, {R.right - 2, R.top + 1},
                        {R.right - 1, R.top + 2}, {R.right - 2, R.bottom - 1}, {R.left + 1, R.bottom - 2}}) {
        ASSERT_TRUE(painted.count({x, y})) << x << "," << y;
        EXPECT_EQ(painted.at({x, y}), kLine) << x << "," << y;
    }
    // No outer partner for i = 3: the pixel one step further out is not painted by it.
    EXPECT_FALSE(painted.count({R.left + 2, R.top + 0}));
    // i = 1: d = sqrt(24) = 4.899, f = 0.899: inner gets line * 0.101 + fill * 0.899, the outer
    // one fill * 0.101 + line * 0.899; channels truncated.
    const double f = std::sqrt(24.0) - 4;
    const uint32_t inner = static_cast<uint32_t>(0x10 * (1 - f) + 0xF0 * f);
    const uint32_t outer = static_cast<uint32_t>(0xF0 * (1 - f) + 0x10 * f);
    EXPECT_EQ(painted.at({R.left + 4, R.top + 1}), inner * 0x010101u);
    EXPECT_EQ(painted.at({R.left + 4, R.top + 0}), outer * 0x010101u);
    // Every corner pixel lies inside the corner squares of side r.
    for (const FramePixel& p : drawing.corners) {
        const bool nearX = p.x <= R.left + kFrameRadius || p.x >= R.right - kFrameRadius;
        const bool nearY = p.y <= R.top + kFrameRadius || p.y >= R.bottom - kFrameRadius;
        EXPECT_TRUE(nearX && nearY) << p.x << "," << p.y;
    }
}

TEST(GroupFrame, LinesStopShortOfTheCorners) {
    const IntRect client{0, 0, 100, 60};
    const GroupFrameDrawing drawing = ComputeGroupFrame(client, kFrameRadius, kLine, kFill, keCaptionTopLeft, 30, 13);
    ASSERT_EQ(drawing.lines.size(), 4u);
    const FrameLine top = drawing.lines[0];
    EXPECT_EQ(top.x0, 6);
    EXPECT_EQ(top.x1, 95);  // drawn up to 94 = R.right - r
    EXPECT_EQ(top.y0, 7);
    const FrameLine left = drawing.lines[1];
    EXPECT_EQ(left.x0, 1);
    EXPECT_EQ(left.y0, 12);
    EXPECT_EQ(left.y1, 55);
}

TEST(GroupFrame, CaptionBoxesByOrientation) {
    const IntRect C{0, 0, 200, 100};
    struct Case {
        int orientation;
        IntRect box;
    } cases[] = {
        {keCaptionTopLeft, {16, 0, 30 + 2 + 17, 13 + 1}},  // the gap in the top line: x 16 to cx + 17
        {keCaptionTopRight, {184 - 32 + 1, 0, 184, 14}},
        {keCaptionLeftBottom, {-7, 84 - 32, 13 - 6, 84}},
        {keCaptionLeftTop, {-7, 20, 13 - 6, 32 + 21}},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupFrameCaptionBox(C, c.orientation, 30, 13), c.box) << c.orientation;
}

TEST(GroupFrame, DefaultLineColourDarkensTheShadow) {
    EXPECT_EQ(GroupFrameLineColour(0x00A0A0A0), 0x008C9696u);  // blue - 20, green and red - 10
    EXPECT_EQ(GroupFrameLineColour(0x00050505), 0x00000000u);  // floored at 0
}

}  // namespace
