// Whole-image copies: CopyPixels between views of equal size and access format (straight between
// band blocks when both sides store what they deliver, else row by row through the views'
// converters), MergeUnderMask (a copy of A with B merged in under a grey mask) and
// CopyWithMaskAlpha (an image whose alpha is a mask). Also the byte-run helpers of the tiled and
// mirrored edges. Nothing here locks; the images belong to the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagecore/error/error_result.h"
#include "imagecore/format/pixel_format.h"

class CImageBuffer;
class CProgress;

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// 101 when the views differ in size or access format or the destination view is empty. Failures
// of the row and band operations inside are thrown as CJException.
CErrorResult CopyPixels(CImageBuffer& destination, CImageBuffer& source);

enum EMergeKind : int32_t {
    keMergeWeighted = 0,  // B's weight is the mask byte
    keMergeHard = 1,      // B's whole pixel where the mask byte is 128 or more
};

// The destination becomes a copy of A (made when it is not allocated); then B is merged in over
// the mask's view, placed at `at` in A's and B's views. 101, with nothing changed, when an image is
// missing, the mask is not keFormatGrey, A and B differ in access format or the mask's rectangle
// does not lie inside A and B. Formats without a merge kernel leave the plain copy of A.
CErrorResult MergeUnderMask(CImageBuffer& a, CImageBuffer& b, CImageBuffer& destination, CImageBuffer& mask,
                            int32_t kind, const PixelPoint* at = nullptr);

// The weighted mix of d and b under an 8-bit weight m, divided by 255 and rounded.
constexpr uint32_t MixUnderMask8(uint32_t d, uint32_t b, uint32_t m) {
    const uint32_t t = (255 - m) * d + m * b + 128;
    return (t + (t >> 8)) >> 8;
}
// The shift form runs one short above 65,535, so 16-bit samples divide.
constexpr uint32_t MixUnderMask16(uint32_t d, uint32_t b, uint32_t m) { return ((255 - m) * d + m * b + 127) / 255; }

// Makes `destination` of format `target` (keFormatIndex8A, keFormatGreyA, keFormatBGRA or their
// 16-bit forms) with the source's colour and the mask as alpha (times the source's alpha through
// `alphaTable`, a MulDiv255 table, with `multiply`). 101 for a missing source, a target not
// handled, a mask of under 8 bits per pixel, or for 16-bit targets an 8-bit source or a mask that
// is not 8 bits per channel; 100 when the progress tracker asks to stop (the destination is freed).
CErrorResult CopyWithMaskAlpha(CProgress* progress, CImageBuffer& source, CImageBuffer& destination, EFormat target,
                               CImageBuffer* mask, const uint8_t* alphaTable, bool multiply,
                               const PixelPoint* maskOffset = nullptr);

// Fills length x count bytes with copies of the first length source bytes, doubling as it goes.
void ReplicateBytes(uint8_t* destination, const uint8_t* source, std::ptrdiff_t length, std::ptrdiff_t count);
void SwapBytes(uint8_t* first, uint8_t* second, std::size_t length);
void ReverseItems(uint8_t* start, std::size_t itemSize, std::ptrdiff_t count);
// Item k of the first run changes places with item count - 1 - k of the second.
void SwapItemsReversed(uint8_t* first, uint8_t* second, std::size_t itemSize, std::ptrdiff_t count);
