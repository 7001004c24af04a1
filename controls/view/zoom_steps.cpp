#include "controls/view/zoom_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t ToInt32(double value) {
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    if (!(value >= kLow)) return std::numeric_limits<int32_t>::min();  // NaN too
    if (value > kHigh) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

IntSize ZoomedCeilSize(IntSize image, double zoom) {
    return {RoundDouble(std::ceil(image.width * zoom)), RoundDouble(std::ceil(image.height * zoom))};
}

}  // namespace

int32_t RoundFloat(float value) { return ToInt32(std::nearbyint(static_cast<double>(value))); }

int32_t RoundDouble(double value) { return RoundFloat(static_cast<float>(value)); }

std::optional<double> NextZoomStep(double zoom, bool out) {
    if (out) {
        for (auto step = ZoomSteps.rbegin(); step != ZoomSteps.rend(); ++step)
            if (*step < zoom) return *step;
    } else {
        for (const double step : ZoomSteps)
            if (step > zoom) return step;
    }
    return std::nullopt;
}

double FitZoom(IntSize client, IntSize image) {
    if (image.width <= 0 || image.height <= 0) return 1.0;
    const double fit =
        std::min(static_cast<double>(client.width) / image.width, static_cast<double>(client.height) / image.height);
    return std::clamp(fit, kSmallestZoom, kLargestZoom);
}

IntSize ZoomedScrollSize(IntSize image, double zoom) {
    return {RoundFloat(static_cast<float>(image.width * zoom)), RoundFloat(static_cast<float>(image.height * zoom))};
}

IntPoint CenteringOffset(const ViewGeometry& view) {
    if (!view.centring) return {};
    const IntSize zoomed = ZoomedCeilSize(view.image, view.zoom);
    return {zoomed.width < view.client.width ? (view.client.width - zoomed.width) / 2 : 0,
            zoomed.height < view.client.height ? (view.client.height - zoomed.height) / 2 : 0};
}

IntPoint ClientToImage(const ViewGeometry& view, IntPoint client) {
    const IntPoint offset = CenteringOffset(view);
    return {ToInt32(std::trunc((client.x + view.scroll.x - offset.x) / view.zoom)),
            ToInt32(std::trunc((client.y + view.scroll.y - offset.y) / view.zoom))};
}

IntRect ClientToImage(const ViewGeometry& view, const IntRect& client) {
    const IntPoint topLeft = ClientToImage(view, IntPoint{client.left, client.top});
    const IntPoint bottomRight = ClientToImage(view, IntPoint{client.right, client.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

IntPoint ImageToClient(const ViewGeometry& view, IntPoint image) {
    const IntPoint offset = CenteringOffset(view);
    return {ToInt32(std::trunc(image.x * view.zoom)) - view.scroll.x + offset.x,
            ToInt32(std::trunc(image.y * view.zoom)) - view.scroll.y + offset.y};
}

IntPoint ClampScrollPosition(IntPoint position, IntSize scrollSize, IntSize client) {
    const int32_t maxX = std::max(0, scrollSize.width - client.width);
    const int32_t maxY = std::max(0, scrollSize.height - client.height);
    return {std::clamp(position.x, 0, maxX), std::clamp(position.y, 0, maxY)};
}

IntPoint AnchoredScrollPosition(const ViewGeometry& view, double newZoom, IntPoint anchor) {
    const IntSize scrollSize = ZoomedScrollSize(view.image, newZoom);
    if (anchor == kNoZoomAnchor) return ClampScrollPosition(view.scroll, scrollSize, view.client);
    const IntPoint imagePoint = ClientToImage(view, anchor);
    ViewGeometry zoomed = view;
    zoomed.zoom = newZoom;
    const IntPoint moved = ImageToClient(zoomed, imagePoint);
    IntPoint position{moved.x + view.scroll.x - view.client.width / 2, moved.y + view.scroll.y - view.client.height / 2};
    if (position.x < 0 || (position.x > 0 && view.client.width > scrollSize.width)) position.x = 0;
    if (position.y < 0 || (position.y > 0 && view.client.height > scrollSize.height)) position.y = 0;
    return ClampScrollPosition(position, scrollSize, view.client);
}

ImagePointF ImagePointAt(const ViewGeometry& view, IntPoint client) {
    const IntPoint offset = CenteringOffset(view);
    return {(client.x + view.scroll.x - offset.x) / view.zoom, (client.y + view.scroll.y - offset.y) / view.zoom};
}

IntPoint ScrollPositionShowing(const ViewGeometry& view, ImagePointF image, IntPoint client) {
    const IntPoint offset = CenteringOffset(view);
    const IntPoint position{ToInt32(std::floor(image.x * view.zoom + offset.x - client.x + 0.5)),
                            ToInt32(std::floor(image.y * view.zoom + offset.y - client.y + 0.5))};
    return ClampScrollPosition(position, ZoomedScrollSize(view.image, view.zoom), view.client);
}

IntPoint FixedPointScrollPosition(const ViewGeometry& view, double newZoom, IntPoint fixed) {
    ViewGeometry zoomed = view;
    zoomed.zoom = newZoom;
    return ScrollPositionShowing(zoomed, ImagePointAt(view, fixed), fixed);
}

ZoomChange PlanZoom(const ViewGeometry& view, double zoom, IntPoint anchor) {
    return {view.zoom, zoom, ZoomedScrollSize(view.image, zoom), AnchoredScrollPosition(view, zoom, anchor)};
}

std::optional<ZoomChange> PlanZoomStep(const ViewGeometry& view, bool out, IntPoint anchor) {
    const std::optional<double> next = NextZoomStep(view.zoom, out);
    if (!next || *next == view.zoom) return std::nullopt;
    return PlanZoom(view, *next, anchor);
}

IntPoint PanScrollPosition(const ViewGeometry& view, IntPoint previous, IntPoint current) {
    const IntSize zoomed{ToInt32(std::nearbyint(view.image.width * view.zoom)),
                         ToInt32(std::nearbyint(view.image.height * view.zoom))};
    const IntPoint moved{view.scroll.x + previous.x - current.x, view.scroll.y + previous.y - current.y};
    return ClampScrollPosition(moved, zoomed, view.client);
}

ImageDrawPlan PlanImageDraw(const ViewGeometry& view, const IntRect& clip) {
    ImageDrawPlan plan;
    if (clip.IsEmpty() || view.image.width <= 0 || view.image.height <= 0) return plan;
    const IntPoint offset = CenteringOffset(view);
    const IntSize zoomed = ZoomedCeilSize(view.image, view.zoom);
    const IntRect imageArea{offset.x, offset.y, offset.x + zoomed.width, offset.y + zoomed.height};
    IntRect area;
    if (!IntersectIntRects(area, clip, imageArea)) return plan;
    area = {area.left - offset.x, area.top - offset.y, area.right - offset.x, area.bottom - offset.y};
    const double z = view.zoom;
    const IntRect wanted{RoundDouble(std::floor(area.left / z)), RoundDouble(std::floor(area.top / z)),
                         RoundDouble(std::ceil(area.right / z)) + 1, RoundDouble(std::ceil(area.bottom / z)) + 1};
    if (!IntersectIntRects(plan.source, wanted, IntRect{0, 0, view.image.width, view.image.height})) return plan;
    plan.limit = {view.scroll.x, view.scroll.y, view.scroll.x + view.client.width, view.scroll.y + view.client.height};
    plan.offset = offset;
    plan.empty = false;
    return plan;
}
