#include "imagecore/imageop/resample_op.h"

#include "imagecore/image/image_buffer.h"
#include "imagecore/resample/resample_methods.h"

CResampleOp::CResampleOp(EResampleMethod method, const IntRect* destinationRect, const CDoubleRect* sourceRect,
                         int32_t sampleCount)
    : CImageOp(keImageOpResample),
      destinationRect_(destinationRect ? *destinationRect : IntRect{}),
      sourceRect_(sourceRect ? *sourceRect : CDoubleRect{}),
      method_(method),
      sampleCount_(sampleCount) {}

EResampleMethod CResampleOp::ChooseMethod(const IntRect& d, const CDoubleRect& s, EFormat destination,
                                          EFormat source) const {
    if (CPixelFormat(destination).IsIndexed() || CPixelFormat(source).IsIndexed()) return keResampleNearest;
    const bool shrinking = d.Width() < s.right - s.left || d.Height() < s.bottom - s.top;
    switch (method_) {
        case keResampleAutoNearest: return shrinking ? keResampleAreaAverage : keResampleNearest;
        case keResampleAutoBilinear: return shrinking ? keResampleAreaAverage : keResampleBilinear;
        case keResampleAutoBicubic: return shrinking ? keResampleAreaAverage : keResampleBicubic;
        default: return method_;
    }
}

int32_t CResampleOp::Run(const ImageOpRequest& request) {
    if (!request.destination || !request.source) return keErrBadArgument;
    CImageBuffer& destination = *request.destination;
    CImageBuffer& source = *request.source;
    CDoubleRect s = sourceRect_;
    if (s.CountExtents() != 2) s.Set(0, 0, source.GetWidth(), source.GetHeight());
    const IntRect d =
        destinationRect_.IsEmpty() ? IntRect{0, 0, destination.GetWidth(), destination.GetHeight()} : destinationRect_;
    const EResampleMethod method = ChooseMethod(d, s, destination.GetAccessFormat(), source.GetAccessFormat());
    switch (method) {
        case keResampleNearest: return ResampleNearest(destination, source, d, s, progress_);
        case keResampleBilinear: return ResampleBilinear(destination, source, d, s, progress_);
        case keResampleBicubic: return ResampleBicubic(destination, source, d, s, progress_);
        case keResampleAreaAverage: {
            const double sx = (s.right - s.left) / d.Width(), sy = (s.bottom - s.top) / d.Height();
            if (sampleCount_ > 0 && sx >= 2 && sy >= 2)
                return ResampleSampledAverage(destination, source, d, s, progress_, sampleCount_);
            return ResampleAreaAverage(destination, source, d, s, progress_);
        }
        default: return 0;
    }
}
