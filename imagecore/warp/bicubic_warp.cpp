#include "imagecore/warp/bicubic_warp.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int32_t kTaps = 4;

std::array<WarpWeights, 256> BuildWarpWeights() {
    std::array<WarpWeights, 256> table{};
    for (int k = 0; k < 256; ++k) {
        const double t = k / 256.0;
        const double weights[kTaps] = {-t + 2 * t * t - t * t * t, 1 - 2 * t * t + t * t * t, t + t * t - t * t * t,
                                       -t * t + t * t * t};
        for (int c = 0; c < kTaps; ++c) table[k][c] = static_cast<int32_t>(weights[c] * 256);  // truncates toward 0
    }
    return table;
}

template <class SampleType, int Channels, bool StraightAlpha>
struct WarpFormat {
    using Sample = SampleType;
    static constexpr int kChannels = Channels;
    static constexpr int32_t kBytes = Channels * int32_t{sizeof(Sample)};
    static constexpr int32_t kMax = std::numeric_limits<Sample>::max();
    // Colours stored apart from alpha, interpolated premultiplied unless alpha comes out full.
    static constexpr bool kStraightAlpha = StraightAlpha;
};

// The 4 x 4 pixels around one position, top-left first.
template <class Format>
struct Neighbourhood {
    const uint8_t* topLeft;
    std::ptrdiff_t stride;
    int32_t At(int row, int col, int channel) const {
        typename Format::Sample value;
        std::memcpy(&value, topLeft + row * stride + (col * Format::kChannels + channel) * int32_t{sizeof value}, sizeof value);
        return value;
    }
};

// The row-then-column weighted sum of one channel, still scaled by 256.
template <class Format>
int32_t Weighted(const Neighbourhood<Format>& taps, int channel, const WarpWeights& wx, const WarpWeights& wy) {
    int32_t sum = 0;
    for (int row = 0; row < kTaps; ++row) {
        int32_t across = 0;
        for (int col = 0; col < kTaps; ++col) across += wx[col] * taps.At(row, col, channel);
        sum += wy[row] * (across >> 8);
    }
    return sum;
}

// Bicubic overshoot is clamped to the channel's range.
template <class Format>
int32_t Clamped(int64_t weighted) {
    if (weighted < 0) return 0;
    return weighted < (int64_t{Format::kMax} + 1) << 8 ? static_cast<int32_t>(weighted >> 8) : Format::kMax;
}

// One colour channel interpolated premultiplied by the neighbourhood's alpha and divided by the
// interpolated alpha, which lies between 1 and the channel's range or above it.
template <class Format>
int32_t PremultipliedColour(const Neighbourhood<Format>& taps, int channel, int alphaChannel, int32_t alpha,
                            const WarpWeights& wx, const WarpWeights& wy) {
    int64_t sum = 0;
    for (int row = 0; row < kTaps; ++row) {
        int64_t across = 0;
        for (int col = 0; col < kTaps; ++col) {
            const int64_t colour = taps.At(row, col, channel);
            const int64_t weight = taps.At(row, col, alphaChannel);
            if constexpr (Format::kMax == 255) {
                across += wx[col] * colour * weight;
            } else {
                across += (wx[col] * (colour * weight / Format::kMax)) >> 8;
            }
        }
        if constexpr (Format::kMax == 255) across = ((across >> 8) + 127) / 255;
        sum += wy[row] * across;
    }
    if (sum < 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(Format::kMax, (sum >> 8) * Format::kMax / alpha));
}

template <class Format>
void SamplePixel(uint8_t* out, const Neighbourhood<Format>& taps, const WarpWeights& wx, const WarpWeights& wy) {
    typename Format::Sample result[Format::kChannels] = {};
    constexpr int kAlpha = Format::kChannels - 1;
    constexpr int kColours = Format::kStraightAlpha ? Format::kChannels - 1 : Format::kChannels;
    bool independent = true;
    if constexpr (Format::kStraightAlpha) {
        const int32_t weighted = Weighted(taps, kAlpha, wx, wy);
        const int32_t alpha = weighted >> 8;
        result[kAlpha] = static_cast<typename Format::Sample>(Clamped<Format>(weighted));
        if (result[kAlpha] == 0) {
            independent = false;  // transparent: the colours stay 0
        } else if (alpha != Format::kMax) {
            independent = false;
            for (int c = 0; c < kColours; ++c)
                result[c] = static_cast<typename Format::Sample>(PremultipliedColour(taps, c, kAlpha, alpha, wx, wy));
        }
    }
    if (independent)
        for (int c = 0; c < kColours; ++c)
            result[c] = static_cast<typename Format::Sample>(Clamped<Format>(Weighted(taps, c, wx, wy)));
    std::memcpy(out, result, Format::kBytes);
}

// Holds the one tile that contains the neighbourhood whose top-left tap is (left, top); false when
// the neighbourhood leaves the image or spans tiles.
bool HoldNeighbourhoodTile(CTileLock& tile, IPixelSource& source, int32_t left, int32_t top, int32_t width,
                           int32_t height) {
    if (left < 0 || top < 0 || left > width - kTaps || top > height - kTaps) return false;
    const IntRect taps{left, top, left + kTaps, top + kTaps};
    const auto holds = [&] {
        const IntRect& held = tile.Rect();
        return held.left <= taps.left && held.top <= taps.top && held.right >= taps.right && held.bottom >= taps.bottom;
    };
    if (holds()) return true;
    IntRect tiles;
    if (!source.TilesInRect(taps, &tiles) || tiles.Width() != 1 || tiles.Height() != 1) return false;
    tile.Hold({tiles.left, tiles.top});
    return holds();
}

template <class Format>
void WarpRows(const ImageBitsDesc& block, const FixedPoint* coordinates, IPixelSource& source, EEdgeMode mode,
              uint32_t fillColour) {
    constexpr int32_t kBytes = Format::kBytes;
    const std::array<WarpWeights, 256>& weights = GetWarpWeights();
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    alignas(8) uint8_t scratchPixels[kTaps * kTaps * kBytes];
    const ImageBitsDesc scratch{block.format, kTaps, kTaps, scratchPixels, kTaps * kBytes, 0, nullptr};
    alignas(8) uint8_t fill[kMaxChannels * 2] = {};
    CPixelFormat(block.format).WritePixel(fill, fillColour);

    CSampleCursor cursor;
    cursor.Init(coordinates, int64_t{block.width} * block.height, width, height, kBicubicFootprint);
    CTileLock tile(source);
    for (int32_t y = 0; y < block.height; ++y) {
        uint8_t* out = block.bits + std::ptrdiff_t{y} * block.stride;
        for (int32_t x = 0; x < block.width; ++x, out += kBytes) {
            bool valid = false;
            const FixedPoint position = cursor.Next(valid);
            if (!valid && mode == keEdgeColor) {
                std::memcpy(out, fill, kBytes);
                continue;
            }
            const int32_t left = (position.x >> kFixedShift) - 1;
            const int32_t top = (position.y >> kFixedShift) - 1;
            const WarpWeights& wx = weights[position.x & (kFixedOne - 1)];
            const WarpWeights& wy = weights[position.y & (kFixedOne - 1)];
            if (HoldNeighbourhoodTile(tile, source, left, top, width, height)) {
                if (tile.HasPixels())
                    SamplePixel<Format>(out, {tile.PixelAt(left, top, kBytes), tile.Stride()}, wx, wy);
                else
                    std::memcpy(out, fill, kBytes);
                continue;
            }
            CopyFromTiledSource(scratch, {0, 0, kTaps, kTaps}, source, left, top, mode, fill);
            SamplePixel<Format>(out, {scratchPixels, kTaps * kBytes}, wx, wy);
        }
    }
}

WarpRowFunction RowFunctionFor(EFormat format) {
    switch (format) {
    case keFormatGrey: return &WarpRows<WarpFormat<uint8_t, 1, false>>;
    case keFormatGreyA: return &WarpRows<WarpFormat<uint8_t, 2, true>>;
    case keFormatBGR: return &WarpRows<WarpFormat<uint8_t, 3, false>>;
    case keFormatBGRA: return &WarpRows<WarpFormat<uint8_t, 4, true>>;
    case keFormatBGRxA: return &WarpRows<WarpFormat<uint8_t, 4, false>>;
    case keFormatGrey_u16: return &WarpRows<WarpFormat<uint16_t, 1, false>>;
    case keFormatGreyA_u16: return &WarpRows<WarpFormat<uint16_t, 2, true>>;
    case keFormatBGR_u16: return &WarpRows<WarpFormat<uint16_t, 3, false>>;
    case keFormatBGRA_u16: return &WarpRows<WarpFormat<uint16_t, 4, true>>;
    case keFormatBGRxA_u16: return &WarpRows<WarpFormat<uint16_t, 4, false>>;
    default: return nullptr;
    }
}

}  // namespace

const std::array<WarpWeights, 256>& GetWarpWeights() {
    static const std::array<WarpWeights, 256> table = BuildWarpWeights();
    return table;
}

CBicubicResampler::CBicubicResampler(EFormat format, EEdgeMode mode, uint32_t fillColour)
    : format_(format), edgeMode_(mode), fillColour_(fillColour), rowFunction_(RowFunctionFor(format)) {}

int32_t CBicubicResampler::Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates,
                                    IPixelSource& source) {
    if (!rowFunction_) return keErrNone;
    if (!IsEdgeMode(edgeMode_) || block.format != format_ || source.GetFormat() != format_ || block.width < 0 ||
        block.height < 0)
        return keErrBadArgument;
    const int64_t count = int64_t{block.width} * block.height;
    if (count == 0) return keErrNone;
    if (!block.bits || coordinates.size() < static_cast<uint64_t>(count)) return keErrBadArgument;
    rowFunction_(block, coordinates.data(), source, edgeMode_, fillColour_);
    return keErrNone;
}

std::unique_ptr<CBicubicResampler> CreateBicubicResampler(EFormat format, EEdgeMode mode, uint32_t fillColour) {
    return std::unique_ptr<CBicubicResampler>(new (std::nothrow) CBicubicResampler(format, mode, fillColour));
}
