#include <cmath>

#include <gtest/gtest.h>

#include "drawing/geometry/bezier.h"
#include "drawing/geometry/pipeline.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

double DistanceToSegment(const DoublePoint& p, const DoublePoint& a, const DoublePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

DoublePoint CubicAt(const DoublePoint c[4], double t) {
    const double u = 1 - t;
    return {u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
            u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y};
}

// The polyline a sink received, starting at the curve's first point.
std::vector<DoublePoint> Polyline(const CRecordingSink& sink, const DoublePoint& start) {
    std::vector<DoublePoint> points{start};
    for (const SinkCall& call : sink.calls)
        if (call.op == "line") points.push_back(call.points[0]);
    return points;
}

double MaxDeviation(const std::vector<DoublePoint>& polyline, const DoublePoint cubic[4]) {
    double worst = 0;
    for (int i = 0; i <= 400; ++i) {
        const DoublePoint p = CubicAt(cubic, i / 400.0);
        double best = 1e300;
        for (std::size_t j = 1; j < polyline.size(); ++j) best = std::fmin(best, DistanceToSegment(p, polyline[j - 1], polyline[j]));
        worst = std::fmax(worst, best);
    }
    return worst;
}

TEST(Flattening, LineCountsAndDeviation) {
    struct Case {
        const char* name;
        DoublePoint cubic[4];
        const CMatrix3* transform;
        int minLines;
        int maxLines;
    };
    CMatrix3 magnify;
    CMatrix3::Scale(&magnify, 50, 50);
    const Case cases[] = {
        {"controls on the chord", {{0, 0}, {3, 0}, {7, 0}, {10, 0}}, nullptr, 1, 1},
        {"gentle arch", {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, nullptr, 8, 64},
        {"same arch judged magnified", {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, &magnify, 64, 1024},
        // Both ends at one point and controls far away: never flat, so the depth limit ends it.
        {"wild loop", {{0, 0}, {1e6, 1e6}, {-1e6, 1e6}, {0, 0}}, nullptr, 1024, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingSink sink;
        ASSERT_TRUE(FlattenCubic(sink, c.cubic[0], c.cubic[1], c.cubic[2], c.cubic[3], c.transform, 0.05));
        const int lines = sink.Count("line");
        EXPECT_GE(lines, c.minLines);
        EXPECT_LE(lines, c.maxLines);
        const std::vector<DoublePoint> polyline = Polyline(sink, c.cubic[0]);
        if (!c.transform) {
            EXPECT_EQ(polyline.back(), c.cubic[3]);
        }
        if (!c.transform && c.minLines < 1024) {
            EXPECT_LE(MaxDeviation(polyline, c.cubic), std::sqrt(0.05));
        }
    }
}

TEST(Flattening, QuadraticOnItsChordIsOneLineAndRefusalStops) {
    CRecordingSink sink;
    EXPECT_TRUE(FlattenQuadratic(sink, {0, 0}, {4, 2}, {8, 4}, nullptr, 0.05));
    EXPECT_EQ(sink.Count("line"), 1);

    CRecordingSink refusing;
    refusing.refuseAfter = 3;
    EXPECT_FALSE(FlattenCubic(refusing, {0, 0}, {0, 50}, {50, 50}, {50, 0}, nullptr, 0.05));
    EXPECT_EQ(refusing.Count("line"), 3);
}

TEST(Arcs, CentreRadiiAndSweepDirection) {
    struct Case {
        const char* name;
        DoublePoint end;
        DoublePoint radii;
        bool large;
        bool sweep;
        double sweepAngle;
        DoublePoint middle;  // the point halfway along the arc
    };
    const Case cases[] = {
        {"radii too small are rescaled, sweep set", {10, 0}, {1, 1}, false, true, kPi, {5, -5}},
        {"radii too small are rescaled, sweep clear", {10, 0}, {1, 1}, false, false, -kPi, {5, 5}},
        {"small arc, sweep set", {5, 5}, {5, 5}, false, true, kHalfPi, {5 * std::sqrt(0.5), 5 - 5 * std::sqrt(0.5)}},
        {"large arc, sweep set", {5, 5}, {5, 5}, true, true, 3 * kHalfPi, {5 + 5 * std::sqrt(0.5), -5 * std::sqrt(0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcGeometry arc;
        ASSERT_TRUE(ArcEndpointToCentre(arc, {0, 0}, c.end, c.radii, 0, c.large, c.sweep));
        EXPECT_NEAR(arc.sweep, c.sweepAngle, 1e-9);
        DoublePoint start{std::cos(arc.startAngle), std::sin(arc.startAngle)};
        DoublePoint middle{std::cos(arc.startAngle + arc.sweep / 2), std::sin(arc.startAngle + arc.sweep / 2)};
        DoublePoint end{std::cos(arc.startAngle + arc.sweep), std::sin(arc.startAngle + arc.sweep)};
        CMatrix3::TransformPoint(&arc.matrix, start);
        CMatrix3::TransformPoint(&arc.matrix, middle);
        CMatrix3::TransformPoint(&arc.matrix, end);
        EXPECT_NEAR(start.x, 0, 1e-9);
        EXPECT_NEAR(start.y, 0, 1e-9);
        EXPECT_NEAR(end.x, c.end.x, 1e-9);
        EXPECT_NEAR(end.y, c.end.y, 1e-9);
        EXPECT_NEAR(middle.x, c.middle.x, 1e-9);
        EXPECT_NEAR(middle.y, c.middle.y, 1e-9);
    }
}

TEST(Arcs, PiecesFullTurnsAndRadialError) {
    struct Case {
        double sweep;
        int pieces;
    };
    const Case cases[] = {{kTwoPi, 4}, {-kTwoPi, 4}, {3 * kPi, 2}, {kHalfPi, 1}, {0.1, 1}, {0, 0}, {1e-9, 0}};
    const double radius = 100;
    CMatrix3 circle;
    CMatrix3::Scale(&circle, radius, radius);
    CMatrix3::Translate(&circle, 3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        DoublePoint points[kMaxArcPieces * 4];
        const int32_t count = ArcToCubicPieces(points, 0.3, c.sweep, circle);
        ASSERT_EQ(count, c.pieces);
        for (int32_t i = 0; i < count; ++i) {
            const DoublePoint* piece = points + i * 4;
            if (i > 0) {
                EXPECT_NEAR(piece[0].x, points[i * 4 - 1].x, 1e-9);
            }
            for (int s = 0; s <= 64; ++s) {
                const DoublePoint p = CubicAt(piece, s / 64.0);
                EXPECT_LE(std::fabs(std::hypot(p.x - 3, p.y - 4) - radius), 2.8e-4 * radius);
            }
        }
        if (count > 0) {
            // The pieces run from the start angle in the sweep's direction.
            const double direction = c.sweep < 0 ? -1 : 1;
            const DoublePoint second = CubicAt(points, 0.5);
            const double angle = std::atan2(second.y - 4, second.x - 3);
            EXPECT_GT((angle - 0.3) * direction, 0);
        }
    }
}

TEST(Arcs, DegenerateArcsBecomeLines) {
    // An arc whose radius is zero, and one whose end is its start, in the base sink and the stages.
    struct Case {
        const char* name;
        DoublePoint radii;
        DoublePoint end;
    };
    const Case cases[] = {{"zero radius", {0, 5}, {10, 0}}, {"end is the start", {5, 5}, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArcGeometry arc;
        EXPECT_FALSE(ArcEndpointToCentre(arc, {2, 3}, c.end, c.radii, 0, false, true));

        CRecordingSink sink;
        sink.MoveTo({2, 3}, nullptr);
        EXPECT_TRUE(sink.ArcTo(c.radii, 0, false, true, c.end, nullptr));
        ASSERT_EQ(sink.Count("line"), 1);
        EXPECT_EQ(sink.calls.back().points[0], c.end);

        PathRef path;
        path->MoveTo({2, 3}, nullptr);
        path->ArcTo(c.radii, 0, false, true, c.end, nullptr);
        IteratorRef transformed(CreateTransformStage(CreatePathIterator(path.path), nullptr, true));
        IteratorRef flattened(CreateFlattenStage(CreatePathIterator(path.path), 0.05, nullptr, true));
        for (IPathIterator* stage : {transformed.Get(), flattened.Get()}) {
            const std::vector<PathElement> elements = Collect(*stage);
            ASSERT_EQ(elements.size(), 2u);
            EXPECT_EQ(elements[1].type, kePathLine);
            EXPECT_EQ(elements[1].end, c.end);
        }
    }
}

TEST(Stages, TransformMapsAndTurnsArcsIntoCubics) {
    PathRef path;
    path->MoveTo({0, 0}, nullptr);
    path->LineTo({10, 0}, nullptr);
    path->ArcTo({5, 5}, 0, false, true, {10, 10}, nullptr);
    path->QuadTo({5, 12}, {0, 10}, nullptr);
    path->Close(nullptr);
    CMatrix3 m;
    CMatrix3::Scale(&m, 2, 3);
    CMatrix3::Translate(&m, 1, 1);
    IteratorRef stage(CreateTransformStage(CreatePathIterator(path.path), &m, true));
    const std::vector<PathElement> elements = Collect(*stage.Get());
    // move, line, two quarter-turn cubics for the half circle, quadratic, the closing line, close
    ASSERT_EQ(elements.size(), 7u);
    EXPECT_EQ(elements[1].end, (DoublePoint{21, 1}));
    EXPECT_EQ(elements[2].type, kePathCubic);
    EXPECT_EQ(elements[3].type, kePathCubic);
    EXPECT_NEAR(elements[3].end.x, 21, 1e-9);
    EXPECT_NEAR(elements[3].end.y, 31, 1e-9);
    EXPECT_NEAR(elements[2].end.x, 31, 1e-9);  // (15, 5) mapped: the half circle bulges to x = 15
    EXPECT_EQ(elements[4].control1, (DoublePoint{11, 37}));
    EXPECT_EQ(elements[6].type, kePathClose);
}

TEST(Stages, FlattenKeepsSpaceSubpathsAndTheDefaultFlatness) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {10, 0}}, false);
    path->CubicTo({10, 10}, {0, 10}, {0, 0}, nullptr);
    path->MoveTo({20, 0}, nullptr);
    path->ArcTo({5, 5}, 0, false, true, {30, 0}, nullptr);
    const double before = SetDefaultFlatness(0.3);
    IteratorRef stage(CreateFlattenStage(CreatePathIterator(path.path), 0.01, nullptr, true));
    const std::vector<PathElement> elements = Collect(*stage.Get());
    EXPECT_EQ(GetDefaultFlatness(), 0.3);
    SetDefaultFlatness(before);
    int lines = 0;
    for (const PathElement& e : elements) {
        EXPECT_TRUE(e.type == kePathMove || e.type == kePathLine) << e.type;
        if (e.type == kePathLine) ++lines;
        if (e.end.x >= 20) EXPECT_EQ(e.subpath, 1);
        else EXPECT_EQ(e.subpath, 0);
    }
    EXPECT_GT(lines, 10);
    EXPECT_NEAR(elements.back().end.x, 30, 1e-9);
    EXPECT_NEAR(elements.back().end.y, 0, 1e-9);
}

}  // namespace

namespace {

// A path whose sub-paths named in `hidden` answer hidden.
class CHidingIterator : public CPipelineStage, public ISubpathInfo {
public:
    CHidingIterator(CPath* path, std::vector<int32_t> hidden) : inner_(CreatePathIterator(path)), path_(path), hidden_(std::move(hidden)) {}
    bool Rewind() override { return inner_->Rewind(); }
    bool NextBatch(const PathElement*& elements, int32_t& count) override { return inner_->NextBatch(elements, count); }
    bool IsValid() override { return true; }
    ISubpathInfo* GetSubpathInfo() override { return this; }
    int32_t GetSubpathCount() override { return path_->Info().GetSubpathCount(); }
    bool IsSubpathClosed(int32_t index) override { return path_->Info().IsSubpathClosed(index); }
    bool IsSubpathHidden(int32_t index) override {
        for (int32_t h : hidden_)
            if (h == index) return true;
        return false;
    }

private:
    IteratorRef inner_;
    CPath* path_;
    std::vector<int32_t> hidden_;
};

TEST(Stages, SubpathFilterDropsHiddenSubpathsOnly) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {1, 0}, {1, 1}});
    Polygon(path.path, {{5, 5}, {6, 5}, {6, 6}});
    Polygon(path.path, {{9, 9}, {8, 9}});
    struct Case {
        std::vector<int32_t> hidden;
        bool wanted;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {{{1}, true, {0, 2}}, {{0, 2}, true, {1}}, {{}, true, {0, 1, 2}}, {{1}, false, {0, 1, 2}}};
    for (const Case& c : cases) {
        CHidingIterator* source = new CHidingIterator(path.path, c.hidden);
        IteratorRef filtered(AddSubpathFilter(source, c.wanted));
        // Without anything to drop the caller gets the source back, with a reference of its own.
        EXPECT_EQ(filtered.Get() == source, c.hidden.empty() || !c.wanted);
        source->Release();
        std::vector<int32_t> seen;
        for (const PathElement& e : Collect(*filtered.Get()))
            if (seen.empty() || seen.back() != e.subpath) seen.push_back(e.subpath);
        EXPECT_EQ(seen, c.kept);
    }
}

TEST(Stages, PipelinesReadTheSameTwice) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {30, 0}, {30, 20}});
    path->MoveTo({40, 0}, nullptr);
    path->ArcTo({8, 8}, 0, false, true, {40, 16}, nullptr);
    PenSettings pen;
    pen.width = 3;
    pen.dashes = {6, 3};
    pen.dashOffset = 2;
    pen.lineJoin = keJoinRound;
    IteratorRef stroke(BuildStrokePipeline(CreatePathIterator(path.path), kePathStroke, pen, nullptr, 0.05, 8, true));
    const std::vector<PathElement> first = Collect(*stroke.Get());
    const std::vector<PathElement> second = Collect(*stroke.Get());
    ASSERT_GT(first.size(), 20u);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].type, second[i].type);
        EXPECT_EQ(first[i].end, second[i].end);
    }
}

}  // namespace

namespace {

TEST(Sampling, ForwardDifferencesFollowTheCurve) {
    const DoublePoint cubic[4] = {{0, 0}, {10, 30}, {40, -20}, {50, 10}};
    struct Case {
        int32_t n;
        double step;
        double expectedStep;
    };
    for (const Case& c : {Case{20, 1.0 / 19, 1.0 / 19}, Case{5, 0, 0.25}, Case{7, 0.1, 0.1}, Case{1, 0.5, 0}}) {
        std::vector<DoublePoint> points(static_cast<std::size_t>(c.n));
        SampleCubic(points.data(), c.n, cubic, c.step);
        for (int32_t i = 0; i < c.n; ++i) {
            const DoublePoint expected = CubicAt(cubic, i * c.expectedStep);
            EXPECT_NEAR(points[static_cast<std::size_t>(i)].x, expected.x, 1e-9) << c.n << " " << i;
            EXPECT_NEAR(points[static_cast<std::size_t>(i)].y, expected.y, 1e-9) << c.n << " " << i;
        }
    }
    DoublePoint halves[7];
    SplitCubic(halves, cubic);
    const DoublePoint middle = CubicAt(cubic, 0.5);
    EXPECT_NEAR(halves[3].x, middle.x, 1e-12);
    EXPECT_NEAR(halves[3].y, middle.y, 1e-12);
    DoublePoint raised[4];
    QuadraticToCubic(raised, {0, 0}, {6, 12}, {12, 0});
    EXPECT_NEAR(CubicAt(raised, 0.5).y, 6, 1e-12);  // the quadratic's middle: (0 + 2·12 + 0) / 4
    LineToCubic(raised, {0, 0}, {9, 3});
    EXPECT_NEAR(raised[1].x, 3, 1e-12);
    EXPECT_NEAR(raised[2].y, 2, 1e-12);
}

}  // namespace
