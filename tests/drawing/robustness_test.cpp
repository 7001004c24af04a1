#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "drawing/geometry/curve_fit.h"
#include "drawing/geometry/stroker.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

// A fixed sequence of numbers, so that every run draws the same paths.
class CSequence {
public:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    double Unit() { return Next() / static_cast<double>(1u << 24); }
    // Mostly inside a 40-pixel square, now and then far away, not finite, or on a grid line.
    double Coordinate() {
        switch (Next() % 16) {
        case 0: return (Unit() - 0.5) * 1e15;
        case 1: return Next() % 2 ? std::numeric_limits<double>::infinity() : std::nan("");
        case 2: return std::floor(Unit() * 40);
        case 3: return (Unit() - 0.5) * 400;
        default: return Unit() * 40;
        }
    }

private:
    uint32_t state_ = 12345;
};

TEST(Robustness, OddPathsAndPensEndCleanly) {
    CSequence sequence;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        PathRef path;
        const int elements = 1 + static_cast<int>(sequence.Next() % 9);
        for (int i = 0; i < elements; ++i) {
            const DoublePoint p{sequence.Coordinate(), sequence.Coordinate()};
            const DoublePoint c{sequence.Coordinate(), sequence.Coordinate()};
            switch (sequence.Next() % 7) {
            case 0: path->MoveTo(p, nullptr); break;
            case 1: path->QuadTo(c, p, nullptr); break;
            case 2: path->CubicTo(c, {p.y, c.x}, p, nullptr); break;
            case 3: path->ArcTo({sequence.Unit() * 20, sequence.Unit() * 20}, sequence.Unit() * 360, sequence.Next() % 2, sequence.Next() % 2, p, nullptr); break;
            case 4: path->Close(nullptr); break;
            default: path->LineTo(p, nullptr); break;
            }
        }
        PenSettings pen;
        pen.width = sequence.Unit() * 8;
        pen.lineJoin = static_cast<int32_t>(sequence.Next() % 4);
        pen.miterLimit = sequence.Unit() * 10;
        for (LineEndStyle& end : pen.lineEnds) end = {static_cast<int32_t>(sequence.Next() % 16), 0.2 + sequence.Unit() * 2, 0.2 + sequence.Unit() * 2};
        if (sequence.Next() % 2) {
            pen.dashes = {sequence.Unit() * 6 - 1, sequence.Unit() * 6};
            pen.dashOffset = (sequence.Unit() - 0.5) * 50;
        }
        const RenderQuality quality = Quality(1 + static_cast<int32_t>(sequence.Next() % 8),
                                              1 + static_cast<int32_t>(sequence.Next() % 4), sequence.Next() % 2);
        const IntRect clip{0, 0, 48, 48};
        for (int32_t mode : {kePathFill, kePathStroke, kePathHairlineStroke}) {
            IteratorRef shape(mode == kePathFill ? CreatePathIterator(path.path)
                                                 : BuildStrokePipeline(CreatePathIterator(path.path), mode, pen, nullptr,
                                                                       quality.flatness, quality.supersampling, true));
            ASSERT_TRUE(shape);
            CAlphaRaster raster(49, 49);
            CoverageRef coverage(CreatePathCoverage(*shape.Get(), mode, &quality, &clip, nullptr, nullptr, false));
            if (coverage) coverage->Render(raster, quality.antialiasMode);
            EXPECT_EQ(raster.outside, 0);
            EXPECT_EQ(raster.overwritten, 0);
        }
        // The curve fit takes the flattened outline's points whatever they are.
        IteratorRef flat(CreateFlattenStage(CreatePathIterator(path.path), 0.05, nullptr, true));
        std::vector<DoublePoint> points;
        for (const PathElement& e : Collect(*flat.Get()))
            if (e.type != kePathClose) points.push_back(e.end);
        struct Null : IFitReceiver {
            bool AddCurve(const DoublePoint&, const DoublePoint&, const DoublePoint&, const DoublePoint&) override { return true; }
        } receiver;
        FitCubicCurve(receiver, points.data(), static_cast<int32_t>(points.size()), 0.01);
    }
}

}  // namespace
