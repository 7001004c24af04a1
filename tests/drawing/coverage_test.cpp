#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawing/geometry/pipeline.h"
#include "drawing/geometry/stroker.h"
#include "drawing/raster/coverage.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

constexpr double kPiValue = 3.14159265358979;

void Circle(CPath* path, double cx, double cy, double r) {
    path->MoveTo({cx + r, cy}, nullptr);
    path->ArcTo({r, r}, 0, false, true, {cx - r, cy}, nullptr);
    path->ArcTo({r, r}, 0, false, true, {cx + r, cy}, nullptr);
    path->Close(nullptr);
}

CAlphaRaster RenderCoverageOf(ICoverage* coverage, int32_t mode, int32_t width, int32_t height) {
    CAlphaRaster raster(width, height);
    CoverageRef owned(coverage);
    if (owned) owned->Render(raster, mode);
    return raster;
}

TEST(BoxFilter, AlphaOfPartlyCoveredPixels) {
    struct Case {
        int32_t factor;
        double right;  // of a rectangle from (0, 0) one pixel high
        int alpha;
    };
    const Case cases[] = {
        {2, 0.5, 127}, {2, 1, 255}, {3, 1, 255}, {3, 1.0 / 3, 85}, {4, 0.25, 63}, {8, 0.5, 127}, {8, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        PathRef path;
        Polygon(path.path, {{0, 0}, {c.right, 0}, {c.right, 1}, {0, 1}});
        const CAlphaRaster raster = Fill(path.path, Quality(c.factor), 4, 4);
        EXPECT_EQ(raster.At(0, 0), c.alpha);
        EXPECT_EQ(raster.At(0, 1), 0);
        EXPECT_EQ(raster.At(1, 0), 0);
    }
}

TEST(RectCoverage, CoversExactlyTheRectangle) {
    struct Pixel {
        int32_t x, y;
        int alpha;
    };
    struct Case {
        const char* name;
        CDoubleRect rect;
        double area;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"half-pixel edges", {0.5, 0.5, 2.5, 2.5}, 4, {{0, 0, 64}, {1, 0, 128}, {2, 0, 64}, {0, 1, 128}, {1, 1, 255}, {2, 2, 64}}},
        {"inside one pixel column", {2.2, 1, 2.7, 3}, 1, {{2, 1, 128}, {2, 2, 128}, {1, 1, 0}, {3, 1, 0}}},
        {"inside one pixel row", {1, 4.25, 5, 4.75}, 2, {{1, 4, 128}, {4, 4, 128}, {1, 3, 0}, {1, 5, 0}}},
        {"inside one pixel", {3.2, 3.2, 3.7, 3.6}, 0.2, {{3, 3, 51}}},
        {"left edge just past a boundary", {3.000000001, 0, 6, 2}, 6, {{3, 0, 255}, {5, 1, 255}, {2, 0, 0}, {6, 0, 0}}},
        {"left edge just before a boundary", {2.999999999, 0, 6, 2}, 6, {{3, 0, 255}, {2, 0, 0}}},
        {"top edge just past a boundary", {0, 1.000000001, 2, 3}, 4, {{0, 1, 255}, {1, 2, 255}, {0, 0, 0}}},
        {"whole pixels", {1, 1, 4, 3}, 6, {{1, 1, 255}, {3, 2, 255}, {4, 1, 0}, {1, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ICoverage* coverage = CreateRectCoverage(c.rect, nullptr, nullptr, nullptr, false);
        ASSERT_TRUE(coverage);
        EXPECT_TRUE(coverage->IsResolved());
        const CAlphaRaster raster = RenderCoverageOf(coverage, keAntialiasBox, 8, 8);
        EXPECT_NEAR(raster.Area(), c.area, 0.02);  // each pixel's alpha rounds to 1/255
        EXPECT_EQ(raster.overwritten, 0);
        EXPECT_EQ(raster.outside, 0);
        for (const Pixel& p : c.pixels) EXPECT_EQ(raster.At(p.x, p.y), p.alpha) << p.x << "," << p.y;
    }
}

TEST(RectCoverage, TransformsBoundsAndClones) {
    CMatrix3 shift;
    CMatrix3::Translate(&shift, 2, 3);
    CoverageRef moved(CreateRectCoverage({0.5, 0.5, 2.5, 2.5}, nullptr, nullptr, &shift, false));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->IsResolved());
    EXPECT_EQ(moved->GetBounds(), (IntRect{2, 3, 5, 6}));
    EXPECT_TRUE(moved->ContainsPoint(4, 5));
    EXPECT_FALSE(moved->ContainsPoint(5, 5));
    moved->Translate(-2, -3);
    CoverageRef copy(moved->Clone());
    ASSERT_TRUE(copy);
    const CAlphaRaster raster = RenderCoverageOf(copy.release(), keAntialiasBox, 4, 4);
    EXPECT_EQ(raster.At(1, 1), 255);
    EXPECT_EQ(raster.At(0, 0), 64);

    // A quarter turn is not an axis-aligned image of the rectangle's corners: a path mask follows.
    CMatrix3 turn;
    CMatrix3::Rotate(&turn, kPiValue / 2);
    CMatrix3::Translate(&turn, 10, 0);
    CoverageRef turned(CreateRectCoverage({1, 1, 5, 3}, nullptr, nullptr, &turn, false));
    ASSERT_TRUE(turned);
    EXPECT_FALSE(turned->IsResolved());
    const CAlphaRaster rotated = RenderCoverageOf(turned.release(), keAntialiasBox, 12, 8);
    EXPECT_NEAR(rotated.Area(), 8, 0.3);
    EXPECT_EQ(rotated.At(8, 2), 255);  // (1..5, 1..3) turned: x 7..9, y 1..5
}

TEST(PathCoverage, CircleAreaUnderEveryFilter) {
    struct Case {
        int32_t factor;
        int32_t mode;
    };
    const Case cases[] = {{8, keAntialiasBox}, {2, keAntialiasBox}, {4, keAntialiasTent}, {8, keAntialiasCone},
                          {8, keAntialiasGaussian}, {5, keAntialiasGaussian}};
    const double r = 20.3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " mode " << c.mode);
        PathRef circle;
        Circle(circle.path, 32.4, 31.7, r);
        const CAlphaRaster raster = Fill(circle.path, Quality(c.factor, c.mode), 70, 70);
        EXPECT_NEAR(raster.Area(), kPiValue * r * r, 0.01 * kPiValue * r * r);
        EXPECT_EQ(raster.overwritten, 0);
        EXPECT_EQ(raster.At(32, 31), 255);
        EXPECT_EQ(raster.At(5, 5), 0);
    }
    // Without supersampling, pixels are in or out, and the outline's own pixels are in.
    PathRef circle;
    Circle(circle.path, 32.4, 31.7, r);
    const double aliased = Fill(circle.path, Quality(1), 70, 70).Area();
    EXPECT_GE(aliased, kPiValue * r * r);
    EXPECT_LE(aliased, kPiValue * (r + 1) * (r + 1));
}

TEST(PathCoverage, FillRulesOnPentagramAndNestedSquares) {
    const double R = 20, cx = 25, cy = 25;
    DoublePoint tips[5];
    for (int i = 0; i < 5; ++i) {
        const double a = -kPiValue / 2 + i * 2 * kPiValue / 5;
        tips[i] = {cx + R * std::cos(a), cy + R * std::sin(a)};
    }
    // The star's outline area (what non-zero fills) and its inner pentagon (what even-odd leaves out).
    const double inner = R * std::cos(2 * kPiValue / 5) / std::cos(kPiValue / 5);
    const double pentagon = 2.5 * inner * inner * std::sin(2 * kPiValue / 5);
    const double star = 5 * R * inner * std::sin(kPiValue / 5);
    struct Case {
        const char* name;
        void (*build)(CPath*, const DoublePoint*);
        bool evenOdd;
        double area;
        int centre;
    };
    const Case cases[] = {
        {"pentagram, non-zero", [](CPath* p, const DoublePoint* t) { Polygon(p, {t[0], t[2], t[4], t[1], t[3]}); }, false, star, 255},
        {"pentagram, even-odd", [](CPath* p, const DoublePoint* t) { Polygon(p, {t[0], t[2], t[4], t[1], t[3]}); }, true, star - pentagon, 0},
        {"nested squares one way, non-zero",
         [](CPath* p, const DoublePoint*) { Polygon(p, {{5, 5}, {45, 5}, {45, 45}, {5, 45}}); Polygon(p, {{15, 15}, {35, 15}, {35, 35}, {15, 35}}); },
         false, 1600, 255},
        {"nested squares one way, even-odd",
         [](CPath* p, const DoublePoint*) { Polygon(p, {{5, 5}, {45, 5}, {45, 45}, {5, 45}}); Polygon(p, {{15, 15}, {35, 15}, {35, 35}, {15, 35}}); },
         true, 1200, 0},
        {"nested squares opposed, non-zero",
         [](CPath* p, const DoublePoint*) { Polygon(p, {{5, 5}, {45, 5}, {45, 45}, {5, 45}}); Polygon(p, {{15, 15}, {15, 35}, {35, 35}, {35, 15}}); },
         false, 1200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        c.build(path.path, tips);
        const CAlphaRaster raster = Fill(path.path, Quality(8, keAntialiasBox, c.evenOdd), 50, 50);
        EXPECT_NEAR(raster.Area(), c.area, 0.01 * c.area);
        EXPECT_EQ(raster.At(25, 25), c.centre);
        EXPECT_EQ(raster.At(25, 12), 255);
    }
}

TEST(PathCoverage, StrokedSquareAreasByJoin) {
    const double s = 40, W = 8;
    struct Case {
        int32_t join;
        double area;
    };
    const Case cases[] = {{keJoinMiter, 4 * s * W}, {keJoinBevel, 4 * s * W - W * W / 2},
                          {keJoinRound, 4 * s * W - (4 - kPiValue) * W * W / 4}};
    // The converter takes in the sub-pixel row of every horizontal edge: about half a sub-pixel row
    // along the 160 pixels of the two contours' top and bottom sides. The joins only change corners,
    // so their differences carry no such bias.
    const double horizontalBias = 160 * 0.5 / 8;
    double areas[3];
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.join);
        PathRef square;
        Polygon(square.path, {{20.3, 20.3}, {60.3, 20.3}, {60.3, 60.3}, {20.3, 60.3}});
        PenSettings pen;
        pen.width = W;
        pen.lineJoin = c.join;
        const CAlphaRaster raster = Stroke(square.path, pen, Quality(8), 80, 80);
        areas[i] = raster.Area();
        EXPECT_NEAR(areas[i], c.area + horizontalBias, 2.0);
        EXPECT_EQ(raster.At(40, 20), 255);
        EXPECT_EQ(raster.At(40, 40), 0);
        EXPECT_EQ(raster.overwritten, 0);
    }
    EXPECT_NEAR(areas[0] - areas[1], W * W / 2, 1.0);
    // Round joins are arcs flattened at the default flatness: their chords cut off a little more.
    EXPECT_NEAR(areas[0] - areas[2], (4 - kPiValue) * W * W / 4, 2.0);
}

TEST(PathCoverage, CurvesStartFromTheEdgeSinksCurrentPoint) {
    // The converter's edge sink flattens curves itself, from the point its last line reached; the
    // same outline flattened beforehand must give the same pixels.
    PathRef path;
    path->MoveTo({3.5, 2.25}, nullptr);
    path->LineTo({30, 2.25}, nullptr);
    path->QuadTo({30, 30}, {3.5, 30}, nullptr);
    path->CubicTo({10, 20}, {-5, 10}, {3.5, 2.25}, nullptr);
    path->Close(nullptr);
    const RenderQuality quality = Quality(8);
    const CAlphaRaster direct = Fill(path.path, quality, 40, 40);
    IteratorRef flat(CreateFlattenStage(CreatePathIterator(path.path), GetDefaultFlatness(), nullptr, true));
    const CAlphaRaster flattened = Render(*flat.Get(), kePathFill, quality, 40, 40);
    EXPECT_GT(direct.Area(), 500);
    EXPECT_EQ(direct.alpha, flattened.alpha);
}

TEST(PathCoverage, RefusedPathsAndBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<DoublePoint> points;
        int32_t pathMode;
        bool clipped;
        bool made;
    };
    const Case cases[] = {
        {"a horizontal line has no area to fill", {{2, 5}, {20, 5}}, kePathFill, true, false},
        {"but its outline can be drawn", {{2, 5}, {20, 5}}, kePathHairlineStroke, true, true},
        {"misses the clip", {{100, 100}, {120, 100}, {120, 120}}, kePathFill, true, false},
        {"a point that is not a number", {{2, 2}, {nan, 20}, {20, 20}}, kePathFill, true, false},
        {"a box beyond the grid's reach, unclipped", {{-1e12, 0}, {1e12, 0}, {0, 10}}, kePathFill, false, false},
        {"the same box clipped", {{-1e12, 0}, {1e12, 0}, {0, 10}}, kePathFill, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (i == 0) path->MoveTo(c.points[i], nullptr);
            else path->LineTo(c.points[i], nullptr);
        }
        IteratorRef iterator(CreatePathIterator(path.path));
        const IntRect clip{0, 0, 50, 50};
        IntRect bounds{1, 1, 1, 1};
        const RenderQuality quality = Quality(4);
        CoverageRef coverage(CreatePathCoverage(*iterator.Get(), c.pathMode, &quality, c.clipped ? &clip : nullptr,
                                                nullptr, &bounds, false));
        EXPECT_EQ(coverage != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(bounds, IntRect{});
        }
    }

    PathRef square;
    Polygon(square.path, {{2.5, 3}, {10, 3}, {10, 8.5}, {2.5, 8.5}});
    IteratorRef iterator(CreatePathIterator(square.path));
    IntRect bounds;
    const IntRect clip{0, 0, 6, 50};
    CoverageRef coverage(CreatePathCoverage(*iterator.Get(), kePathFill, nullptr, &clip, nullptr, &bounds, true));
    ASSERT_TRUE(coverage);
    EXPECT_EQ(bounds, (IntRect{2, 3, 6, 10}));
    EXPECT_EQ(coverage->GetBounds(), (IntRect{2, 3, 7, 10}));
    EXPECT_FALSE(coverage->IsResolved());
    EXPECT_EQ(coverage->Clone(), nullptr);
}

TEST(RunCoverage, RecordsWhatThePathMaskDraws) {
    for (int32_t mode : {keAntialiasBox, keAntialiasCone}) {
        SCOPED_TRACE(mode);
        PathRef circle;
        Circle(circle.path, 15.5, 14.2, 9.7);
        IteratorRef iterator(CreatePathIterator(circle.path));
        const RenderQuality quality = Quality(8, mode);
        CoverageRef path(CreatePathCoverage(*iterator.Get(), kePathFill, &quality, nullptr, nullptr, nullptr, false));
        ASSERT_TRUE(path);
        CoverageRef runs(path->ToRunMask(mode));
        ASSERT_TRUE(runs);
        EXPECT_TRUE(runs->IsResolved());
        EXPECT_EQ(runs->ToRunMask(mode), nullptr);
        EXPECT_EQ(runs->GetBounds(), path->GetBounds());
        CAlphaRaster fromPath(32, 32), fromRuns(32, 32);
        path->Render(fromPath, mode);
        runs->Render(fromRuns, mode);
        EXPECT_EQ(fromPath.alpha, fromRuns.alpha);
        EXPECT_EQ(fromRuns.overwritten, 0);
        EXPECT_TRUE(runs->ContainsPoint(15, 14));
        EXPECT_FALSE(runs->ContainsPoint(6, 5));
        EXPECT_TRUE(runs->IntersectsRect({0, 13, 7, 15}));
        EXPECT_FALSE(runs->IntersectsRect({0, 0, 7, 5}));
        runs->Translate(5, 1);
        EXPECT_TRUE(runs->ContainsPoint(20, 15));
    }
}

TEST(Filters, TentNeedsFactorFourAndKernelsSumToFullCoverage) {
    PathRef square;
    Polygon(square.path, {{2, 2}, {12, 2}, {12, 12}, {2, 12}});
    const CAlphaRaster tent = Fill(square.path, Quality(4, keAntialiasTent), 16, 16);
    EXPECT_EQ(tent.At(7, 7), 255);
    EXPECT_EQ(Fill(square.path, Quality(8, keAntialiasTent), 16, 16).Area(), 0);
    for (int32_t mode : {keAntialiasCone, keAntialiasGaussian})
        for (int32_t factor : {2, 3, 4, 8}) EXPECT_EQ(Fill(square.path, Quality(factor, mode), 16, 16).At(7, 7), 255);

    struct Case {
        int32_t type;
        int32_t size;
    };
    for (const Case& c : {Case{3, 4}, Case{4, 4}, Case{3, 4}, Case{2, 2}, Case{4, 8}, Case{3, 1}}) {
        const FilterKernel kernel = GetFilterKernel(c.type, c.size);
        EXPECT_EQ(kernel.type, c.type);
        EXPECT_EQ(kernel.size, c.size);
        uint32_t sum = 0;
        for (int32_t i = 0; i < c.size * c.size; ++i) sum += kernel.weights[static_cast<std::size_t>(i)];
        EXPECT_EQ(sum, 65535u);
        // Symmetric about the centre, but for the remainder added at index size² / 2.
        const int32_t residualAt = c.size * c.size / 2;
        for (int32_t i = 0; i < c.size * c.size; ++i) {
            const int32_t mirror = c.size * c.size - 1 - i;
            if (i != residualAt && mirror != residualAt) {
                EXPECT_EQ(kernel.weights[static_cast<std::size_t>(i)], kernel.weights[static_cast<std::size_t>(mirror)]);
            }
        }
    }
    const FilterKernel box = GetFilterKernel(2, 2);
    EXPECT_EQ(box.weights[0], 16383);
    EXPECT_EQ(box.weights[2], 16383 + 3);
    EXPECT_NE(GetFilterKernel(3, 4).weights[0], GetFilterKernel(4, 4).weights[0]);
}

}  // namespace
