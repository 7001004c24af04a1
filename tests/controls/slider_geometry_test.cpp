#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "controls/slider/slider_geometry.h"

namespace {

CValueModel Range(double minimum, double maximum, int parity = 0) {
    CValueModel model;
    model.SetPrecision(3);
    model.SetRange(minimum, maximum);
    model.SetParity(parity);
    return model;
}

// The slider's drag road: the value a pointer at x gives.
double DragTo(CValueModel& model, const TrackSpan& span, int32_t x, int32_t grab) {
    model.SetValue(SliderPosToValue(model, span, x - grab));
    return model.GetValue();
}

TEST(SliderGeometry, BuiltInArtMetricsAndSize) {
    const SliderStateArt art;  // the record's geometry; no pixels needed
    const SliderMetrics m = ComputeSliderMetrics(art);
    EXPECT_EQ(m.left, 6);
    EXPECT_EQ(m.top, 5);
    EXPECT_EQ(m.right, 8);
    EXPECT_EQ(m.bottom, 13);
    EXPECT_EQ(m.thumbWidth, 11);
    EXPECT_EQ(m.thumbCentreX, 6);
    const SliderSize size = SliderPreferredSize(art, art);
    EXPECT_EQ(size.width, 41);
    EXPECT_EQ(size.height, 20);
}

TEST(SliderGeometry, PositionsOver200Pixels) {
    const SliderStateArt art;
    const TrackSpan span = SliderTrackSpan(ComputeSliderMetrics(art), 200);
    EXPECT_EQ(span.first, 5);
    EXPECT_EQ(span.last, 193);
    const CValueModel model = Range(0, 100);
    struct Case {
        double value;
        double x;
    } cases[] = {{0, 5}, {100, 193}, {50, 99}, {-20, 5}, {140, 193}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(SliderValueToPos(model, span, c.value), c.x) << c.value;
    EXPECT_DOUBLE_EQ(SliderPosToValue(model, span, 0), 0);
    EXPECT_DOUBLE_EQ(SliderPosToValue(model, span, 400), 100);
}

TEST(SliderGeometry, PressFarFromTheThumbJumpsNearKeepsTheGrab) {
    const SliderStateArt art;
    const SliderMetrics m = ComputeSliderMetrics(art);
    const TrackSpan span = SliderTrackSpan(m, 200);
    CValueModel model = Range(0, 100);
    model.SetValue(0);
    const double thumb = SliderValueToPos(model, span, model.GetValue());
    const int32_t grab = SliderGrabOffset(100, thumb, m.thumbWidth);
    EXPECT_EQ(grab, 0);
    ASSERT_TRUE(SliderDragMoves(100, grab, thumb));
    EXPECT_EQ(DragTo(model, span, 100, grab), 51);  // 50.53 rounded

    struct Case {
        int32_t x;
        int32_t grab;
    } cases[] = {{104, 5}, {94, -5}, {99, 0}, {105, 0}, {93, 0}};
    model.SetValue(50);  // thumb centre at 99
    const double at = SliderValueToPos(model, span, 50);
    for (const Case& c : cases) EXPECT_EQ(SliderGrabOffset(c.x, at, m.thumbWidth), c.grab) << c.x;
    // Dragging with a grab of 5 moves the thumb by the pointer's movement, without a jump.
    EXPECT_FALSE(SliderDragMoves(104, 5, at));
    EXPECT_EQ(DragTo(model, span, 104 + 19, 5), 60);
}

TEST(SliderGeometry, DragsBeyondTheEndsAndKeepParity) {
    const SliderStateArt art;
    const TrackSpan span = SliderTrackSpan(ComputeSliderMetrics(art), 200);
    CValueModel model = Range(1, 21, keParityOdd);
    std::set<int> seen;
    for (int32_t x = -50; x <= 260; ++x) {
        const double value = DragTo(model, span, x, 0);
        EXPECT_EQ(std::fmod(value, 2.0), 1.0) << x;
        seen.insert(static_cast<int>(value));
    }
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 21);
    EXPECT_EQ(seen.size(), 11u);
}

TEST(SliderGeometry, KeysAskForTheTableValues) {
    struct Case {
        double minimum, maximum;
        int parity;
        double value;
        int32_t key;
        double expected;  // after SetValue
    } cases[] = {
        {0, 100, 0, 90, keKeyPageDown, 100}, {0, 100, 0, 15, keKeyPageUp, 0},  {0, 100, 0, 50, keKeyPageDown, 70},
        {0, 100, 0, 50, keKeyEnd, 100},      {0, 100, 0, 50, keKeyHome, 0},    {0, 100, 0, 50, keKeyLeft, 49},
        {0, 100, 0, 50, keKeyUp, 49},        {0, 100, 0, 50, keKeyRight, 51},  {0, 100, 0, 50, keKeyDown, 51},
        {1, 21, 1, 5, keKeyRight, 7},        {1, 21, 1, 5, keKeyLeft, 3},      {1, 21, 1, 21, keKeyDown, 21},
    };
    for (const Case& c : cases) {
        CValueModel model = Range(c.minimum, c.maximum, c.parity);
        model.SetValue(c.value);
        const std::optional<double> asked = SliderKeyValue(model, c.key);
        ASSERT_TRUE(asked) << c.key;
        model.SetValue(*asked);
        EXPECT_EQ(model.GetValue(), c.expected) << "key " << c.key << " at " << c.value;
    }
    const CValueModel model = Range(0, 100);
    for (int32_t key : {0x0D, 0x09, 0x20, 0x29}) EXPECT_FALSE(SliderKeyValue(model, key)) << key;
}

TEST(SliderGeometry, TrackStripAndThumbPlaces) {
    const SliderStateArt art;
    const SliderMetrics m = ComputeSliderMetrics(art);
    EXPECT_EQ(SliderTrackRect(m, art.track, 200), (IntRect{5, 0, 194, 15}));
    EXPECT_EQ(SliderThumbRect(m, art, 99.7), (IntRect{93, 7, 106, 20}));
    EXPECT_EQ(SliderThumbRect(m, art, 5), (IntRect{-1, 7, 12, 20}));
}

TEST(SliderGeometry, ThumbRepaintRule) {
    const IntRect a{10, 7, 23, 20};
    const SliderRepaint first = SliderThumbRepaint(std::nullopt, a);
    EXPECT_TRUE(first.wholeControl);
    EXPECT_EQ(first.remembered, a);

    const IntRect near{15, 7, 28, 20};
    const SliderRepaint overlapping = SliderThumbRepaint(a, near);
    EXPECT_FALSE(overlapping.wholeControl);
    ASSERT_EQ(overlapping.rects.size(), 1u);
    EXPECT_EQ(overlapping.rects[0], (IntRect{10, 7, 28, 20}));
    EXPECT_EQ(overlapping.remembered, (IntRect{10, 7, 28, 20}));

    const IntRect far{100, 7, 113, 20};
    const SliderRepaint apart = SliderThumbRepaint(a, far);
    ASSERT_EQ(apart.rects.size(), 2u);
    EXPECT_EQ(apart.rects[0], a);
    EXPECT_EQ(apart.rects[1], far);
    EXPECT_EQ(apart.remembered, far);
}

}  // namespace
