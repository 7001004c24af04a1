#include <gtest/gtest.h>

#include "imagecore/numeric/numeric_helpers.h"
#include "imagecore/progress/progress.h"
#include "imagecore/progress/timing.h"

namespace {

// A tracker on a clock the test sets by hand.
struct ManualClock {
    double now = 0;
    CProgress::Clock Get() {
        return [this] { return now; };
    }
};

TEST(Progress, ReportsAndAbortChecksAreThrottledToTheInterval) {
    ManualClock clock;
    CProgress progress;
    progress.SetClock(clock.Get());
    int reports = 0, aborts = 0;
    progress.SetReportCallback([&](CProgress&) { return ++reports, 0; });
    progress.SetAbortCallback([&](CProgress&) { return ++aborts, 7; });
    progress.SetStepCount(10);

    struct Case {
        double at;
        int answer, reports, aborts;
    };
    const Case cases[] = {
        {0.1, 0, 0, 0},  // within 0.2 s of the last check (0)
        {0.3, 0, 1, 0},  // position moved: reported
        {0.4, 0, 1, 0},  // 0.1 s later: nothing asked
        {0.6, 0, 2, 0},
        {0.6, 0, 2, 0},
    };
    for (const Case& c : cases) {
        clock.now = c.at;
        EXPECT_EQ(progress.Step(), c.answer) << c.at;
        EXPECT_EQ(reports, c.reports) << c.at;
        EXPECT_EQ(aborts, c.aborts) << c.at;
    }
    // Without a report to give, the abort callback answers.
    progress.SetReporting(false);
    clock.now = 1.0;
    EXPECT_EQ(progress.Step(0), 7);
    EXPECT_EQ(aborts, 1);
    progress.SetNoAbort(true);
    clock.now = 2.0;
    EXPECT_EQ(progress.Step(0), 0);
    EXPECT_EQ(aborts, 1);
}

TEST(Progress, PositionsAndSubRanges) {
    CProgress root;
    root.SetStepCount(4);
    root.Step(1);
    EXPECT_EQ(root.UpdatePosition(), 25);
    root.Step(2);
    EXPECT_EQ(root.UpdatePosition(), 75);

    CProgress parent;
    {
        CProgress first(&parent);
        EXPECT_EQ(parent.Child(), &first);
        EXPECT_EQ(first.Range(), 100.0);
        first.EndSubRange();
        CProgress second(&parent);
        second.EndSubRange();
    }
    EXPECT_EQ(parent.Base(), 200);
    EXPECT_EQ(parent.Child(), nullptr);
    EXPECT_EQ(parent.StepsDone(), 0);
}

TEST(Timing, ElapsedSecondsWithALastReading) {
    double last = ElapsedSeconds();
    EXPECT_GE(ElapsedSeconds(&last), 0.0);
    EXPECT_GE(last, 0.0);
}

TEST(NumericHelpers, PowersVectorsAndBuffers) {
    EXPECT_EQ(Log2OfPowerOfTwo(64), 6);
    EXPECT_EQ(Log2OfPowerOfTwo(1), 0);
    EXPECT_EQ(Log2OfPowerOfTwo(96), -1);
    EXPECT_EQ(Log2OfPowerOfTwo(0), -1);
    EXPECT_TRUE(NearlyEqual(1.0, 1.0 + 5e-9));
    EXPECT_FALSE(NearlyEqual(1.0, 1.0 + 2e-8));

    DoublePoint out;
    EXPECT_TRUE(ScaleVectorTo(out, 10, {3, 4}));
    EXPECT_DOUBLE_EQ(out.x, 6);
    EXPECT_DOUBLE_EQ(out.y, 8);
    EXPECT_FALSE(ScaleVectorTo(out, 1, {1e-9, 0}));
    EXPECT_TRUE(NormalVector(out, 2, {1, 1}, {1, 5}));
    EXPECT_DOUBLE_EQ(out.x, -2);
    EXPECT_DOUBLE_EQ(out.y, 0);
    double angle = 0;
    EXPECT_FALSE(VectorAngle(angle, {0, 0}));
    EXPECT_TRUE(IsStraightThrough({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(IsStraightThrough({0, 0}, {1, 1}, {2, 0}));

    CDoubleRect box;
    EXPECT_FALSE(BoundPoints(box, nullptr, 0));
    EXPECT_EQ(box, CDoubleRect{});

    uint8_t pixels[8] = {255, 128, 0, 255, 10, 20, 30, 128};
    ScaleAlphaBytes(pixels, 2, 128);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(pixels[7], 64);
    EXPECT_EQ(pixels[0], 255);
    uint16_t wide[2];
    const uint8_t narrow[2] = {1, 255};
    WidenSamples(wide, narrow, 2);
    EXPECT_EQ(wide[1], 65535);

    CGrowBuffer buffer;
    EXPECT_EQ(buffer.Allocate(16), 0);
    uint8_t* first = buffer.Data();
    EXPECT_EQ(buffer.Reserve(8), 0);
    EXPECT_EQ(buffer.Data(), first) << "a smaller reserve keeps the memory";
    EXPECT_EQ(buffer.Reserve(32), 0);
    EXPECT_EQ(buffer.Size(), 32u);
    EXPECT_EQ(buffer.Allocate(0), 0);
    EXPECT_EQ(buffer.Data(), nullptr);
}

}  // namespace
