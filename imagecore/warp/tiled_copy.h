// Copies any rectangle of source positions out of a tiled pixel source into a block of pixels,
// giving the positions outside the source by an edge mode. Resamplers use it for neighbourhoods
// that leave the image or straddle tiles. A tile without pixels gives the fill pixel for what it
// would have supplied, in every edge mode, and so does a source without pixels.
#pragma once

#include <cstdint>

#include "imagecore/warp/pixel_source.h"

enum EEdgeMode : int32_t {
    keEdgeTile = 0,    // the image repeated: x modulo width, y modulo height
    keEdgeExtend = 1,  // the nearest edge pixel
    keEdgeColor = 2,   // the fill pixel
    keEdgeMirror = 3,  // reflected at the edges with the edge pixel repeated: -1 reads 0, width reads width - 1
};

inline constexpr bool IsEdgeMode(int32_t mode) { return mode >= keEdgeTile && mode <= keEdgeMirror; }

// Fills `targetRect` of the block with the source pixels from (x, y) on: target pixel
// (targetRect.left + i, targetRect.top + j) takes source position (x + i, y + j). `fill` is one
// pixel of the source format. An empty target rectangle, or one that leaves the block, writes
// nothing and succeeds. 101, writing nothing, when the block has no pixels or another format than
// the source, the format is narrower than a byte, fill is null or the mode is not an EEdgeMode.
int32_t CopyFromTiledSource(const ImageBitsDesc& target, const IntRect& targetRect, IPixelSource& source, int32_t x,
                            int32_t y, EEdgeMode mode, const uint8_t* fill);
