#include <gtest/gtest.h>

#include "drawing/geometry/path.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

struct Expected {
    int32_t type;
    DoublePoint end;
    int32_t subpath;
};

void ExpectElements(const std::vector<PathElement>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << "element " << i;
        EXPECT_EQ(actual[i].end, expected[i].end) << "element " << i;
        EXPECT_EQ(actual[i].subpath, expected[i].subpath) << "element " << i;
        EXPECT_EQ(actual[i].tag, 0);
    }
}

TEST(PathIteration, ElementSequencesOfBuiltPaths) {
    struct Case {
        const char* name;
        void (*build)(CPath*);
        std::vector<Expected> elements;
        int32_t subpaths;
    };
    const Case cases[] = {
        {"rectangle", [](CPath* p) { p->Begin(); p->MoveTo({0, 0}, nullptr); p->LineTo({10, 0}, nullptr);
             p->LineTo({10, 5}, nullptr); p->LineTo({0, 5}, nullptr); p->Close(nullptr); p->End(); },
         {{kePathMove, {0, 0}, 0}, {kePathLine, {10, 0}, 0}, {kePathLine, {10, 5}, 0}, {kePathLine, {0, 5}, 0},
          {kePathLine, {0, 0}, 0}, {kePathClose, {}, 0}},
         1},
        {"second move reuses the empty sub-path",
         [](CPath* p) { p->MoveTo({1, 1}, nullptr); p->MoveTo({2, 2}, nullptr); p->LineTo({3, 2}, nullptr); },
         {{kePathMove, {2, 2}, 0}, {kePathLine, {3, 2}, 0}},
         1},
        {"line on a new path opens at the origin", [](CPath* p) { p->LineTo({4, 0}, nullptr); },
         {{kePathMove, {0, 0}, 0}, {kePathLine, {4, 0}, 0}},
         1},
        {"close at the start adds no segment yet still closes",
         [](CPath* p) { Polygon(p, {{0, 0}, {4, 0}, {0, 4}, {0, 0}}); },
         {{kePathMove, {0, 0}, 0}, {kePathLine, {4, 0}, 0}, {kePathLine, {0, 4}, 0}, {kePathLine, {0, 0}, 0},
          {kePathClose, {}, 0}},
         1},
        {"two sub-paths, the second open",
         [](CPath* p) { Polygon(p, {{0, 0}, {1, 0}, {1, 1}}); Polygon(p, {{5, 5}, {6, 5}}, false); },
         {{kePathMove, {0, 0}, 0}, {kePathLine, {1, 0}, 0}, {kePathLine, {1, 1}, 0}, {kePathLine, {0, 0}, 0},
          {kePathClose, {}, 0}, {kePathMove, {5, 5}, 1}, {kePathLine, {6, 5}, 1}},
         2},
        {"curves and arcs keep their control data",
         [](CPath* p) { p->MoveTo({0, 0}, nullptr); p->QuadTo({1, 2}, {3, 0}, nullptr);
             p->CubicTo({4, 1}, {5, 1}, {6, 0}, nullptr); p->ArcTo({2, 3}, 30, true, false, {9, 0}, nullptr); },
         {{kePathMove, {0, 0}, 0}, {kePathQuadratic, {3, 0}, 0}, {kePathCubic, {6, 0}, 0}, {kePathArc, {9, 0}, 0}},
         1},
        {"empty path", [](CPath*) {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        c.build(path.path);
        const std::vector<PathElement> elements = CollectPath(path.path);
        ExpectElements(elements, c.elements);
        EXPECT_EQ(path->Info().GetSubpathCount(), c.subpaths);
        for (const PathElement& e : elements) {
            if (e.type == kePathQuadratic) {
                EXPECT_EQ(e.control1, (DoublePoint{1, 2}));
            }
            if (e.type == kePathCubic) {
                EXPECT_EQ(e.control1, (DoublePoint{4, 1}));
                EXPECT_EQ(e.control2, (DoublePoint{5, 1}));
            }
            if (e.type == kePathArc) {
                EXPECT_EQ(e.control1, (DoublePoint{2, 3}));
                EXPECT_EQ(e.control2.x, 30);
                EXPECT_EQ(e.arcLarge, 1);
                EXPECT_EQ(e.arcSweep, 0);
            }
        }
    }
}

TEST(PathIteration, RectPathAndRewindGiveTheSameElements) {
    PathRef path(CreateRectPath(0, 0, 10, 5));
    IteratorRef iterator(CreatePathIterator(path.path));
    const std::vector<PathElement> first = Collect(*iterator.Get(), false);
    const std::vector<PathElement> again = Collect(*iterator.Get(), true);
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].end, again[i].end);
}

TEST(PathBuilding, CloseWithoutSubpathFailsAndClosedAnswers) {
    PathRef empty;
    EXPECT_FALSE(empty->Close(nullptr));

    PathRef path;
    Polygon(path.path, {{0, 0}, {5, 0}, {5, 5}, {1e-9, 0}}, false);  // returns within the tolerance
    Polygon(path.path, {{0, 0}, {5, 0}, {5, 5}}, false);
    Polygon(path.path, {{0, 0}, {5, 0}, {5, 5}}, true);
    ISubpathInfo& info = path->Info();
    EXPECT_TRUE(info.IsSubpathClosed(0));
    EXPECT_FALSE(info.IsSubpathClosed(1));
    EXPECT_TRUE(info.IsSubpathClosed(2));
    EXPECT_FALSE(info.IsSubpathClosed(3));
    EXPECT_FALSE(info.IsSubpathClosed(-1));
    EXPECT_FALSE(info.IsSubpathHidden(0));
}

TEST(Replay, ClosingAndRefusal) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {10, 0}, {10, 10}}, false);
    IteratorRef iterator(CreatePathIterator(path.path));

    CRecordingSink open;
    EXPECT_TRUE(ReplayPath(open, *iterator.Get(), nullptr, false));
    EXPECT_EQ(open.Count("line"), 2);

    CRecordingSink closing;
    EXPECT_TRUE(ReplayPath(closing, *iterator.Get(), nullptr, true));
    ASSERT_EQ(closing.calls.size(), 6u);
    EXPECT_EQ(closing.calls[4].op, "line");
    EXPECT_EQ(closing.calls[4].points[0], (DoublePoint{0, 0}));
    EXPECT_EQ(closing.calls[5].op, "end");

    CMatrix3 shift;
    CMatrix3::Translate(&shift, 3, 4);
    CRecordingSink mapped;
    ReplayPath(mapped, *iterator.Get(), &shift, false);
    EXPECT_EQ(mapped.calls[2].points[0], (DoublePoint{13, 4}));

    CRecordingSink refusing;
    refusing.refuseAfter = 3;
    EXPECT_FALSE(ReplayPath(refusing, *iterator.Get(), nullptr, true));
    EXPECT_EQ(refusing.Count("end"), 0);
}

TEST(Bounds, BoxesOfOutlines) {
    struct Case {
        const char* name;
        void (*build)(CPath*);
        bool result;
        CDoubleRect box;
    };
    const Case cases[] = {
        {"empty", [](CPath*) {}, false, {}},
        {"rectangle", [](CPath* p) { Polygon(p, {{1, 2}, {7, 2}, {7, 9}, {1, 9}}); }, true, {1, 2, 7, 9}},
        {"horizontal line has no height", [](CPath* p) { Polygon(p, {{1, 2}, {7, 2}}, false); }, false, {1, 2, 7, 2}},
        {"quadratic bulges by half its control height",
         [](CPath* p) { p->MoveTo({0, 0}, nullptr); p->QuadTo({5, 10}, {10, 0}, nullptr); }, true, {0, 0, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        c.build(path.path);
        IteratorRef iterator(CreatePathIterator(path.path));
        CDoubleRect box;
        EXPECT_EQ(GetPathBounds(box, *iterator.Get(), nullptr, true), c.result);
        EXPECT_NEAR(box.left, c.box.left, 1e-9);
        EXPECT_NEAR(box.top, c.box.top, 1e-9);
        EXPECT_NEAR(box.right, c.box.right, 1e-9);
        EXPECT_NEAR(box.bottom, c.box.bottom, 0.25);  // the flattened bulge stays within the flatness
    }
}

TEST(TrimPolygon, SeamPointsAreDropped) {
    struct Case {
        std::vector<DoublePoint> points;
        std::vector<DoublePoint> expected;
    };
    const Case cases[] = {
        // The first point repeated at the end, and a point in the middle of the closing side.
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        // The first point lies straight between the last and the second: the polyline starts at the last.
        {{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {{{0, 0}, {0, 0}}, {{0, 0}}},
        {{{0, 0}, {4, 0}, {0, 3}}, {{0, 0}, {4, 0}, {0, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<DoublePoint> points = c.points;
        int32_t count = static_cast<int32_t>(points.size());
        TrimPolygon(points.data(), count);
        ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()));
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(points[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)]);
    }
}

TEST(SegmentBuffer, FillsDrainsAndRefusesWhenFull) {
    CSegmentBuffer buffer;
    ASSERT_TRUE(buffer.Reset(3));
    buffer.SetSubpathIndex(4);
    EXPECT_TRUE(buffer.MoveTo({1, 1}, nullptr));
    EXPECT_TRUE(buffer.ArcTo({2, 3}, 45, true, false, {5, 5}, nullptr));
    EXPECT_TRUE(buffer.Close(nullptr));
    EXPECT_FALSE(buffer.LineTo({9, 9}, nullptr));
    const PathElement* elements = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(buffer.NextBatch(elements, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(elements[1].type, kePathArc);
    EXPECT_EQ(elements[1].arcLarge, 1);
    EXPECT_EQ(elements[1].arcSweep, 0);
    EXPECT_EQ(elements[2].type, kePathClose);
    EXPECT_EQ(elements[2].subpath, 4);
    EXPECT_EQ(buffer.GetSubpathCount(), 4);
    EXPECT_FALSE(buffer.NextBatch(elements, count));
    EXPECT_TRUE(buffer.Reset(0));
    EXPECT_FALSE(buffer.MoveTo({0, 0}, nullptr));
}

}  // namespace
