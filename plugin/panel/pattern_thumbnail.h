// The pattern-location popup's thumbnail: the whole source resampled bilinearly into a BGRA image
// of the thumbnail's size. The source is read through a BGRA access view, so that the resampling
// needs no conversion of its own, and the source's own access view is put back afterwards: the
// source is the dialog's share of the working image, which others read in its own format.
#pragma once

#include "imagecore/image/image_buffer.h"
#include "plugin/panel/pattern_geometry.h"

// Creates `thumbnail` (BGRA, `size`) from the whole of `source`. False when it cannot be made.
bool MakePatternThumbnail(CImageBuffer& source, ThumbnailSize size, CImageBuffer& thumbnail);
