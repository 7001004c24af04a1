// The pattern image as the pattern button shows it: drawn 1:1 with its top-left at a point of a
// device context, in any format the image core reads (alpha over a checkerboard). Apart from the
// pattern's geometry so that the view's point type and the pattern's do not meet in one unit.
#pragma once

#include <windows.h>

#include "imagecore/image/image_buffer.h"

// False when nothing could be drawn (an empty image or a failed render).
bool DrawPatternPicture(CImageBuffer& image, HDC dc, int x, int y);
