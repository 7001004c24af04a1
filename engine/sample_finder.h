// The automatic noise sample: the quietest spot of an image, found with one pass of the noise-
// estimate kernel, and the pattern rectangle of a given size centred on it and kept inside.
#pragma once

#include "engine/image.h"

struct rg_point {
    int32_t x, y;
};

// A rectangle of at most w × h pixels inside the image, centred where the least local noise is.
// On an image with transparency (an alpha sample below 255) it lies on fully opaque pixels
// wherever such a place exists; an opaque image gets the same rectangle as without alpha.
rg_rect GetDefaultPatternRect(const rg_image& image, int w, int h);

// The point of least local noise at least n/2 pixels inside every edge, the first in row-major
// order among equals; (n/2, n/2) when the image has no such point or when another search runs.
// On an image with transparency only points whose pattern of patch_width × patch_height pixels
// (centred on the point, kept inside the image) is fully opaque count; when no such point
// exists, every point does; when the search has no point to try (a pattern as wide or as high as
// the image), the centre of the first opaque pattern in row-major order. The two-argument form
// takes an n × n pattern.
rg_point FindNoiseSamplePoint(const rg_image& image, int n);
rg_point FindNoiseSamplePoint(const rg_image& image, int n, int patch_width, int patch_height);

// Row callback of the search: keeps the first minimum in row-major order. Returns 0 to stop.
int TrackNoiseMinimum(const rg_image& rows, int y);
