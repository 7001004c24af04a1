// Drawing an image into a Windows device context, and capturing a device bitmap into an image.
// Windows builds only. Drawing goes band by band through StretchDIBits, so no band is copied.
#pragma once

#include <windows.h>

#include "imagecore/error/error_result.h"
#include "imagecore/geometry/rect.h"

class CImageBuffer;

// Source rectangles are relative to the view's top-left pixel. 110 for an empty image or a stored
// format other than Index1, Index4, Index8, Grey, BGR and BGRA; 101 for an empty rectangle.
CErrorResult StretchDraw(CImageBuffer& image, HDC dc, const IntRect& destination, const IntRect& source, DWORD rop);
// Sizes of 0 mean the view's width or height.
CErrorResult Draw(CImageBuffer& image, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight);

// 101 for a null bitmap, 102 without a block, 801 when the system gives no bits. Bitmaps of more
// than 8 bits per pixel other than 24 are asked for 32-bit data; only 8 bits or less carry a
// colour table.
CErrorResult CreateFromHBITMAP(CImageBuffer& image, HBITMAP bitmap, HPALETTE palette = nullptr);
