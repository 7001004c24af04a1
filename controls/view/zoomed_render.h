// The two renderers of the image view: nearest-neighbour zooming of a source rectangle into a new
// image of screen pixels, in 1/10000 fixed point, reusing a destination row whenever it would repeat
// the previous one. RenderZoomed copies grey or BGR pixels as they are; RenderZoomedAlpha composites
// BGRA over a checkerboard anchored at the zoomed image's origin, tints what the mask leaves
// unselected with the overlay colour and, when given one, what a marker image covers with the marker
// colour. Source columns and rows are both clamped to the image, so no zoom reads past a row.
// Colours are 0xAABBGGRR (alpha only where it is an opacity). The image core's tables must be up
// (ImageCoreStartup). Row failures surface as CJException.
#pragma once

#include <cstdint>

#include "controls/view/image_view_interfaces.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"

struct ZoomedAlphaStyle {
    int32_t cellSize = 10;  // checkerboard cell in screen pixels; below 1 counts as 1
    uint32_t checker1 = 0xFFFFFF;
    uint32_t checker2 = 0xC3CDD0;
    uint32_t overlay = 0x7F0000FF;  // red at opacity 0x7F
    uint32_t markerColour = 0x7FFF0000;
};

// The destination rectangle both renderers draw: {floor(z l), floor(z t), ceil(z r), ceil(z b)} of the
// source rectangle, intersected with `limit`; empty when they miss.
IntRect ZoomedDestinationRect(const IntRect& sourceRect, const IntRect& limit, double zoom);

// Whether DrawImageRect needs the alpha renderer: the image has alpha, or there is an allocated mask
// or marker image.
bool NeedsAlphaRenderer(const CImageBuffer& image, const CImageBuffer* mask, const CImageBuffer* marker);

// Grey and BGR sources as they are; palette sources are read as BGR. `destination` is created in
// that format with the destination rectangle's size (one that already is that, and whose pixels
// nobody else holds, is written over instead); `origin` gets its top-left. False, leaving the
// destination empty, when the rectangle is empty or the format is not one of those. The source's
// access format is the same afterwards.
bool RenderZoomed(CImageBuffer& source, const IntRect& sourceRect, const IntRect& limit, double zoom,
                  CImageBuffer& destination, IntPoint& origin);

// Any source the image core reads as BGRA. `mask` (8-bit grey, the source's size, 255 selected) and
// `marker` (grey, grey-alpha, BGR or BGRA of the source's size) may be null or empty; a mask of
// another format is not used, pixels beyond a smaller mask count as selected and beyond a smaller
// marker as unmarked. `destination` is BGR.
bool RenderZoomedAlpha(CImageBuffer& source, CImageBuffer* mask, const IntRect& sourceRect, const IntRect& limit,
                       double zoom, CImageBuffer& destination, IntPoint& origin, const ZoomedAlphaStyle& style,
                       CImageBuffer* marker = nullptr);
