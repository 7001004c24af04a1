// The image steps shared by the host exchange and the commands, over the image core's copies and
// merge. Failures are raised as CJException (101 for images that do not fit, 102 for memory).
#pragma once

#include "imagecore/image/image_buffer.h"

// A deep copy of the source's view; an empty source gives an empty destination.
void CopyImageDeep(CImageBuffer& source, CImageBuffer& destination);

// result := source with result mixed in by the mask's weight (the weighted merge), in place, so
// that views of the result keep sharing its pixels.
void MergeResultUnderMask(CImageBuffer& source, CImageBuffer& result, CImageBuffer& mask);

// The address of row y of the view; raises CJException when there is none.
uint8_t* ImageRow(const CImageBuffer& image, int32_t y);
