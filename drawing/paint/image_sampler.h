// The image sampler: rows of an image seen through an inverse transform (canvas pixel to image
// pixel), sampled at 24.8 fixed-point positions by a nearest, a bilinear or the image core's bicubic
// resampler, with an edge mode for what lies outside the image. Whole-pixel translations copy rows
// without resampling. The mirror edge mode reflects about the image's border and repeats the edge
// pixel, as the image core's tiled copy does: position -1 reads pixel 0.
// A projective transform whose w is not positive somewhere on a row has no image there: the row
// is refused. A sampler belongs to one thread; the image must outlive it unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imagecore/format/pixel_format.h"
#include "imagecore/geometry/matrix3.h"
#include "imagecore/numeric/numeric_helpers.h"
#include "imagecore/rowops/row_op.h"
#include "imagecore/warp/bicubic_warp.h"
#include "imagecore/warp/image_pixel_source.h"

enum EResamplerKind : int32_t { keResamplerNearest = 0, keResamplerBilinear = 1, keResamplerBicubic = 2 };

// The four sampler option words.
enum ESamplerOption : int32_t { keOptionResampler = 0, keOptionEdgeMode = 1, keOptionEdgeColour = 2, keOptionInvert = 3 };

inline SamplingOptions MakeSamplerOptions(int32_t resampler, int32_t edgeMode, uint32_t edgeColour, bool invert) {
    return {{resampler, edgeMode, static_cast<int32_t>(edgeColour), invert ? 1 : 0}};
}

// Null transform or kind 0: true. Kind kCTransformUnknown (0xFFFF) is computed first; a kind with
// anything beyond translation is false; else true when both translations are whole within 1e-8.
bool IsIntegerTranslation(const CMatrix3* transform, uint32_t kind);

// One 24.8 point per pixel of row y from column x on, mapping each pixel's centre; a position p
// lies in image pixel floor(p / 256). False for a projective transform whose w is not positive at
// some pixel; points that would not fit the 24.8 range are held at its ends.
bool ComputeSampleCoords(FixedPoint* points, int32_t count, int32_t x, int32_t y, const CMatrix3* transform);

// Brings points into the image by the edge mode (tile, extend, mirror); colour mode changes
// nothing. A row whose first and last points lie inside is taken to lie inside throughout.
void ApplyEdgeMode(FixedPoint* points, int32_t count, int32_t edgeMode, int32_t width, int32_t height);

// Nearest: the pixel at floor(position / 256). Bilinear and bicubic weigh the pixel centres around
// the position. Bilinear: per format (Grey .. BGRxA and the 16-bit
// forms); formats with straight alpha interpolate premultiplied. Null for any other kind.
std::unique_ptr<IResampler> CreateResampler(int32_t kind, EFormat format, int32_t edgeMode, uint32_t edgeColour);

class CImageSampler {
public:
    CImageSampler() = default;
    CImageSampler(const CImageSampler&) = delete;
    CImageSampler& operator=(const CImageSampler&) = delete;
    ~CImageSampler() { Reset(); }

    // options null: {bilinear, tile, 0, 0}. 101 for an image without pixels or an edge mode out of
    // range, 102 when memory runs out.
    int32_t Init(const CImageBuffer& image, const SamplingOptions* options);
    // Fills request.width pixels of request.format (keFormatNone: the image's own; a null row: not
    // allowed) seen at canvas pixels (x .. x + width - 1, y) through the inverse transform. 0, or
    // 101 for a refused transform, a format the image cannot be converted to or no resampler, 102
    // when a buffer cannot be had; nothing is written then.
    int32_t FetchRow(const RowOpSide<uint8_t*>& request, const CMatrix3* inverse, uint32_t kind);
    void Reset();

    EFormat ImageFormat() const { return format_; }

private:
    int32_t Produce(uint8_t* row, int32_t width, int32_t x, int32_t y, const CMatrix3* inverse, uint32_t kind);

    std::unique_ptr<CImagePixelSource> source_;
    std::unique_ptr<IResampler> resampler_;
    EFormat format_ = keFormatNone;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t edgeMode_ = keEdgeTile;
    uint8_t edgePixel_[16] = {};
    bool invert_ = false;
    int32_t bytesPerPixel_ = 0;
    std::vector<FixedPoint> points_;
    CGrowBuffer temporary_;
    CRowProcessor converter_;
    EFormat converterFormat_ = keFormatNone;
    CRowCopy copy_;
    int32_t paletteCount_ = 0;
    const uint32_t* palette_ = nullptr;
};
