// The image view's zoom arithmetic: stepping through the table, the fit, the centring, the
// coordinate conversions, the anchored zoom and the pan, and which pixels a paint asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/view/zoom_steps.h"

namespace {

ViewGeometry View(IntSize client, IntSize image, double zoom, IntPoint scroll = {}) {
    ViewGeometry view;
    view.client = client, view.image = image, view.zoom = zoom, view.scroll = scroll;
    return view;
}

TEST(ZoomSteps, RoundingIsHalfToEvenThroughSinglePrecision) {
    struct Case {
        double value;
        int32_t rounded;
    };
    for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2}, Case{2.4999, 2},
                         Case{333.333, 333}, Case{0.49999999999, 0}})
        EXPECT_EQ(RoundDouble(c.value), c.rounded) << c.value;
    // 0.49999999999 narrowed to a float is 0.5, and then to even; 1.49999999999 becomes 1.5 and 2.
    EXPECT_EQ(RoundDouble(1.49999999999), 2);
    EXPECT_EQ(RoundFloat(3.5f), 4);
}

TEST(ZoomSteps, StepsWalkTheTableAndStopAtItsEnds) {
    double zoom = ZoomSteps.front();
    int steps = 0;
    while (auto next = NextZoomStep(zoom, false)) {
        EXPECT_GT(*next, zoom);
        zoom = *next;
        ++steps;
    }
    EXPECT_EQ(zoom, 10.0);
    EXPECT_EQ(steps + 1, int(ZoomSteps.size()));
    while (auto next = NextZoomStep(zoom, true)) zoom = *next;
    EXPECT_EQ(zoom, 0.1);
    EXPECT_FALSE(NextZoomStep(10.0, false));
    EXPECT_FALSE(NextZoomStep(0.1, true));

    struct Case {
        double from;
        double in;
        double out;
    };
    for (const Case c : {Case{0.37, 0.5, 1.0 / 3}, Case{1.0, 1.5, 2.0 / 3}, Case{2.0 / 3, 1.0, 0.5},
                         Case{0.05, 0.1, 0.0}, Case{12.0, 0.0, 10.0}}) {
        const auto in = NextZoomStep(c.from, false), out = NextZoomStep(c.from, true);
        EXPECT_EQ(in.value_or(0.0), c.in) << c.from;
        EXPECT_EQ(out.value_or(0.0), c.out) << c.from;
    }
}

TEST(ZoomGeometry, FitScrollSizesAndCentring) {
    EXPECT_DOUBLE_EQ(FitZoom({800, 600}, {1600, 600}), 0.5);
    EXPECT_DOUBLE_EQ(FitZoom({800, 600}, {100, 200}), 3.0);
    EXPECT_EQ(FitZoom({800, 600}, {0, 0}), 1.0);  // nothing to fit
    EXPECT_EQ(ZoomedScrollSize({1000, 600}, 1.0 / 3), (IntSize{333, 200}));

    struct Case {
        IntSize client, image;
        double zoom;
        bool centring;
        IntPoint offset;
    };
    for (const Case c : {Case{{800, 600}, {100, 50}, 2.0, true, {300, 250}},
                         Case{{800, 600}, {100, 50}, 2.0, false, {0, 0}},
                         Case{{800, 600}, {1000, 50}, 1.0, true, {0, 275}},
                         Case{{801, 600}, {100, 100}, 1.0 / 3, true, {383, 283}},  // ceil(33.3) = 34
                         Case{{800, 600}, {800, 600}, 1.0, true, {0, 0}}}) {
        ViewGeometry view = View(c.client, c.image, c.zoom);
        view.centring = c.centring;
        EXPECT_EQ(CenteringOffset(view), c.offset) << c.image.width << " at " << c.zoom;
    }
}

TEST(ZoomGeometry, ClientAndImageCoordinatesRoundTrip) {
    // Scrolled, not centred (the image is larger than the client).
    const ViewGeometry view = View({400, 300}, {1000, 1000}, 2.0, {150, 40});
    EXPECT_EQ(ClientToImage(view, IntPoint{10, 20}), (IntPoint{80, 30}));
    EXPECT_EQ(ImageToClient(view, IntPoint{80, 30}), (IntPoint{10, 20}));
    EXPECT_EQ(ClientToImage(view, IntRect{0, 0, 400, 300}), (IntRect{75, 20, 275, 170}));
    // Centred at 1/3: truncation toward zero on both sides of the offset.
    const ViewGeometry small = View({400, 300}, {300, 150}, 1.0 / 3);
    EXPECT_EQ(CenteringOffset(small), (IntPoint{150, 125}));
    EXPECT_EQ(ClientToImage(small, IntPoint{151, 126}), (IntPoint{3, 3}));
    EXPECT_EQ(ClientToImage(small, IntPoint{149, 124}), (IntPoint{-3, -3}));
    EXPECT_EQ(ImageToClient(small, IntPoint{3, 3}), (IntPoint{151, 126}));
}

// A zoom from `view` to `newZoom` about a client point, and the scroll position it must give.
struct PointZoomCase {
    const char* what;
    ViewGeometry view;
    double newZoom;
    IntPoint point;
    IntPoint scroll;
};

TEST(ZoomGeometry, AnchoredZoomBringsThePointToTheCentre) {
    const PointZoomCase cases[] = {
        // Image point (150, 100) under the anchor at zoom 1 lands at (300, 200) at zoom 2, and the
        // client's centre (200, 150) comes over it.
        {"cursor", View({400, 300}, {1000, 1000}, 1.0, {100, 50}), 2.0, {50, 50}, {100, 50}},
        // The centre as the anchor keeps the centre's image point.
        {"centre", View({400, 300}, {1000, 1000}, 1.0, {300, 350}), 2.0, {200, 150}, {800, 850}},
        // Zooming out near the far edge is limited to the new scroll range.
        {"range", View({400, 300}, {1000, 1000}, 2.0, {1600, 1700}), 1.0, {399, 299}, {600, 700}},
        // Near the top-left, a negative position becomes 0.
        {"negative", View({400, 300}, {1000, 1000}, 2.0, {0, 0}), 1.0, {10, 10}, {0, 0}},
        // A zoomed image smaller than the client stays at 0 whatever the anchor.
        {"small", View({400, 300}, {100, 100}, 1.0), 2.0, {390, 290}, {0, 0}},
        // No anchor: the old position within the new range.
        {"none", View({400, 300}, {1000, 1000}, 2.0, {1600, 1700}), 0.5, kNoZoomAnchor, {100, 200}},
    };
    for (const PointZoomCase& c : cases)
        EXPECT_EQ(AnchoredScrollPosition(c.view, c.newZoom, c.point), c.scroll) << c.what;
}

// The fit stays within the table, so that a tiny image does not open at hundreds of times its size
// and a step from the fit always lands on the neighbouring entry of the table.
TEST(ZoomGeometry, FitIsHeldWithinTheTableAndStepsToItsNeighbours) {
    struct Case {
        const char* what;
        IntSize client, image;
        double fit, in, out;  // 0: no step that way
    };
    const Case cases[] = {
        {"1 x 1", {800, 600}, {1, 1}, 10.0, 0.0, 9.0},
        {"2 x 3", {800, 600}, {2, 3}, 10.0, 0.0, 9.0},
        {"just above the largest step", {800, 600}, {79, 59}, 10.0, 0.0, 9.0},
        {"exactly the largest step", {800, 600}, {80, 60}, 10.0, 0.0, 9.0},
        {"the client's size", {800, 600}, {800, 600}, 1.0, 1.5, 2.0 / 3},
        {"between steps", {800, 600}, {1000, 1000}, 0.6, 2.0 / 3, 0.5},
        {"24 MP", {800, 600}, {6000, 4000}, 800.0 / 6000, 1.0 / 7, 1.0 / 8},
        {"24 MP upright", {800, 600}, {4000, 6000}, 0.1, 1.0 / 9, 0.0},
        {"below the smallest step", {800, 600}, {100000, 3000}, 0.1, 1.0 / 9, 0.0},
        {"no client area yet", {0, 0}, {640, 480}, 0.1, 1.0 / 9, 0.0},
        {"no image", {800, 600}, {0, 0}, 1.0, 1.5, 2.0 / 3},
    };
    for (const Case& c : cases) {
        const double fit = FitZoom(c.client, c.image);
        EXPECT_DOUBLE_EQ(fit, c.fit) << c.what;
        EXPECT_GE(fit, ZoomSteps.front()) << c.what;
        EXPECT_LE(fit, ZoomSteps.back()) << c.what;
        EXPECT_EQ(NextZoomStep(fit, false).value_or(0.0), c.in) << c.what;
        EXPECT_EQ(NextZoomStep(fit, true).value_or(0.0), c.out) << c.what;
    }
}

// A zoom about a point keeps the image point under it where it was, to the nearest screen pixel,
// unless the new scroll range stops it.
TEST(ZoomGeometry, ZoomAboutAPointKeepsItsImagePointWithinTheScrollRange) {
    const PointZoomCase cases[] = {
        // Image point (150, 100) under (50, 50) at zoom 1 is at (300, 200) of the zoomed image at 2.
        {"in about a cursor", View({400, 300}, {1000, 1000}, 1.0, {100, 50}), 2.0, {50, 50}, {250, 150}},
        {"in about the centre", View({400, 300}, {1000, 1000}, 1.0, {300, 350}), 2.0, {200, 150}, {800, 850}},
        {"out about the centre", View({400, 300}, {1000, 1000}, 2.0, {800, 850}), 1.5, {200, 150}, {550, 600}},
        // Near the far edge the new range (600, 700) stops it.
        {"far edge", View({400, 300}, {1000, 1000}, 2.0, {1600, 1700}), 1.0, {399, 299}, {600, 700}},
        {"near edge", View({400, 300}, {1000, 1000}, 2.0, {0, 0}), 1.0, {10, 10}, {0, 0}},
        // At 1/3 the image is 333 wide and centred: no horizontal scrolling; 333 high, 33 to scroll.
        {"centred across after", View({400, 300}, {1000, 1000}, 0.5, {50, 100}), 1.0 / 3, {150, 150}, {0, 17}},
        // Centred at 1 (offset 50, 50), filling the client at 2.
        {"centred before", View({400, 300}, {300, 200}, 1.0), 2.0, {200, 150}, {100, 50}},
        // From an in-between fit (24 MP in 800 x 600) one step in about the centre.
        {"from the fit", View({800, 600}, {6000, 4000}, 800.0 / 6000), 1.0 / 7, {400, 300}, {29, 0}},
    };
    for (const PointZoomCase& c : cases)
        EXPECT_EQ(FixedPointScrollPosition(c.view, c.newZoom, c.point), c.scroll) << c.what;
}

TEST(ZoomGeometry, EveryStepAboutAnyPointKeepsItOrStopsAtTheRange) {
    const IntSize client{640, 480};
    for (const IntSize image : {IntSize{1600, 1200}, IntSize{3000, 500}, IntSize{300, 2000}}) {
        for (size_t from = 0; from < ZoomSteps.size(); ++from) {
            for (const bool out : {false, true}) {
                const std::optional<double> next = NextZoomStep(ZoomSteps[from], out);
                if (!next) continue;
                const ViewGeometry before = View(client, image, ZoomSteps[from]);
                for (const IntPoint fixed : {IntPoint{0, 0}, IntPoint{320, 240}, IntPoint{17, 401}, IntPoint{639, 479}}) {
                    ViewGeometry scrolled = before;
                    const IntSize range = ZoomedScrollSize(image, before.zoom);
                    scrolled.scroll = ClampScrollPosition({range.width / 3, range.height / 2}, range, client);
                    const ImagePointF kept = ImagePointAt(scrolled, fixed);
                    ViewGeometry after = scrolled;
                    after.zoom = *next;
                    after.scroll = FixedPointScrollPosition(scrolled, *next, fixed);
                    const ImagePointF now = ImagePointAt(after, fixed);
                    const IntSize size = ZoomedScrollSize(image, *next);
                    const IntPoint limit{std::max(0, size.width - client.width), std::max(0, size.height - client.height)};
                    const auto where = [&] {
                        return std::to_string(image.width) + " x " + std::to_string(image.height) + " from " +
                               std::to_string(before.zoom) + " to " + std::to_string(*next) + " about " +
                               std::to_string(fixed.x) + ", " + std::to_string(fixed.y);
                    };
                    EXPECT_GE(after.scroll.x, 0) << where();
                    EXPECT_LE(after.scroll.x, limit.x) << where();
                    EXPECT_GE(after.scroll.y, 0) << where();
                    EXPECT_LE(after.scroll.y, limit.y) << where();
                    const double halfPixel = 0.5 / *next + 1e-9;
                    if (after.scroll.x != 0 && after.scroll.x != limit.x) {
                        EXPECT_NEAR(now.x, kept.x, halfPixel) << where();
                    }
                    if (after.scroll.y != 0 && after.scroll.y != limit.y) {
                        EXPECT_NEAR(now.y, kept.y, halfPixel) << where();
                    }
                }
            }
        }
    }
}

TEST(ZoomGeometry, AStepPlansTheScrollSizeAndPositionAndKeepsTheOldZoom) {
    const ViewGeometry view = View({400, 300}, {1000, 600}, 0.37, {20, 0});
    const std::optional<ZoomChange> out = PlanZoomStep(view, true, kNoZoomAnchor);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->oldZoom, 0.37);
    EXPECT_EQ(out->zoom, 1.0 / 3);
    EXPECT_EQ(out->scrollSize, (IntSize{333, 200}));
    EXPECT_EQ(out->scroll, (IntPoint{0, 0}));  // nothing left to scroll at 333 x 200
    const std::optional<ZoomChange> in = PlanZoomStep(view, false, IntPoint{200, 150});
    ASSERT_TRUE(in);
    EXPECT_EQ(in->zoom, 0.5);
    EXPECT_EQ(in->scrollSize, (IntSize{500, 300}));
    EXPECT_EQ(in->scroll, AnchoredScrollPosition(view, 0.5, IntPoint{200, 150}));
    EXPECT_FALSE(PlanZoomStep(View({400, 300}, {1000, 600}, 10.0), false, kNoZoomAnchor));
    EXPECT_FALSE(PlanZoomStep(View({400, 300}, {1000, 600}, 0.1), true, kNoZoomAnchor));
}

TEST(ZoomGeometry, PanStopsAtTheImageEdges) {
    // 1000 x 1000 at 1/3 is 333 x 333 (rounded) in a 200 x 100 client: limits 133 and 233.
    const ViewGeometry view = View({200, 100}, {1000, 1000}, 1.0 / 3, {50, 50});
    struct Case {
        IntPoint previous, current, scroll;
    };
    for (const Case c : {Case{{100, 100}, {90, 80}, {60, 70}}, Case{{0, 0}, {500, 500}, {0, 0}},
                         Case{{500, 500}, {0, 0}, {133, 233}}, Case{{10, 10}, {10, 10}, {50, 50}}})
        EXPECT_EQ(PanScrollPosition(view, c.previous, c.current), c.scroll);
    // Smaller than the client: nothing to pan.
    EXPECT_EQ(PanScrollPosition(View({200, 100}, {50, 50}, 1.0), {0, 0}, {-40, -40}), (IntPoint{0, 0}));
}

TEST(ZoomGeometry, DrawPlanCoversTheClipAndStaysInTheImage) {
    struct Case {
        const char* what;
        ViewGeometry view;
        IntRect clip;
        bool empty;
        IntRect source;
        IntPoint offset;
    };
    const Case cases[] = {
        {"whole", View({400, 300}, {100, 50}, 2.0), {0, 0, 400, 300}, false, {0, 0, 100, 50}, {100, 100}},
        {"left of the centred image", View({400, 300}, {100, 50}, 2.0), {0, 0, 100, 300}, true, {}, {}},
        {"part", View({400, 300}, {1000, 1000}, 2.0, {100, 100}), {100, 100, 200, 150}, false, {50, 50, 101, 76}, {}},
        {"third", View({400, 300}, {3000, 3000}, 1.0 / 3), {10, 10, 20, 20}, false, {30, 30, 61, 61}, {}},
        {"empty clip", View({400, 300}, {100, 50}, 2.0), {}, true, {}, {}},
    };
    for (const Case& c : cases) {
        const ImageDrawPlan plan = PlanImageDraw(c.view, c.clip);
        EXPECT_EQ(plan.empty, c.empty) << c.what;
        if (plan.empty) continue;
        EXPECT_EQ(plan.source, c.source) << c.what;
        EXPECT_EQ(plan.offset, c.offset) << c.what;
        EXPECT_EQ(plan.limit, (IntRect{c.view.scroll.x, c.view.scroll.y, c.view.scroll.x + c.view.client.width,
                                       c.view.scroll.y + c.view.client.height}))
            << c.what;
    }
}

}  // namespace
