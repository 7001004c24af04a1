// The pattern button's and the location popup's arithmetic: clamping, the handles and their
// limits, the thumbnail and marker, and the popup kept on the work area.
#include <gtest/gtest.h>

#include <ostream>

#include "plugin/panel/pattern_geometry.h"

// Readable failures; this file alone prints rectangles.
static std::ostream& operator<<(std::ostream& out, const IntRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(PatternGeometry, ClampRectIntoMovesJustEnoughAndAnswersTheShift) {
    const IntRect bounds{0, 0, 1000, 1000};
    const struct {
        IntRect in;
        IntRect out;
        IntPoint shift;
    } cases[] = {
        {{-20, 950, 80, 1050}, {0, 900, 100, 1000}, {20, -50}},
        {{10, 10, 90, 90}, {10, 10, 90, 90}, {0, 0}},
        {{990, -5, 1030, 35}, {960, 0, 1000, 40}, {-30, 5}},
        {{-50, 100, 1200, 150}, {0, 100, 1000, 150}, {50, 0}},     // wider: the bounds' width
        {{300, -10, 340, 2000}, {300, 0, 340, 1000}, {0, 10}},      // taller: the bounds' height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        IntRect r = c.in;
        EXPECT_EQ(ClampRectInto(bounds, r), c.shift);
        EXPECT_EQ(r, c.out);
    }
    IntRect offBounds{0, 0, 10, 10};
    EXPECT_EQ(ClampRectInto({100, 200, 150, 260}, offBounds), (IntPoint{100, 200}));
}

TEST(PatternGeometry, HandlesSitOnCornersAndMidpointsInTheirOrder) {
    const IntRect frame{20, 10, 60, 50};
    const struct {
        IntPoint point;
        int handle;
        ESizingCursor cursor;
    } cases[] = {
        {{20, 10}, kePatternTopLeft, ESizingCursor::NorthWestSouthEast},
        {{40, 10}, kePatternTop, ESizingCursor::NorthSouth},
        {{60, 10}, kePatternTopRight, ESizingCursor::NorthEastSouthWest},
        {{60, 30}, kePatternRight, ESizingCursor::WestEast},
        {{59, 49}, kePatternBottomRight, ESizingCursor::NorthWestSouthEast},
        {{40, 50}, kePatternBottom, ESizingCursor::NorthSouth},
        {{16, 53}, kePatternBottomLeft, ESizingCursor::NorthEastSouthWest},
        {{23, 30}, kePatternLeft, ESizingCursor::WestEast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(HitPatternHandle(frame, c.point), c.handle);
        EXPECT_EQ(SizingCursorFor(c.handle), c.cursor);
    }
    EXPECT_EQ(HitPatternHandle(frame, {40, 30}), kNoHandle);  // inside, off the handles
    EXPECT_EQ(HitPatternHandle(frame, {24, 10}), kNoHandle);  // just past the handle's square
    EXPECT_EQ(HitPatternHandle({}, {0, 0}), kNoHandle);
}

// The button's client centre is (50, 40); the frame starts 40 × 40 about it.
TEST(PatternGeometry, DraggingAHandleResizesAboutTheCentreBetween21And80) {
    const IntPoint centre{50, 40};
    const IntRect frame = CentredRect(centre, 40, 40);
    const struct {
        const char* name;
        int handle;
        IntPoint point;
        IntPoint grab;
        int32_t width, height;
    } cases[] = {
        {"corner outwards stops at 80", kePatternBottomRight, {200, 200}, {0, 0}, 80, 80},
        {"corner inwards stops at 21", kePatternTopLeft, {49, 39}, {0, 0}, 21, 21},
        {"corner in between", kePatternTopRight, {80, 15}, {0, 0}, 60, 50},
        {"top handle: the height only", kePatternTop, {0, 5}, {0, 0}, 40, 70},
        {"right handle: the width only", kePatternRight, {75, 300}, {0, 0}, 50, 40},
        {"the grab offset counts", kePatternLeft, {30, 40}, {-5, 0}, 50, 40},
        {"no handle: unchanged", kNoHandle, {0, 0}, {0, 0}, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntRect dragged = DragPatternHandle(frame, c.handle, c.point, c.grab, centre);
        EXPECT_EQ(dragged.Width(), c.width);
        EXPECT_EQ(dragged.Height(), c.height);
        EXPECT_EQ(dragged, CentredRect(centre, c.width, c.height));
    }
}

TEST(PatternGeometry, ResizedPatternKeepsItsCentreInsideTheImage) {
    const IntRect bounds{0, 0, 300, 200};
    const struct {
        IntRect pattern;
        int32_t w, h;
        IntRect out;
    } cases[] = {
        {{100, 50, 180, 130}, 80, 80, {100, 50, 180, 130}},  // the same size: unchanged
        {{100, 50, 180, 130}, 40, 30, {120, 75, 160, 105}},
        {{0, 0, 40, 40}, 80, 80, {0, 0, 80, 80}},            // grows off the corner: pushed back in
        {{260, 160, 300, 200}, 60, 60, {240, 140, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ResizePatternAboutCentre(c.pattern, c.w, c.h, bounds), c.out);
    }
}

TEST(PatternGeometry, ThumbnailFitsTheLongerSideAndNeverMagnifies) {
    const struct {
        int32_t clientW, clientH, imageW, imageH;
        ThumbnailSize size;
    } cases[] = {
        {500, 420, 4000, 1000, {500, 125}},
        {500, 420, 1000, 4000, {105, 420}},
        {500, 420, 200, 100, {200, 100}},  // small: as it is
        {500, 420, 300, 300, {300, 300}},
        {500, 420, 100000, 10, {500, 1}},  // at least one pixel
        {500, 420, 0, 0, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageW << "x" << c.imageH);
        EXPECT_EQ(FitThumbnail(c.clientW, c.clientH, c.imageW, c.imageH), c.size);
    }
}

TEST(PatternGeometry, MarkerMapsThePatternBothWays) {
    const int32_t imageW = 4000, imageH = 1000;
    const ThumbnailSize thumbnail{500, 125};
    const IntRect pattern{800, 400, 880, 480};
    const IntRect marker = PatternMarker(pattern, thumbnail, imageW, imageH);
    EXPECT_EQ(marker, (IntRect{100, 50, 110, 60}));
    // Not moved: back where it was.
    EXPECT_EQ(PatternFromMarker(pattern, marker, thumbnail, imageW, imageH), pattern);

    const struct {
        const char* name;
        IntPoint point;
        IntRect pattern;
    } cases[] = {
        {"to the bottom-right corner", {499, 124}, {3920, 920, 4000, 1000}},
        {"to the top-left corner", {0, 0}, {0, 0, 80, 80}},
        {"to the middle", {250, 62}, {1960, 456, 2040, 536}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntRect moved = MarkerAt(marker, c.point, thumbnail);
        EXPECT_GE(moved.left, 0);
        EXPECT_LE(moved.right, thumbnail.width);
        EXPECT_LE(moved.bottom, thumbnail.height);
        EXPECT_EQ(PatternFromMarker(pattern, moved, thumbnail, imageW, imageH), c.pattern);
    }
}

// A 300 × 200 popup whose marker centre (100, 50) is 3 pixels inside its frame.
TEST(PatternGeometry, PopupStaysOnTheWorkArea) {
    const IntPoint marker{100, 50}, border{3, 3};
    const ThumbnailSize window{306, 206};
    const struct {
        const char* name;
        IntPoint cursor;
        IntRect workArea;
        IntRect placed;
    } cases[] = {
        {"room enough: the marker under the cursor", {600, 400}, {0, 0, 1280, 1024}, {497, 347, 803, 553}},
        {"near the top-left", {20, 10}, {0, 0, 1280, 1024}, {0, 0, 306, 206}},
        {"near the bottom-right, above a task bar", {1270, 1000}, {0, 0, 1280, 984}, {974, 778, 1280, 984}},
        {"a monitor left of the main one", {-1900, 500}, {-1920, 0, 0, 1080}, {-1920, 447, -1614, 653}},
        {"a work area smaller than the popup", {100, 100}, {0, 0, 200, 150}, {0, 0, 306, 206}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacePatternPopup(c.cursor, marker, border, window, c.workArea), c.placed);
    }
}

// The drawn marker: the marker itself where it is large enough, at least 4 x 4 about its centre,
// and always on the thumbnail.
TEST(PatternGeometry, MarkerOutlineShowsOnTheThumbnail) {
    const ThumbnailSize thumbnail{500, 375};
    const struct {
        const char* name;
        IntRect marker;
        IntRect outline;
    } cases[] = {
        {"large enough", {100, 80, 120, 96}, {100, 80, 120, 96}},
        {"a pattern of one thumbnail pixel", {200, 100, 201, 101}, {198, 98, 202, 102}},
        {"thin", {10, 50, 40, 52}, {10, 49, 40, 53}},
        {"tiny at the top-left corner", {0, 0, 1, 1}, {0, 0, 4, 4}},
        {"tiny at the bottom-right corner", {499, 374, 500, 375}, {496, 371, 500, 375}},
        {"at the right edge", {480, 10, 500, 30}, {480, 10, 500, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkerOutline(c.marker, thumbnail), c.outline);
    }
}

}  // namespace
