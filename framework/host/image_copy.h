// Whole-image copies and the weighted merge under a selection mask, as the host exchange and the
// commands use them: 8-bit grey, grey-alpha, BGR and BGRA images whose storage is their format.
// Failures are raised as CJException (101 for images that do not fit, 102 for memory).
#pragma once

#include "imagecore/image/image_buffer.h"

// A new image holding a copy of the source's view pixels; an empty source gives an empty image.
void CopyImageDeep(const CImageBuffer& source, CImageBuffer& destination);

// Copies the source's view pixels into the destination's view of the same size and format.
void CopyImagePixels(const CImageBuffer& source, CImageBuffer& destination);

// destination := a copy of `base` with `over` mixed in by the mask byte m of each pixel:
// t = (255 - m) × base + m × over + 128, value (t + (t >> 8)) >> 8. Alpha is mixed twice (the
// mixed alpha again with over's alpha), so alpha that is equal in both stays as it is.
void MergeUnderMaskWeighted(const CImageBuffer& base, const CImageBuffer& over, const CImageBuffer& mask,
                            CImageBuffer& destination);

// The address of row y of the view; raises CJException when there is none.
uint8_t* ImageRow(const CImageBuffer& image, int32_t y);
