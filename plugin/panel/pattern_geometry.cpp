#include "plugin/panel/pattern_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// value × numerator / denominator in 64 bits, rounded down for non-negative values; 0 when the
// denominator is not positive.
int32_t Scale(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(value) * numerator / denominator);
}

IntPoint Centre(const IntRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Offset(IntRect& r, int32_t dx, int32_t dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

}  // namespace

IntPoint ClampRectInto(const IntRect& bounds, IntRect& rect) {
    const IntPoint before{rect.left, rect.top};
    if (rect.Width() > bounds.Width()) {
        rect.left = bounds.left;
        rect.right = bounds.right;
    }
    if (rect.Height() > bounds.Height()) {
        rect.top = bounds.top;
        rect.bottom = bounds.bottom;
    }
    if (rect.left < bounds.left) Offset(rect, bounds.left - rect.left, 0);
    if (rect.top < bounds.top) Offset(rect, 0, bounds.top - rect.top);
    if (rect.right > bounds.right) Offset(rect, bounds.right - rect.right, 0);
    if (rect.bottom > bounds.bottom) Offset(rect, 0, bounds.bottom - rect.bottom);
    return {rect.left - before.x, rect.top - before.y};
}

IntRect CentredRect(IntPoint centre, int32_t w, int32_t h) {
    const int32_t left = centre.x - w / 2;
    const int32_t top = centre.y - h / 2;
    return {left, top, left + w, top + h};
}

std::array<IntRect, 8> PatternHandles(const IntRect& frame) {
    const IntPoint c = Centre(frame);
    const IntPoint points[8] = {
        {frame.left, frame.top},     {c.x, frame.top},         {frame.right, frame.top}, {frame.right, c.y},
        {frame.right, frame.bottom}, {c.x, frame.bottom},      {frame.left, frame.bottom}, {frame.left, c.y},
    };
    std::array<IntRect, 8> handles;
    for (int i = 0; i < 8; ++i) handles[i] = CentredRect(points[i], kPatternHandleSize, kPatternHandleSize);
    return handles;
}

int HitPatternHandle(const IntRect& frame, IntPoint point) {
    if (frame.IsEmpty()) return kNoHandle;
    const auto handles = PatternHandles(frame);
    for (int i = 0; i < 8; ++i) {
        const IntRect& h = handles[i];
        if (point.x >= h.left && point.x < h.right && point.y >= h.top && point.y < h.bottom) return i;
    }
    return kNoHandle;
}

ESizingCursor SizingCursorFor(int handle) { return static_cast<ESizingCursor>(((handle % 4) + 4) % 4); }

IntRect DragPatternHandle(const IntRect& frame, int handle, IntPoint point, IntPoint grabOffset, IntPoint centre) {
    if (handle < kePatternTopLeft || handle > kePatternLeft) return frame;
    const int32_t dx = std::abs(point.x + grabOffset.x - centre.x);
    const int32_t dy = std::abs(point.y + grabOffset.y - centre.y);
    const bool vertical = handle == kePatternTop || handle == kePatternBottom;
    const bool horizontal = handle == kePatternLeft || handle == kePatternRight;
    int32_t w = horizontal || !vertical ? std::clamp(2 * dx, kMinPatternExtent, kMaxPatternExtent) : frame.Width();
    int32_t h = vertical || !horizontal ? std::clamp(2 * dy, kMinPatternExtent, kMaxPatternExtent) : frame.Height();
    // An axis the handle does not move keeps its size, but never beyond the largest square.
    w = std::min(w, kMaxPatternExtent);
    h = std::min(h, kMaxPatternExtent);
    return CentredRect(centre, w, h);
}

IntRect ResizePatternAboutCentre(const IntRect& pattern, int32_t w, int32_t h, const IntRect& bounds) {
    if (pattern.Width() == w && pattern.Height() == h) return pattern;
    IntRect resized;
    resized.left = (pattern.left + pattern.right) / 2 - w / 2;
    resized.right = resized.left + w;
    resized.top = (pattern.top + pattern.bottom) / 2 - h / 2;
    resized.bottom = resized.top + h;
    ClampRectInto(bounds, resized);
    return resized;
}

ThumbnailSize FitThumbnail(int32_t clientWidth, int32_t clientHeight, int32_t imageWidth, int32_t imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return {};
    ThumbnailSize size;
    if (imageWidth > imageHeight) {
        size.width = std::max(1, std::min(clientWidth, imageWidth));
        size.height = std::max(1, Scale(size.width, imageHeight, imageWidth));
    } else {
        size.height = std::max(1, std::min(clientHeight, imageHeight));
        size.width = std::max(1, Scale(size.height, imageWidth, imageHeight));
    }
    return size;
}

IntRect PatternMarker(const IntRect& pattern, ThumbnailSize thumbnail, int32_t imageWidth, int32_t imageHeight) {
    return {Scale(thumbnail.width, pattern.left, imageWidth), Scale(thumbnail.height, pattern.top, imageHeight),
            Scale(thumbnail.width, pattern.right, imageWidth), Scale(thumbnail.height, pattern.bottom, imageHeight)};
}

IntRect MarkerAt(const IntRect& marker, IntPoint point, ThumbnailSize thumbnail) {
    IntRect moved = CentredRect(point, marker.Width(), marker.Height());
    ClampRectInto({0, 0, thumbnail.width, thumbnail.height}, moved);
    return moved;
}

IntRect PatternFromMarker(const IntRect& pattern, const IntRect& marker, ThumbnailSize thumbnail,
                          int32_t imageWidth, int32_t imageHeight) {
    const int32_t left = Scale(imageWidth, marker.left, thumbnail.width);
    const int32_t top = Scale(imageHeight, marker.top, thumbnail.height);
    IntRect moved{left, top, left + pattern.Width(), top + pattern.Height()};
    ClampRectInto({0, 0, imageWidth, imageHeight}, moved);
    return moved;
}

IntRect PlacePatternPopup(IntPoint cursor, IntPoint markerCentre, IntPoint clientOffset, ThumbnailSize windowSize,
                          const IntRect& workArea) {
    const int32_t left = cursor.x - clientOffset.x - markerCentre.x;
    const int32_t top = cursor.y - clientOffset.y - markerCentre.y;
    IntRect window{left, top, left + windowSize.width, top + windowSize.height};
    if (workArea.IsEmpty()) return window;
    const IntRect wanted = window;
    ClampRectInto(workArea, window);
    // Clamping would shrink a popup larger than the work area; keep its size, its corner on it.
    window.right = window.left + wanted.Width();
    window.bottom = window.top + wanted.Height();
    return window;
}

IntRect MarkerOutline(const IntRect& marker, ThumbnailSize thumbnail) {
    const int32_t w = std::max(marker.Width(), kMinMarkerOutline);
    const int32_t h = std::max(marker.Height(), kMinMarkerOutline);
    IntRect outline = CentredRect(Centre(marker), w, h);
    ClampRectInto({0, 0, thumbnail.width, thumbnail.height}, outline);
    return outline;
}
