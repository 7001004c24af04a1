// Making images from something else: from pixels in memory, from a packed device-independent
// bitmap (a BITMAPINFOHEADER, its RGBQUAD palette, then rows padded to 4 bytes, bottom-up unless
// the height is negative), as a BGRA/BGR/Grey/GreyA image that is refilled when it already has the
// right size, like a model image, as a deep copy of a view or of a rectangle; and filling a view
// with one colour. New storage always comes from CImageBuffer::Create, which frees the old first;
// a creation that fails before that leaves the image as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "imagecore/colour/colour_ref.h"
#include "imagecore/error/error_result.h"
#include "imagecore/image/image_buffer.h"

// The 40-byte header of a device-independent bitmap, laid out as Windows lays it out.
struct DibHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(DibHeader) == 40);

// Create, then a fill with the colour when one is given.
CErrorResult CreateImage(CImageBuffer& image, int32_t width, int32_t height, EFormat format, const CColorRef* colour,
                         const uint32_t* palette = nullptr, int32_t paletteCount = -1);

// 101 for a format of 0 or -1, a size below 1, no bits or a zero stride.
CErrorResult CreateFromMemory(CImageBuffer& image, const ImageBitsDesc& desc);
// format keFormatNone: from the bit count (8 bits with the grey ramp: keFormatGrey; 16 bits: a
// grey or index byte with alpha). 101 for other bit counts, or a format whose bits per pixel are
// not the bitmap's. The palette has biClrUsed entries (all the format holds when that is 0).
CErrorResult CreateFromPackedDIB(CImageBuffer& image, const void* dib, EFormat format = keFormatNone);
// The block is released at the end. 101 for a null block, 102 when it cannot be mapped.
CErrorResult CreateFromPageBlock(CImageBuffer& image, CPageBlockPtr block, EFormat format = keFormatNone);

// Make or refill; without a colour a refill uses the format's default (BGRA and GreyA transparent
// black, BGR and Grey black) and new storage stays zero-filled.
CErrorResult CreateBGRA(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour = nullptr);
CErrorResult CreateBGR(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour = nullptr);
CErrorResult CreateGrey(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour = nullptr);
CErrorResult CreateGreyA(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour = nullptr);

// The model's stored format and palette, its access-format or channel-view setting with `mode`,
// and its view's position. Failures are thrown as CJException.
CErrorResult CreateCompatible(CImageBuffer& image, int32_t width, int32_t height, const CImageBuffer& model,
                              int32_t mode, const CColorRef* colour = nullptr);
// Stores the rows as the source's view delivers them; the view rectangle keeps the source's place.
CErrorResult CreateCopy(CImageBuffer& image, CImageBuffer& source);

// Runs body(first, last) over slices of rows that cover [0, count) once each, perhaps several at
// once on threads of its own (a row costs rowBytes), and returns when all have ended, passing on
// what a slice threw. A copy's slices read row addresses and write their own rows alone, so any
// number of them may run at once.
class IRowSlicer {
public:
    virtual void ForSlices(int32_t count, std::size_t rowBytes,
                           const std::function<void(int32_t first, int32_t last)>& body) = 0;

protected:
    ~IRowSlicer() = default;
};

// CreateCopy with the rows in the slicer's slices, for a view that stores, in whole bytes and
// without a palette, what it delivers: then the new storage is not zero-filled first, since every
// byte of its view is written. Any other view is copied by CreateCopy.
CErrorResult CreateCopy(CImageBuffer& image, CImageBuffer& source, IRowSlicer& slicer);

// Rectangles relative to each view's top-left pixel; 101 when their sizes or the access formats
// differ or a rectangle leaves its view.
CErrorResult CopyRect(CImageBuffer& image, CImageBuffer& source, const IntRect& sourceRect, const IntRect& destinationRect);
// Through the view's converters. A colour that has no value in the access format fills zeros.
void Fill(CImageBuffer& image, const CColorRef& colour);
