// The resampling image operation: scales a rectangle of the request's source into a rectangle of
// its destination by one of the resampling methods, choosing area averaging for reductions when
// asked to choose, and nearest neighbour whenever an image is indexed.
#pragma once

#include <cstdint>

#include "imagecore/format/pixel_format.h"
#include "imagecore/imageop/image_op.h"

enum EResampleMethod : int32_t {
    keResampleNearest = 0,
    keResampleBilinear = 1,
    keResampleBicubic = 2,
    keResampleAreaAverage = 3,
    keResampleAutoNearest = 90,   // area averaging when shrinking, else nearest
    keResampleAutoBilinear = 91,  // area averaging when shrinking, else bilinear
    keResampleAutoBicubic = 92,   // area averaging when shrinking, else bicubic
};

class CResampleOp final : public CImageOp {
public:
    // Null rectangles are stored as all zeros: an empty destination rectangle means the whole
    // destination, a source rectangle of no width or height the whole source. A sample count
    // above 0 lets area averaging sample reductions of 2 or more on both axes.
    CResampleOp(EResampleMethod method, const IntRect* destinationRect, const CDoubleRect* sourceRect,
                int32_t sampleCount = 0);

    bool IsAvailable() const override { return true; }
    // 101 without a source or destination; else the method's result.
    int32_t Run(const ImageOpRequest& request) override;

    // The method Run uses for these rectangles and formats.
    EResampleMethod ChooseMethod(const IntRect& d, const CDoubleRect& s, EFormat destination, EFormat source) const;

private:
    IntRect destinationRect_;
    CDoubleRect sourceRect_;
    EResampleMethod method_;
    int32_t sampleCount_;
};
