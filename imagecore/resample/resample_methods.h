// The five resampling methods: each scales a rectangle of doubles S of a source image into an
// integer rectangle D of a destination image, row by row, in fixed-point integer arithmetic. The
// interpolating methods (bilinear, bicubic, area averaging) read and write through a working
// format: the source format with alpha premultiplied, or keFormatBGR for an indexed source.
// Results: 0; 100 when the progress tracker asks to stop (rows already written stay); 101 for
// rectangles outside their images, formats a method cannot handle or a refused row; 102 when a
// buffer or a row cache cannot be had. The two weight tables are built once, safely from any
// thread; everything else is per call.
#pragma once

#include <cstdint>
#include <memory>

#include "imagecore/format/pixel_format.h"
#include "imagecore/geometry/rect.h"

class CImageBuffer;
class CProgress;

inline constexpr int32_t kResamplePhases = 32;
inline constexpr int32_t kBicubicOne = 16384;  // the sum of a bicubic weight set

struct BilinearQuad {
    uint16_t w00, w01, w10, w11;  // top-left, top-right, bottom-left, bottom-right; sum 256
};

// Index y phase * 32 + x phase.
const BilinearQuad* GetBilinearWeights();
// 32 x 32 sets of 4 x 4 weights: set (y phase p, x phase q) at [(p * 32 + q) * 16], row by row.
const int16_t* GetBicubicWeights();

// The working format of the interpolating methods for a source format.
EFormat ResampleWorkingFormat(EFormat source);

// Nearest and area averaging clip S to the source first (an empty clip is 101); so does the
// sampled average, which also needs equal formats and both scale factors at least 2. Bilinear and
// bicubic refuse an S whose covering rectangle leaves the source. D must lie in the destination.
int32_t ResampleNearest(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                        CProgress* progress);
int32_t ResampleBilinear(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                         CProgress* progress);
int32_t ResampleBicubic(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                        CProgress* progress);
int32_t ResampleAreaAverage(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                            CProgress* progress);
int32_t ResampleSampledAverage(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                               CProgress* progress, int32_t sampleCount);

// Box weights for `count` destination cells over start..end: entry i at [i * stride] holds
// {first index relative to origin, tap count, weights...}, every entry summing to total. Null for
// count 0 or when memory runs out.
std::unique_ptr<int32_t[]> BuildBoxWeights(int32_t& stride, int32_t count, double start, double end, double origin, int32_t total);
