// The arithmetic of the noise-pattern button and the pattern-location popup, free of windows: the
// frame's eight handles and their hit test, resizing the pattern symmetrically between 21 and 80
// pixels, the popup's thumbnail and marker (and where it is drawn), the pattern placed back in
// image coordinates, and the popup kept on the monitor's work area. Rectangles are right and
// bottom exclusive.
#pragma once

#include <array>
#include <cstdint>

#include "controls/view/image_view_interfaces.h"  // IntPoint, the point the view uses too
#include "imagecore/geometry/rect.h"

inline constexpr int32_t kPatternHandleSize = 8;
inline constexpr int32_t kMinPatternExtent = 21;
inline constexpr int32_t kMaxPatternExtent = 80;
inline constexpr int kNoHandle = -1;


// Handle order: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
enum EPatternHandle : int {
    kePatternTopLeft, kePatternTop, kePatternTopRight, kePatternRight,
    kePatternBottomRight, kePatternBottom, kePatternBottomLeft, kePatternLeft,
};
// The sizing cursor a handle shows: its index modulo 4.
enum class ESizingCursor { NorthWestSouthEast, NorthSouth, NorthEastSouthWest, WestEast };

// Moves `rect` inside `bounds`: a rectangle wider (taller) than the bounds first takes their left
// and right (top and bottom); then it moves right, down, left and up just enough. Answers the
// shift of its left and top.
IntPoint ClampRectInto(const IntRect& bounds, IntRect& rect);

// A w × h rectangle whose centre is `centre` (left = centre − w / 2).
IntRect CentredRect(IntPoint centre, int32_t w, int32_t h);

// Squares of kPatternHandleSize centred on the frame's corners and edge midpoints.
std::array<IntRect, 8> PatternHandles(const IntRect& frame);
// The first handle containing `point`, or kNoHandle; kNoHandle for an empty frame.
int HitPatternHandle(const IntRect& frame, IntPoint point);
ESizingCursor SizingCursorFor(int handle);

// The frame after dragging `handle` to `point`: the handle's centre follows point + grabOffset, the
// size along the handle's axes becomes twice its distance from `centre`, kept in 21..80, and the
// frame stays centred on `centre`. Another axis keeps the frame's size. No handle: the frame.
IntRect DragPatternHandle(const IntRect& frame, int handle, IntPoint point, IntPoint grabOffset, IntPoint centre);

// The pattern resized to w × h about its own centre and fitted into `bounds`. The same size: the
// pattern unchanged.
IntRect ResizePatternAboutCentre(const IntRect& pattern, int32_t w, int32_t h, const IntRect& bounds);

struct ThumbnailSize {
    int32_t width = 1;
    int32_t height = 1;
    friend bool operator==(const ThumbnailSize&, const ThumbnailSize&) = default;
};
// The whole image scaled into the client area along its longer side, never magnified, at least
// 1 × 1. An empty image gives 1 × 1.
ThumbnailSize FitThumbnail(int32_t clientWidth, int32_t clientHeight, int32_t imageWidth, int32_t imageHeight);

// The pattern in thumbnail coordinates (each edge scaled, rounded down).
IntRect PatternMarker(const IntRect& pattern, ThumbnailSize thumbnail, int32_t imageWidth, int32_t imageHeight);
// The marker centred on `point` and fitted into the thumbnail.
IntRect MarkerAt(const IntRect& marker, IntPoint point, ThumbnailSize thumbnail);
// The pattern, its size kept, moved to where the marker stands in the image, fitted into the image.
IntRect PatternFromMarker(const IntRect& pattern, const IntRect& marker, ThumbnailSize thumbnail,
                          int32_t imageWidth, int32_t imageHeight);

// The popup's window rectangle in screen coordinates: `windowSize` (its frame included) placed so
// that the marker's centre, at `markerCentre` of a client area that begins `clientOffset` inside the
// window, lies under `cursor`; then kept on `workArea` (a popup larger than the work area keeps its
// top-left corner on it).
IntRect PlacePatternPopup(IntPoint cursor, IntPoint markerCentre, IntPoint clientOffset, ThumbnailSize windowSize,
                          const IntRect& workArea);

// Where the popup draws the marker: the marker grown about its centre to at least
// kMinMarkerOutline on each side, so that a pattern much smaller than the image still shows, and
// kept in the thumbnail, so that both of its lines stay on the screen at the thumbnail's edges.
inline constexpr int32_t kMinMarkerOutline = 4;
IntRect MarkerOutline(const IntRect& marker, ThumbnailSize thumbnail);
