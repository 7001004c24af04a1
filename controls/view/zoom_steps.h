// The zoom table of the image view and the arithmetic of zooming: stepping through the table, the
// fit zoom, the centring offset, the conversions between client and image coordinates, the scroll
// positions of a zoom about a point (the point brought to the centre, or kept where it is), and the
// pan clamping. Plain functions of the client size, image size, scroll position and zoom, so the
// window code only routes. Every zoom handed in is positive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "controls/view/image_view_interfaces.h"
#include "imagecore/geometry/rect.h"

inline constexpr std::array<double, 21> ZoomSteps = {
    1.0 / 10, 1.0 / 9, 1.0 / 8, 1.0 / 7, 1.0 / 6, 1.0 / 5, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0,
    1.5,      2.0,     3.0,     4.0,     5.0,     6.0,     7.0,     8.0,     9.0,     10.0};
inline constexpr double kSmallestZoom = ZoomSteps.front();
inline constexpr double kLargestZoom = ZoomSteps.back();

// Nearest integer, halves to even; the double form is first narrowed to single precision.
int32_t RoundFloat(float value);
int32_t RoundDouble(double value);

// In: the first table entry above `zoom`; out: the last one below it. Nothing at either end, so a
// zoom off the table steps to its neighbours (0.37 gives 0.5 in, 1/3 out).
std::optional<double> NextZoomStep(double zoom, bool out);

struct IntSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const IntSize&, const IntSize&) = default;
};

// The view's state as the arithmetic needs it.
struct ViewGeometry {
    IntSize client;
    IntSize image;       // the working image; 0 x 0 without one
    IntPoint scroll;     // the scroll view's position
    double zoom = 1.0;
    bool centring = true;
};

// min(client width / image width, client height / image height), held within the table's range
// (1/10 to 10): a 1 x 1 image would otherwise fit at hundreds of times its size, and a zoom off the
// table's ends could never step back into it. 1 without an image, which has nothing to fit.
double FitZoom(IntSize client, IntSize image);
// The scroll view's total size at a zoom: each side RoundFloat(side x zoom).
IntSize ZoomedScrollSize(IntSize image, double zoom);
// With centring, half the room left on each axis where the zoomed image is smaller than the client.
IntPoint CenteringOffset(const ViewGeometry& view);
// Each coordinate truncated toward zero.
IntPoint ClientToImage(const ViewGeometry& view, IntPoint client);
IntRect ClientToImage(const ViewGeometry& view, const IntRect& client);
IntPoint ImageToClient(const ViewGeometry& view, IntPoint image);
// Within the scroll range: 0 .. scroll size - client size on each axis, at least 0.
IntPoint ClampScrollPosition(IntPoint position, IntSize scrollSize, IntSize client);
// The scroll position after zooming from view.zoom to newZoom about `anchor` (client coordinates):
// the image point under the anchor comes to the client's centre. Without an anchor the position is
// the old one, limited to the new range.
IntPoint AnchoredScrollPosition(const ViewGeometry& view, double newZoom, IntPoint anchor);

// An image point in fractions of a pixel, as a zoom about a point must keep it.
struct ImagePointF {
    double x = 0.0;
    double y = 0.0;
};
// The image point under a client point, not truncated.
ImagePointF ImagePointAt(const ViewGeometry& view, IntPoint client);
// The scroll position that shows `image` under the client point `client` (to the nearest screen
// pixel), limited to the view's scroll range: an axis the zoomed image does not fill stays at 0.
IntPoint ScrollPositionShowing(const ViewGeometry& view, ImagePointF image, IntPoint client);
// The scroll position after zooming from view.zoom to newZoom about `fixed` (client coordinates):
// the image point under it stays under it, as far as the new scroll range allows.
IntPoint FixedPointScrollPosition(const ViewGeometry& view, double newZoom, IntPoint fixed);
// The client's centre, the point that zoom keys keep when the cursor is elsewhere.
inline IntPoint ClientCentre(IntSize client) { return {client.width / 2, client.height / 2}; }

// What a zoom change does to the view: the scroll view's new total size and position; the owner
// then repaints and tells the listener (zoom, oldZoom).
struct ZoomChange {
    double oldZoom = 1.0;
    double zoom = 1.0;
    IntSize scrollSize;
    IntPoint scroll;
};
ZoomChange PlanZoom(const ViewGeometry& view, double zoom, IntPoint anchor);
// One step in or out of the table about `anchor`; nothing at the table's ends.
std::optional<ZoomChange> PlanZoomStep(const ViewGeometry& view, bool out, IntPoint anchor);

// The pan loop: the position moves by (previous - current) and stays between 0 and the zoomed image
// size (rounded to the nearest) less the client size.
IntPoint PanScrollPosition(const ViewGeometry& view, IntPoint previous, IntPoint current);

// What one paint of the image draws. `source` is in image pixels, `limit` bounds the rendered
// rectangle in zoomed-image coordinates, and the rendered image goes to the client at `offset` plus
// its own origin. Empty (draw nothing) when the clip misses the image.
struct ImageDrawPlan {
    bool empty = true;
    IntRect source;
    IntRect limit;
    IntPoint offset;
};
// `clip` is the paint's clip box in logical (scrolled) coordinates.
ImageDrawPlan PlanImageDraw(const ViewGeometry& view, const IntRect& clip);
