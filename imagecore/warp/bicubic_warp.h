// The resampler interface that every warp implements, and the image core's bicubic one: it samples
// a pixel source at one 24.8 position per output pixel with the cubic convolution kernel
// (a = -1), all in integer arithmetic with 8-bit weights from one shared table. Neighbourhoods
// that lie inside one tile are read in place; those on image or tile edges go through a 4 x 4
// scratch block filled by CopyFromTiledSource under the resampler's edge mode. In edge mode
// keEdgeColor a position whose neighbourhood misses the image takes the fill colour whole.
// A resampler is used by one thread at a time and keeps nothing between calls; the weight table
// is built once, safely from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "imagecore/warp/pixel_source.h"
#include "imagecore/warp/tiled_copy.h"

class IResampler {
public:
    virtual ~IResampler() = default;
    // Writes block.width x block.height pixels, row by row, each sampled at the next position of
    // `coordinates`. Returns 0 or an error code; a refused call writes nothing.
    virtual int32_t Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates,
                             IPixelSource& source) = 0;
};

// The taps a bicubic neighbourhood reads around the whole pixel at or before a position.
inline constexpr IntRect kBicubicFootprint{-1, -1, 3, 3};

using WarpWeights = std::array<int32_t, 4>;
// Phase k (the low 8 bits of a position) gives trunc(Wc(k / 256) * 256) for the taps at distances
// 1 + t, t, 1 - t and 2 - t; every entry sums to 256.
const std::array<WarpWeights, 256>& GetWarpWeights();

using WarpRowFunction = void (*)(const ImageBitsDesc& block, const FixedPoint* coordinates, IPixelSource& source,
                                 EEdgeMode mode, uint32_t fillColour);

class CBicubicResampler final : public IResampler {
public:
    // fillColour is packed: red in bits 0-7, alpha in bits 24-31 (CColorRef::GetPackedRGBA).
    CBicubicResampler(EFormat format, EEdgeMode mode, uint32_t fillColour);

    // Formats keFormatGrey .. keFormatBGRxA_u16 only: any other writes nothing and returns 0.
    // 101, writing nothing, when the block or the source is not in the resampler's format, the
    // block has a negative size or no pixels, fewer positions than pixels are given, or the edge
    // mode is not an EEdgeMode.
    int32_t Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates, IPixelSource& source) override;

    EFormat GetFormat() const { return format_; }
    EEdgeMode GetEdgeMode() const { return edgeMode_; }
    uint32_t GetFillColour() const { return fillColour_; }

private:
    EFormat format_;
    EEdgeMode edgeMode_;
    uint32_t fillColour_;
    WarpRowFunction rowFunction_;
};

// Null when memory runs out.
std::unique_ptr<CBicubicResampler> CreateBicubicResampler(EFormat format, EEdgeMode mode, uint32_t fillColour);
