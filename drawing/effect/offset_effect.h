// The image offset effect: shifts the pixels inside a rectangle by a whole number of pixels, so
// that the pixel at p + (dx, dy) lands on p. Pixels the shift uncovers keep their values. The
// raster context scrolls its canvas with it; any client can run it as an image operation.
#pragma once

#include <cstdint>

#include "imagecore/error/error_result.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/imageop/image_op.h"

class COffsetEffect final : public CImageOp {
public:
    COffsetEffect(int32_t dx, int32_t dy) : CImageOp(keImageOpOffset, 80.0), dx_(dx), dy_(dy) {}
    // The target grown by one pixel beyond the offset on the offset's side.
    bool GetSourceRect(CDoubleRect& out, const CDoubleRect& area, const double* scaleXY) const override;
    bool IsAvailable() const override { return true; }
    // The offset is scaled by the request's scale and rounded to nearest.
    int32_t Run(const ImageOpRequest& request) override;

private:
    int32_t dx_;
    int32_t dy_;
};

// rect null or empty: the whole image. Always succeeds.
CErrorResult ShiftImageRows(CImageBuffer& image, int32_t dx, int32_t dy, const IntRect* rect);
