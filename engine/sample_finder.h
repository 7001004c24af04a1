// The automatic noise sample: the quietest spot of an image, found with one pass of the noise-
// estimate kernel, and the pattern rectangle of a given size centred on it and kept inside.
#pragma once

#include "engine/image.h"

struct rg_point {
    int32_t x, y;
};

// A rectangle of at most w × h pixels inside the image, centred where the least local noise is.
rg_rect GetDefaultPatternRect(const rg_image& image, int w, int h);

// The point of least local noise at least n/2 pixels inside every edge, the first in row-major
// order among equals; (n/2, n/2) when the image has no such point or when another search runs.
rg_point FindNoiseSamplePoint(const rg_image& image, int n);

// Row callback of the search: keeps the first minimum in row-major order. Returns 0 to stop.
int TrackNoiseMinimum(const rg_image& rows, int y);
