#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawing/geometry/pipeline.h"
#include "drawing/geometry/stroker.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

struct Step {
    int32_t type;
    double x;
};

std::vector<PathElement> Dash(CPath* path, std::vector<double> dashes, double offset) {
    PenSettings pen;
    pen.dashes = std::move(dashes);
    pen.dashOffset = offset;
    IteratorRef flat(CreateFlattenStage(CreatePathIterator(path), 0.05, nullptr, true));
    IteratorRef dashed(CreateDashStage(flat.Get(), pen, false));
    return Collect(*dashed.Get());
}

TEST(DashStage, SequencesAtSeveralOffsets) {
    struct Case {
        const char* name;
        std::vector<double> dashes;
        double offset;
        std::vector<Step> steps;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"offset 0", {10, 5}, 0, {{kePathMove, 0}, {kePathLine, 10}, {kePathMove, 15}, {kePathLine, 25}, {kePathMove, 30}}},
        // -5 is taken as 10: the pattern starts at the very end of its first entry.
        {"offset -5", {10, 5}, -5,
         {{kePathMove, 0}, {kePathLine, 0}, {kePathMove, 5}, {kePathLine, 15}, {kePathMove, 20}, {kePathLine, 30}}},
        {"offset 25 wraps to 10", {10, 5}, 25,
         {{kePathMove, 0}, {kePathLine, 0}, {kePathMove, 5}, {kePathLine, 15}, {kePathMove, 20}, {kePathLine, 30}}},
        {"offset 12 starts inside the gap", {10, 5}, 12,
         {{kePathMove, 0}, {kePathMove, 3}, {kePathLine, 13}, {kePathMove, 18}, {kePathLine, 28}}},
        // The move at the path's very end starts a dash with no length left to run: no line follows.
        {"zero entries give zero-length dashes", {0, 10}, 0,
         {{kePathMove, 0}, {kePathLine, 0}, {kePathMove, 10}, {kePathLine, 10}, {kePathMove, 20}, {kePathLine, 20},
          {kePathMove, 30}}},
        {"negative entry: solid", {10, -5}, 0, {{kePathMove, 0}, {kePathLine, 30}}},
        {"zero sum: solid", {0, 0}, 0, {{kePathMove, 0}, {kePathLine, 30}}},
        {"not a number: solid", {nan, 5}, 0, {{kePathMove, 0}, {kePathLine, 30}}},
        {"infinite: solid", {std::numeric_limits<double>::infinity(), 5}, 0, {{kePathMove, 0}, {kePathLine, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        Polygon(path.path, {{0, 0}, {30, 0}}, false);
        const std::vector<PathElement> elements = Dash(path.path, c.dashes, c.offset);
        ASSERT_EQ(elements.size(), c.steps.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            EXPECT_EQ(elements[i].type, c.steps[i].type) << i;
            EXPECT_NEAR(elements[i].end.x, c.steps[i].x, 1e-9) << i;
        }
    }
}

TEST(DashStage, RestartsPerSubpathAndDashesClosedOnesOpen) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {30, 0}}, false);
    Polygon(path.path, {{0, 10}, {8, 10}, {8, 18}, {0, 18}});  // closed, 32 around
    const std::vector<PathElement> elements = Dash(path.path, {10, 5}, 0);
    std::vector<PathElement> second;
    for (const PathElement& e : elements) {
        EXPECT_NE(e.type, kePathClose);
        if (e.subpath == 1) second.push_back(e);
    }
    // The second sub-path starts with a whole dash again: 8 along the top, 2 down the side.
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0].type, kePathMove);
    EXPECT_EQ(second[0].end, (DoublePoint{0, 10}));
    EXPECT_EQ(second[1].end, (DoublePoint{8, 10}));
    EXPECT_NEAR(second[2].end.y, 12, 1e-9);
    // The closing side runs back to the start as an open run: 30..32 is the start of a dash.
    EXPECT_EQ(second.back().type, kePathLine);
    EXPECT_NEAR(second.back().end.x, 0, 1e-9);
    EXPECT_NEAR(second.back().end.y, 10, 1e-9);
}

// Which line ends a dashed stroke draws: entries 0 and 1 (the sub-path's own ends) square, the ends
// dashing makes butt, so coverage just beyond a dash's end shows which entry it got.
TEST(DashedStroke, LineEndEntriesOfFirstMiddleAndLastDash) {
    struct Case {
        const char* name;
        std::vector<double> dashes;
        double dashStarts[3];
        double dashEnds[3];
    };
    const Case cases[] = {
        {"pattern ends with the path", {6, 6}, {10, 22, 34}, {16, 28, 40}},
        {"a gap ends the path: a lone point follows the last dash", {6, 4}, {10, 20, 30}, {16, 26, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        Polygon(path.path, {{10, 10}, {40, 10}}, false);
        PenSettings pen;
        pen.width = 6;
        pen.dashes = c.dashes;
        pen.lineEnds[keEndSubpathStart].kind = keLineEndSquare;
        pen.lineEnds[keEndSubpathEnd].kind = keLineEndSquare;
        const CAlphaRaster raster = Stroke(path.path, pen, Quality(8), 50, 20);
        for (int i = 0; i < 3; ++i) {
            const bool squareStart = i == 0;
            const bool squareEnd = i == 2;
            const int before = raster.At(static_cast<int>(c.dashStarts[i]) - 2, 10);
            const int after = raster.At(static_cast<int>(c.dashEnds[i]) + 1, 10);
            EXPECT_EQ(before > 0, squareStart) << "dash " << i << " start";
            EXPECT_EQ(after > 0, squareEnd) << "dash " << i << " end";
            EXPECT_EQ(raster.At(static_cast<int>(c.dashStarts[i]) + 2, 10), 255);
        }
    }
}

TEST(DashedStroke, ZeroLengthDashesAreDots) {
    // Three dots of width 4: the move at the path's end is no dash. Round ends are arcs that the scan
    // converter flattens at the default flatness (a deviation of about 0.22 pixel): a disc this small
    // comes out between its inscribed octagon and the circle.
    struct Case {
        const char* name;
        int32_t kind;
        double minArea;
        double maxArea;
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        {"round ends: discs", keLineEndRound, 3 * 2 * std::sqrt(2.0) * 4 - 0.5, 3 * pi * 4 + 0.5},
        // Supersampled strokes are a hair narrower: the right edge at 6.999998 loses its last sub-pixel column.
        {"square ends: squares", keLineEndSquare, 3 * (16 - 0.5) - 0.1, 3 * 16 + 0.1},
        {"butt ends: nothing", keLineEndButt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        Polygon(path.path, {{5, 10}, {35, 10}}, false);
        PenSettings pen;
        pen.width = 4;
        pen.dashes = {0, 10};
        for (LineEndStyle& end : pen.lineEnds) end.kind = c.kind;
        const CAlphaRaster raster = Stroke(path.path, pen, Quality(8), 45, 20);
        EXPECT_GE(raster.Area(), c.minArea);
        EXPECT_LE(raster.Area(), c.maxArea);
        if (c.kind != keLineEndButt) {
            for (int x : {5, 15, 25}) {
                EXPECT_EQ(raster.At(x, 10), 255) << x;
                EXPECT_EQ(raster.At(x - 1, 9), 255) << x;
            }
        }
        EXPECT_EQ(raster.overwritten, 0);
    }
}

TEST(DashedStroke, UnusablePatternsStrokeSolid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PathRef path;
    Polygon(path.path, {{5, 10}, {35, 10}}, false);
    PenSettings solid;
    solid.width = 4;
    const double expected = Stroke(path.path, solid, Quality(8), 45, 20).Area();
    EXPECT_NEAR(expected, 120, 1);
    for (const std::vector<double>& dashes : std::vector<std::vector<double>>{{0}, {-2, 4}, {nan}, {0, 0, 0}}) {
        PenSettings pen = solid;
        pen.dashes = dashes;
        EXPECT_NEAR(Stroke(path.path, pen, Quality(8), 45, 20).Area(), expected, 1e-9);
    }
    // A pattern that would cut a path reaching far out into millions of dashes: solid as well.
    PathRef far;
    Polygon(far.path, {{5, 10}, {1e12, 10}}, false);
    PenSettings pen = solid;
    pen.dashes = {2, 2};
    const CAlphaRaster dashed = Stroke(far.path, pen, Quality(8), 45, 20);
    const CAlphaRaster plain = Stroke(far.path, solid, Quality(8), 45, 20);
    EXPECT_GT(plain.Area(), 150);
    EXPECT_EQ(dashed.alpha, plain.alpha);
}

}  // namespace
