#include <cmath>

#include <gtest/gtest.h>

#include "drawing/geometry/pipeline.h"
#include "drawing/geometry/stroker.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

constexpr double kPiValue = 3.14159265358979;

void ExpectPoint(const DoublePoint& actual, const DoublePoint& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

std::vector<PathElement> Outline(std::vector<DoublePoint> points, bool closed, const PenSettings& pen,
                                 const CMatrix3* transform = nullptr) {
    IteratorRef outline(CreateStrokeOutline(std::move(points), 0, closed, pen, keEndSubpathStart, keEndSubpathEnd, transform));
    if (!outline) return {};
    return Collect(*outline.Get());
}

TEST(LineEnds, SlotsOfTheKinds) {
    // A line of width 2 (w = 1) from (0, 0) to (10, 0): ends at (10, 0) face +x, at (0, 0) face -x.
    struct Case {
        const char* name;
        int32_t kind;
        double scaleX, scaleY;
        bool atStart;
        int32_t count;
        std::vector<DoublePoint> slots;
    };
    const Case cases[] = {
        {"butt", keLineEndButt, 1, 1, false, 2, {{10, -1}, {10, 1}}},
        {"square", keLineEndSquare, 1, 1, false, 3, {{10, -1}, {11, -1}, {11, 1}, {10, 1}}},
        {"square scaled 2 by 0.5", keLineEndSquare, 2, 0.5, false, 5,
         {{10, -1}, {10, -0.5}, {12, -0.5}, {12, 0.5}, {10, 0.5}, {10, 1}}},
        {"round", keLineEndRound, 1, 1, false, 3, {{10, -1}, {10, 1}, {1, 1}, {10, 1}}},
        {"round scaled", keLineEndRound, 1, 0.5, false, 4, {{10, -1}, {10, -0.5}, {0.5, 0.5}, {10, 0.5}, {10, 1}}},
        {"ball scaled 2", keLineEndBall, 2, 1, false, 4, {{10, -1}, {10, 1}, {2, 2}, {10, 1}}},
        {"triangle", keLineEndTriangle, 1, 1, false, 4, {{10, -1}, {10, -2}, {12, 0}, {10, 2}, {10, 1}}},
        {"triangle at the start points back", keLineEndTriangle, 1, 1, true, 4, {{0, 1}, {0, 2}, {-2, 0}, {0, -2}, {0, -1}}},
        {"diamond", keLineEndDiamond, 1, 1, false, 4, {{10, -1}, {11, -2}, {12, 0}, {11, 2}, {10, 1}}},
        {"taper", keLineEndTaper, 1, 1, false, 4, {{10, -1}, {10, -0.75}, {12, 0}, {10, 0.75}, {10, 1}}},
        {"kind outside the range", 15, 1, 1, false, 0, {}},
        {"negative kind", -1, 1, 1, false, 0, {}},
    };
    const DoublePoint line[2] = {{0, 0}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenSettings pen;
        pen.lineEnds[0] = {c.kind, c.scaleX, c.scaleY};
        DoublePoint record[kLineEndSlots];
        const int32_t count = c.atStart ? StrokeLineEndAt(0, line[0], line[1], record, 1.0, pen)
                                        : StrokeLineEndAt(0, line[1], line[0], record, 1.0, pen);
        ASSERT_EQ(count, c.count);
        for (std::size_t i = 0; i < c.slots.size(); ++i) ExpectPoint(record[i], c.slots[i]);
    }
}

TEST(LineEnds, OrnamentReachAndRoundedNotchControls) {
    PenSettings pen;
    DoublePoint record[kLineEndSlots];
    pen.lineEnds[0] = {keLineEndOrnament, 1, 1};
    ASSERT_EQ(StrokeLineEndAt(0, {0, 0}, {-10, 0}, record, 1.0, pen), 18);
    double far = 0, side = 0;
    for (int i = 0; i < 18; ++i) {
        far = std::fmax(far, record[i].x);
        side = std::fmax(side, std::fabs(record[i].y));
    }
    EXPECT_NEAR(far, 2.75 * 2, 1e-9);
    EXPECT_NEAR(side, 1.5 * 2, 1e-9);

    pen.lineEnds[0] = {keLineEndRoundedNotched, 1, 1};
    ASSERT_EQ(StrokeLineEndAt(0, {0, 0}, {-10, 0}, record, 1.0, pen), 14);
    ExpectPoint(record[9], {1.1349, -1.5}, 1e-4);
    ExpectPoint(record[10], {1.8651, -1.5}, 1e-4);
}

TEST(Joins, MiterLimitBevelAndRound) {
    struct Case {
        const char* name;
        int32_t join;
        double miterLimit;
        DoublePoint turn;  // the third point after (0, 0), (10, 0)
        int32_t direction;
        int32_t count;
        std::vector<DoublePoint> points;
    };
    const double w = 1;
    // 170 degrees of turn: back toward the start, 10 degrees off the line.
    const DoublePoint sharp{10 - 10 * std::cos(10 * kPiValue / 180), 10 * std::sin(10 * kPiValue / 180)};
    const Case cases[] = {
        {"right angle, outer side: miter tip", keJoinMiter, 8, {10, 10}, +1, 1, {{11, -1}}},
        {"right angle, inner side: bevel", keJoinMiter, 8, {10, 10}, -1, 2, {{9, 0}, {10, 1}}},
        {"170 degrees beyond limit 8: bevel", keJoinMiter, 8, sharp, +1, 2, {}},
        {"170 degrees within limit 12: tip", keJoinMiter, 12, sharp, +1, 1, {}},
        {"bevel", keJoinBevel, 8, {10, 10}, +1, 2, {{10, -1}, {11, 0}}},
        {"round", keJoinRound, 8, {10, 10}, +1, 4, {{10, -1}, {10, 0}, {1, 1}, {11, 0}}},
        {"unknown join kind", 7, 8, {10, 10}, +1, 0, {}},
        {"vertex on its neighbour", keJoinMiter, 8, {10, 0}, +1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenSettings pen;
        pen.lineJoin = c.join;
        pen.miterLimit = c.miterLimit;
        const DoublePoint points[3] = {{0, 0}, {10, 0}, c.turn};
        DoublePoint record[kJoinSlots];
        ASSERT_EQ(StrokeJoin(1, 3, c.direction, record, w, pen, points), c.count);
        for (std::size_t i = 0; i < c.points.size(); ++i) ExpectPoint(record[i], c.points[i]);
        if (c.count == 1 && c.points.empty()) {
            const double reach = std::hypot(record[0].x - 10, record[0].y);
            EXPECT_NEAR(reach, w / std::sin(5 * kPiValue / 180), 1e-6);
        }
    }
}

TEST(Outlines, ContoursOfOpenAndClosedPolylines) {
    PenSettings pen;
    pen.width = 2;
    // Two points with butt ends: the rectangle of the segment, one closed contour.
    std::vector<PathElement> e = Outline({{0, 0}, {10, 0}}, false, pen);
    ASSERT_EQ(e.size(), 5u);
    const DoublePoint rectangle[4] = {{0, 1}, {0, -1}, {10, -1}, {10, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e[static_cast<std::size_t>(i)].type, i == 0 ? kePathMove : kePathLine);
        ExpectPoint(e[static_cast<std::size_t>(i)].end, rectangle[i]);
    }
    EXPECT_EQ(e[4].type, kePathClose);

    // The transform travels with the elements and leaves the points alone.
    CMatrix3 scale;
    CMatrix3::Scale(&scale, 5, 5);
    const std::vector<PathElement> mapped = Outline({{0, 0}, {10, 0}}, false, pen, &scale);
    ASSERT_EQ(mapped.size(), e.size());
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(mapped[i].end, e[i].end);

    // Round ends: one arc of radius w each.
    pen.lineEnds[0].kind = pen.lineEnds[1].kind = keLineEndRound;
    int arcs = 0;
    for (const PathElement& element : Outline({{0, 0}, {10, 0}}, false, pen))
        if (element.type == kePathArc) {
            ++arcs;
            EXPECT_EQ(element.control1, (DoublePoint{1, 1}));
        }
    EXPECT_EQ(arcs, 2);

    // A closed square: two contours, one outside and one inside the line.
    pen = PenSettings{};
    pen.width = 2;
    e = Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, pen);
    int moves = 0;
    for (const PathElement& element : e) {
        if (element.type == kePathMove) ++moves;
        if (element.type == kePathClose) continue;
        const double dx = std::fabs(element.end.x - 5), dy = std::fabs(element.end.y - 5);
        if (moves == 1) {
            // Outside: the miter tips of the corners, one unit beyond.
            EXPECT_NEAR(std::fmax(dx, dy), 6, 1e-9);
            EXPECT_NEAR(std::fmin(dx, dy), 6, 1e-9);
        } else {
            // Inside: bevels whose points lie on the lines one unit within.
            EXPECT_TRUE(std::fabs(dx - 4) < 1e-9 || std::fabs(dy - 4) < 1e-9) << element.end.x << "," << element.end.y;
        }
    }
    EXPECT_EQ(moves, 2);

    // Too few points for either kind.
    EXPECT_TRUE(Outline({{3, 3}}, false, pen).empty());
    EXPECT_TRUE(Outline({{0, 0}, {5, 5}}, true, pen).empty());
}

TEST(StrokeStage, WidthAdjustAndPolylines) {
    struct Case {
        double width;
        int32_t supersampling;
        double halfWidth;
    };
    const Case cases[] = {{0.5, 1, 0.5}, {0.5, 4, 0.5 * 0.999999 / 2}, {3, 1, 1.5}, {3, 8, 3 * 0.999999 / 2}};
    for (const Case& c : cases) {
        PathRef path;
        Polygon(path.path, {{0, 0}, {10, 0}}, false);
        PenSettings pen;
        pen.width = c.width;
        IteratorRef stroke(BuildStrokePipeline(CreatePathIterator(path.path), kePathStroke, pen, nullptr, 0.05,
                                               c.supersampling, true));
        const std::vector<PathElement> e = Collect(*stroke.Get());
        ASSERT_FALSE(e.empty());
        EXPECT_NEAR(e[0].end.y, c.halfWidth, 1e-12);
    }

    // A closed triangle is one closed polyline: two contours of three joins, and no line ends.
    PathRef triangle;
    Polygon(triangle.path, {{0, 0}, {20, 0}, {0, 20}});
    PenSettings pen;
    pen.lineJoin = keJoinBevel;
    pen.lineEnds[0].kind = pen.lineEnds[1].kind = pen.lineEnds[2].kind = pen.lineEnds[3].kind = keLineEndTriangle;
    IteratorRef stroke(BuildStrokePipeline(CreatePathIterator(triangle.path), kePathStroke, pen, nullptr, 0.05, 8, true));
    int moves = 0, lines = 0;
    for (const PathElement& element : Collect(*stroke.Get())) {
        moves += element.type == kePathMove;
        lines += element.type == kePathLine;
    }
    EXPECT_EQ(moves, 2);
    // Each side: three bevels of two points, the first of them a move; the first side returns to its start.
    EXPECT_EQ(lines, (3 * 2 - 1) + 1 + (3 * 2 - 1));

    // Hairline strokes pass the flattened path straight through.
    PathRef curve;
    curve->MoveTo({0, 0}, nullptr);
    curve->QuadTo({10, 10}, {20, 0}, nullptr);
    IteratorRef hairline(BuildStrokePipeline(CreatePathIterator(curve.path), kePathHairlineStroke, pen, nullptr, 0.05, 1, true));
    const std::vector<PathElement> flat = Collect(*hairline.Get());
    EXPECT_GT(flat.size(), 3u);
    for (const PathElement& element : flat) EXPECT_TRUE(element.type == kePathMove || element.type == kePathLine);
}

TEST(StrokeStage, HairlineIsAllowedOnlyForThinPlainPens) {
    struct Case {
        const char* name;
        void (*change)(PenSettings&, RenderQuality&, CMatrix3&);
        bool allowed;
    };
    const Case cases[] = {
        {"thin pen, no supersampling", [](PenSettings&, RenderQuality&, CMatrix3&) {}, true},
        {"thin lines off", [](PenSettings&, RenderQuality& q, CMatrix3&) { q.thinLines = 0; }, false},
        {"dashed", [](PenSettings& p, RenderQuality&, CMatrix3&) { p.dashes = {2, 2}; }, false},
        {"wider than a pixel", [](PenSettings& p, RenderQuality&, CMatrix3&) { p.width = 1.5; }, false},
        {"supersampled", [](PenSettings&, RenderQuality& q, CMatrix3&) { q.supersampling = 2; }, false},
        {"scaled", [](PenSettings&, RenderQuality&, CMatrix3& m) { CMatrix3::Scale(&m, 2, 2); }, false},
        {"scaled, width in device units",
         [](PenSettings& p, RenderQuality&, CMatrix3& m) { CMatrix3::Scale(&m, 2, 2); p.deviceUnits = true; }, true},
        {"shifted", [](PenSettings&, RenderQuality&, CMatrix3& m) { CMatrix3::Translate(&m, 5, 5); }, true},
        {"decorated end", [](PenSettings& p, RenderQuality&, CMatrix3&) { p.lineEnds[3].kind = keLineEndTriangle; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenSettings pen;
        RenderQuality quality = Quality(1);
        CMatrix3 transform;
        c.change(pen, quality, transform);
        EXPECT_EQ(CanUseHairline(pen, quality, &transform), c.allowed);
    }
}

}  // namespace
