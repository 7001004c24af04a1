#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geometry/curve_fit.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

struct Curve {
    DoublePoint p[4];
};

class CCollector : public IFitReceiver {
public:
    bool AddCurve(const DoublePoint& p0, const DoublePoint& c1, const DoublePoint& c2, const DoublePoint& p3) override {
        curves.push_back({{p0, c1, c2, p3}});
        for (const DoublePoint& p : {p0, c1, c2, p3})
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) ++notFinite;
        return true;
    }
    std::vector<Curve> curves;
    int notFinite = 0;
};

DoublePoint At(const Curve& c, double t) {
    const double u = 1 - t;
    return {u * u * u * c.p[0].x + 3 * u * u * t * c.p[1].x + 3 * u * t * t * c.p[2].x + t * t * t * c.p[3].x,
            u * u * u * c.p[0].y + 3 * u * u * t * c.p[1].y + 3 * u * t * t * c.p[2].y + t * t * t * c.p[3].y};
}

// The largest distance from any given point to the fitted chain.
double Deviation(const std::vector<DoublePoint>& points, const std::vector<Curve>& curves) {
    double worst = 0;
    for (const DoublePoint& p : points) {
        double best = 1e300;
        for (const Curve& c : curves)
            for (int i = 0; i <= 200; ++i) {
                const DoublePoint q = At(c, i / 200.0);
                best = std::fmin(best, std::hypot(q.x - p.x, q.y - p.y));
            }
        worst = std::fmax(worst, best);
    }
    return worst;
}

TEST(CurveFit, FitsOfPointRuns) {
    std::vector<DoublePoint> semicircle;
    for (int i = 0; i <= 30; ++i) semicircle.push_back({10 * std::cos(3.14159265358979 * i / 30), 10 * std::sin(3.14159265358979 * i / 30)});
    struct Case {
        const char* name;
        std::vector<DoublePoint> points;
        int minCurves;
        int maxCurves;
    };
    const Case cases[] = {
        {"two points", {{0, 0}, {9, 3}}, 1, 1},
        {"collinear, evenly spaced", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1, 1},
        {"points given twice in a row", {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {3, 3}, {3, 3}, {4, 4}}, 1, 1},
        {"semicircle splits", semicircle, 2, 30},
        // The split point's neighbours coincide: a zero centre tangent.
        {"turning back on itself", {{0, 0}, {5, 0}, {10, 0}, {5, 0.0}, {0, 0.5}, {-5, 0.5}}, 1, 10},
        {"spike", {{0, 0}, {1, 0}, {2, 5}, {3, 0}, {4, 0}}, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollector collector;
        ASSERT_TRUE(FitCubicCurve(collector, c.points.data(), static_cast<int32_t>(c.points.size()), 0.01));
        const int n = static_cast<int>(collector.curves.size());
        EXPECT_GE(n, c.minCurves);
        EXPECT_LE(n, c.maxCurves);
        EXPECT_EQ(collector.notFinite, 0);
        EXPECT_EQ(collector.curves.front().p[0], c.points.front());
        EXPECT_EQ(collector.curves.back().p[3], c.points.back());
        for (int i = 1; i < n; ++i) EXPECT_EQ(collector.curves[static_cast<std::size_t>(i)].p[0], collector.curves[static_cast<std::size_t>(i - 1)].p[3]);
        EXPECT_LE(Deviation(c.points, collector.curves), 0.1 + 1e-9);
    }
}

TEST(CurveFit, TwoPointsGiveControlsAThirdAlongTheChord) {
    CCollector collector;
    const DoublePoint points[2] = {{0, 0}, {9, 3}};
    ASSERT_TRUE(FitCubicCurve(collector, points, 2, 0.01));
    ASSERT_EQ(collector.curves.size(), 1u);
    EXPECT_NEAR(collector.curves[0].p[1].x, 3, 1e-12);
    EXPECT_NEAR(collector.curves[0].p[1].y, 1, 1e-12);
    EXPECT_NEAR(collector.curves[0].p[2].x, 6, 1e-12);
    EXPECT_NEAR(collector.curves[0].p[2].y, 2, 1e-12);
}

TEST(CurveFit, TooFewDistinctPointsGiveNothing) {
    struct Case {
        std::vector<DoublePoint> points;
    };
    const Case cases[] = {{{}}, {{{4, 4}}}, {{{4, 4}, {4, 4}, {4, 4 + 1e-10}}}};
    for (const Case& c : cases) {
        CCollector collector;
        EXPECT_TRUE(FitCubicCurve(collector, c.points.data(), static_cast<int32_t>(c.points.size()), 0.01));
        EXPECT_TRUE(collector.curves.empty());
    }
    CCollector collector;
    const DoublePoint bad[3] = {{0, 0}, {std::nan(""), 1}, {2, 2}};
    EXPECT_FALSE(FitCubicCurve(collector, bad, 3, 0.01));
}

class CIdentityGuide : public IFitGuide {
public:
    void SetPosition(double x) override { x_ = x; }
    DoublePoint Point() override { return {x_, 0}; }
    DoublePoint Normal() override { return {0, 1}; }

private:
    double x_ = 0;
};

// Bends the x axis round a circle of radius 50: x runs along the circle, y outward.
class CCircleGuide : public IFitGuide {
public:
    void SetPosition(double x) override { angle_ = x / 50; }
    DoublePoint Point() override { return {50 * std::cos(angle_), 50 * std::sin(angle_)}; }
    DoublePoint Normal() override { return {std::cos(angle_), std::sin(angle_)}; }

private:
    double angle_ = 0;
};

TEST(CubicFitStage, IdentityGuideGivesTheShapesBackAsCubics) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {20, 0}, {20, 10}});
    path->MoveTo({30, 0}, nullptr);
    path->QuadTo({40, 10}, {50, 0}, nullptr);
    CIdentityGuide guide;
    IteratorRef stage(CreateCubicFitStage(CreatePathIterator(path.path), guide, nullptr, true));
    const std::vector<PathElement> elements = Collect(*stage.Get());
    EXPECT_FALSE(stage->IsValid());
    int closes = 0, moves = 0;
    DoublePoint current;
    for (const PathElement& e : elements) {
        if (e.type == kePathClose) ++closes;
        if (e.type == kePathMove) ++moves;
        if (e.type == kePathCubic) {
            // The fitted cubics stay on the source's lines and curve.
            const Curve c{{current, e.control1, e.control2, e.end}};
            for (int i = 0; i <= 10; ++i) {
                const DoublePoint p = At(c, i / 10.0);
                const bool onLines = std::fabs(p.y) < 0.11 || std::fabs(p.x - 20) < 0.11 ||
                                     std::fabs(p.y - p.x / 2) < 0.11 || p.x >= 29.9;
                EXPECT_TRUE(onLines) << p.x << "," << p.y;
                if (p.x >= 30) {
                    EXPECT_NEAR(p.y, (p.x - 30) * (50 - p.x) / 20, 0.11);
                }
            }
        }
        EXPECT_TRUE(e.type == kePathMove || e.type == kePathCubic || e.type == kePathClose);
        if (e.type != kePathClose) current = e.end;
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(moves, 2);
    EXPECT_NEAR(elements.back().end.x, 50, 1e-9);
    EXPECT_NEAR(elements.back().end.y, 0, 1e-9);
}

TEST(CubicFitStage, BendsAlongTheGuide) {
    PathRef path;
    Polygon(path.path, {{0, 0}, {60, 0}}, false);
    CCircleGuide guide;
    IteratorRef stage(CreateCubicFitStage(CreatePathIterator(path.path), guide, nullptr, true));
    DoublePoint current;
    for (const PathElement& e : Collect(*stage.Get())) {
        if (e.type == kePathCubic) {
            const Curve c{{current, e.control1, e.control2, e.end}};
            for (int i = 0; i <= 10; ++i) {
                const DoublePoint p = At(c, i / 10.0);
                EXPECT_NEAR(std::hypot(p.x, p.y), 50, 0.11);
            }
        }
        current = e.end;
    }
    EXPECT_NEAR(current.x, 50 * std::cos(60.0 / 50), 1e-9);
    EXPECT_NEAR(current.y, 50 * std::sin(60.0 / 50), 1e-9);
}

}  // namespace
