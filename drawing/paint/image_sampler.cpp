#include "drawing/paint/image_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "imagecore/colour/palette_match.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/warp/tiled_copy.h"

namespace {

// 24.8 values are kept inside this range so that a position plus a 2 x 2 footprint, and the edge
// arithmetic on it, stay within 32 bits.
constexpr double kFixedLimit = 1073741824.0;  // 2^30

int32_t ToFixed(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded > -kFixedLimit)) return static_cast<int32_t>(-kFixedLimit);  // also not a number
    if (rounded > kFixedLimit) return static_cast<int32_t>(kFixedLimit);
    return static_cast<int32_t>(rounded);
}

int64_t FloorMod(int64_t value, int64_t period) {
    const int64_t m = value % period;
    return m < 0 ? m + period : m;
}

int32_t Tile(int32_t c, int32_t max) { return static_cast<int32_t>(FloorMod(c, int64_t{max} + 1)); }

int32_t Clamp(int32_t c, int32_t max) { return std::clamp(c, 0, max); }

// Reflection about the border with the edge pixel repeated: the period is twice the extent, and a
// position p past an edge reads the position as far inside it.
int32_t Mirror(int32_t c, int32_t max) {
    const int64_t extent = int64_t{max} + 1;
    const int64_t m = FloorMod(c, 2 * extent);
    return static_cast<int32_t>(m < extent ? m : 2 * extent - 1 - m);
}

int BytesPerPixel(EFormat format) { return CPixelFormat(format).GetBitsPerPixel() / 8; }

// Sample positions count pixel i as the span [i, i + 1); the interpolating resamplers weigh
// neighbours around pixel centres, half a pixel further on.
constexpr int32_t kHalfPixel = kFixedOne / 2;

FixedPoint ToCentres(FixedPoint point) { return {point.x - kHalfPixel, point.y - kHalfPixel}; }

// The image core's bicubic resampler reads positions about pixel centres.
class CCentredResampler final : public IResampler {
public:
    explicit CCentredResampler(std::unique_ptr<IResampler> inner) : inner_(std::move(inner)) {}
    int32_t Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates, IPixelSource& source) override {
        try {
            centred_.resize(coordinates.size());
        } catch (const std::bad_alloc&) {
            return keErrOutOfMemory;
        }
        for (std::size_t i = 0; i < coordinates.size(); ++i) centred_[i] = ToCentres(coordinates[i]);
        return inner_->Resample(block, centred_, source);
    }

private:
    std::unique_ptr<IResampler> inner_;
    std::vector<FixedPoint> centred_;
};

ImageBitsDesc BlockOf(EFormat format, int32_t width, int32_t height, uint8_t* bits, int bytesPerPixel) {
    ImageBitsDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.bits = bits;
    desc.stride = width * bytesPerPixel;
    return desc;
}

// The edge pixel of edge mode 2 in the source's format: for a palette the nearest entry with the
// colour's alpha.
void WriteEdgePixel(uint8_t* out, EFormat format, uint32_t colour, const uint32_t* palette, int32_t count) {
    std::memset(out, 0, 16);
    const CPixelFormat pixel(format);
    if (pixel.IsIndexed()) {
        const int32_t index = NearestPaletteIndex(static_cast<int32_t>(colour & 255), static_cast<int32_t>((colour >> 8) & 255),
                                                  static_cast<int32_t>((colour >> 16) & 255), palette, count);
        colour = (colour & 0xFF000000u) | static_cast<uint32_t>(index < 0 ? 0 : index);
    }
    pixel.WritePixel(out, colour);
}

class CResamplerBase : public IResampler {
public:
    CResamplerBase(EFormat format, int32_t edgeMode, uint32_t edgeColour)
        : format_(format), edgeMode_(edgeMode), bytesPerPixel_(BytesPerPixel(format)) {}

protected:
    bool Refuse(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates, IPixelSource& source) const {
        return block.format != format_ || source.GetFormat() != format_ || !block.bits || block.width < 0 ||
               coordinates.size() < static_cast<std::size_t>(block.width) || bytesPerPixel_ <= 0 ||
               !IsEdgeMode(edgeMode_);
    }
    void EdgePixel(uint8_t* out, IPixelSource& source) const {
        uint8_t pixel[16];
        WriteEdgePixel(pixel, format_, edgeColour(), source.GetPalette(), source.GetPaletteCount());
        std::memcpy(out, pixel, static_cast<std::size_t>(bytesPerPixel_));
    }
    virtual uint32_t edgeColour() const = 0;

    EFormat format_;
    int32_t edgeMode_;
    int bytesPerPixel_;
};

class CNearestResampler final : public CResamplerBase {
public:
    CNearestResampler(EFormat format, int32_t edgeMode, uint32_t edgeColour)
        : CResamplerBase(format, edgeMode, edgeColour), colour_(edgeColour) {}

    int32_t Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates, IPixelSource& source) override {
        if (Refuse(block, coordinates, source)) return keErrBadArgument;
        uint8_t edge[16];
        EdgePixel(edge, source);
        const int32_t width = source.GetWidth();
        const int32_t height = source.GetHeight();
        CSampleCursor cursor;
        cursor.Init(coordinates.data(), block.width, width, height, IntRect{0, 0, 1, 1});
        CTileLock lock(source);
        uint8_t* out = block.bits;
        while (!cursor.AtEnd()) {
            bool valid = false;
            const FixedPoint point = cursor.Next(valid);
            if (!valid && edgeMode_ == keEdgeColor) {
                std::memcpy(out, edge, static_cast<std::size_t>(bytesPerPixel_));
            } else {
                const int32_t px = point.x >> kFixedShift;
                const int32_t py = point.y >> kFixedShift;
                if (!ReadInside(lock, source, px, py, out)) {
                    const ImageBitsDesc one = BlockOf(format_, 1, 1, out, bytesPerPixel_);
                    CopyFromTiledSource(one, IntRect{0, 0, 1, 1}, source, px, py, static_cast<EEdgeMode>(edgeMode_), edge);
                }
            }
            out += bytesPerPixel_;
        }
        return keErrNone;
    }

private:
    uint32_t edgeColour() const override { return colour_; }

    bool ReadInside(CTileLock& lock, IPixelSource& source, int32_t px, int32_t py, uint8_t* out) {
        if (px < 0 || py < 0 || px >= source.GetWidth() || py >= source.GetHeight()) return false;
        const IntRect& held = lock.Rect();
        if (!lock.HasPixels() || px < held.left || px >= held.right || py < held.top || py >= held.bottom) {
            TileCoord tile;
            if (!source.TileAtPoint(px, py, &tile)) return false;
            lock.Hold(tile);
            if (!lock.HasPixels()) return false;
        }
        std::memcpy(out, lock.PixelAt(px, py, bytesPerPixel_), static_cast<std::size_t>(bytesPerPixel_));
        return true;
    }

    uint32_t colour_;
};

// Channel layout of a bilinear format.
struct BilinearLayout {
    int channels = 0;
    int alpha = -1;        // index of a straight alpha channel, or -1
    bool wide = false;     // 16-bit channels
};

BilinearLayout LayoutOf(EFormat format) {
    switch (format) {
        case keFormatGrey: return {1, -1, false};
        case keFormatGreyA: return {2, 1, false};
        case keFormatBGR: return {3, -1, false};
        case keFormatBGRA: return {4, 3, false};
        case keFormatBGRxA: return {4, -1, false};
        case keFormatGrey_u16: return {1, -1, true};
        case keFormatGreyA_u16: return {2, 1, true};
        case keFormatBGR_u16: return {3, -1, true};
        case keFormatBGRA_u16: return {4, 3, true};
        case keFormatBGRxA_u16: return {4, -1, true};
        default: return {};
    }
}

// All arithmetic in 64 bits: 16-bit channels times 256 times 256, and premultiplied by a 16-bit
// alpha, overflow 32 bits.
int64_t Lerp2(int64_t p00, int64_t p10, int64_t p01, int64_t p11, int64_t fx, int64_t fy) {
    const int64_t top = (p10 - p00) * fx + p00 * 256;
    const int64_t bottom = (p11 - p01) * fx + p01 * 256;
    return ((bottom - top) * fy + top * 256) >> 16;
}

// The premultiplied form shifts the x step right by 8 and the y step likewise, so that a 16-bit
// value times a 16-bit alpha keeps its scale.
int64_t LerpPremultiplied(int64_t q00, int64_t q10, int64_t q01, int64_t q11, int64_t fx, int64_t fy) {
    const int64_t top = (((q10 - q00) * fx) >> 8) + q00;
    const int64_t bottom = (((q11 - q01) * fx) >> 8) + q01;
    return (((bottom - top) * fy) >> 8) + top;
}

template <class Sample>
void BilinearPixel(const BilinearLayout& layout, const uint8_t* p00, const uint8_t* p10, const uint8_t* p01,
                   const uint8_t* p11, int32_t fx, int32_t fy, uint8_t* out) {
    const auto get = [](const uint8_t* p, int k) {
        Sample s;
        std::memcpy(&s, p + k * sizeof(Sample), sizeof(Sample));
        return int64_t{s};
    };
    const auto put = [&](int k, int64_t v) {
        const Sample s = static_cast<Sample>(v);
        std::memcpy(out + k * sizeof(Sample), &s, sizeof(Sample));
    };
    const int64_t maximum = sizeof(Sample) == 1 ? 255 : 65535;
    if (layout.alpha < 0) {
        for (int k = 0; k < layout.channels; ++k)
            put(k, Lerp2(get(p00, k), get(p10, k), get(p01, k), get(p11, k), fx, fy));
        return;
    }
    const int a = layout.alpha;
    const int64_t a00 = get(p00, a), a10 = get(p10, a), a01 = get(p01, a), a11 = get(p11, a);
    const int64_t alpha = Lerp2(a00, a10, a01, a11, fx, fy);
    for (int k = 0; k < layout.channels; ++k) {
        if (k == a) continue;
        int64_t value = 0;
        if (alpha == maximum) {
            value = Lerp2(get(p00, k), get(p10, k), get(p01, k), get(p11, k), fx, fy);
        } else if (alpha > 0) {
            const int64_t q = LerpPremultiplied(get(p00, k) * a00, get(p10, k) * a10, get(p01, k) * a01,
                                                get(p11, k) * a11, fx, fy);
            value = std::min(q / alpha, maximum);
        }
        put(k, std::max<int64_t>(value, 0));
    }
    put(a, alpha);
}

class CFormatResampler final : public CResamplerBase {
public:
    CFormatResampler(EFormat format, int32_t edgeMode, uint32_t edgeColour)
        : CResamplerBase(format, edgeMode, edgeColour), colour_(edgeColour), layout_(LayoutOf(format)) {}

    int32_t Resample(const ImageBitsDesc& block, std::span<const FixedPoint> coordinates, IPixelSource& source) override {
        if (layout_.channels == 0) return keErrNone;  // a format without a bilinear function
        if (Refuse(block, coordinates, source)) return keErrBadArgument;
        uint8_t edge[16];
        EdgePixel(edge, source);
        CSampleCursor cursor;
        cursor.Init(coordinates.data(), block.width, source.GetWidth(), source.GetHeight(), IntRect{0, 0, 2, 2});
        CTileLock lock(source);
        uint8_t scratch[4 * 16];
        const ImageBitsDesc square = BlockOf(format_, 2, 2, scratch, bytesPerPixel_);
        uint8_t* out = block.bits;
        const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel_);
        for (int32_t i = 0; i < block.width; ++i) {
            const FixedPoint point = ToCentres(coordinates[static_cast<std::size_t>(i)]);
            const bool valid = cursor.IsValid(point);
            if (!valid && edgeMode_ == keEdgeColor) {
                std::memcpy(out, edge, bpp);
            } else {
                const int32_t px = point.x >> kFixedShift;
                const int32_t py = point.y >> kFixedShift;
                const uint8_t* p[4];
                if (Inside(lock, source, px, py)) {
                    p[0] = lock.PixelAt(px, py, bytesPerPixel_);
                    p[1] = p[0] + bpp;
                    p[2] = lock.PixelAt(px, py + 1, bytesPerPixel_);
                    p[3] = p[2] + bpp;
                } else {
                    CopyFromTiledSource(square, IntRect{0, 0, 2, 2}, source, px, py, static_cast<EEdgeMode>(edgeMode_), edge);
                    p[0] = scratch;
                    p[1] = scratch + bpp;
                    p[2] = scratch + 2 * bpp;
                    p[3] = scratch + 3 * bpp;
                }
                const int32_t fx = point.x & 255;
                const int32_t fy = point.y & 255;
                if (layout_.wide) BilinearPixel<uint16_t>(layout_, p[0], p[1], p[2], p[3], fx, fy, out);
                else BilinearPixel<uint8_t>(layout_, p[0], p[1], p[2], p[3], fx, fy, out);
            }
            out += bpp;
        }
        return keErrNone;
    }

private:
    uint32_t edgeColour() const override { return colour_; }

    // The 2 x 2 block lies inside the image and inside one tile, which is then held.
    bool Inside(CTileLock& lock, IPixelSource& source, int32_t px, int32_t py) {
        if (px < 0 || py < 0 || px + 1 >= source.GetWidth() || py + 1 >= source.GetHeight()) return false;
        const auto contains = [&](const IntRect& r) {
            return px >= r.left && px + 1 < r.right && py >= r.top && py + 1 < r.bottom;
        };
        if (lock.HasPixels() && contains(lock.Rect())) return true;
        TileCoord tile;
        if (!source.TileAtPoint(px, py, &tile)) return false;
        IntRect rect;
        source.GetTileRect(tile, &rect);
        if (!contains(rect)) return false;
        lock.Hold(tile);
        return lock.HasPixels();
    }

    uint32_t colour_;
    BilinearLayout layout_;
};

}  // namespace

bool IsIntegerTranslation(const CMatrix3* transform, uint32_t kind) {
    if (!transform) return true;
    if (kind == CTransformMatrix::kKindUnknown) kind = CMatrix3::KindFlags(transform);
    if (kind == 0) return true;
    if (kind >= keKindScaleX) return false;
    const auto whole = [](double v) { return std::fabs(v - std::nearbyint(v)) <= kGeometryTolerance; };
    return whole(transform->m[0][2]) && whole(transform->m[1][2]);
}

bool ComputeSampleCoords(FixedPoint* points, int32_t count, int32_t x, int32_t y, const CMatrix3* m) {
    if (count <= 0) return true;
    // Each canvas pixel is seen at its centre, so that turned and scaled images sit where they
    // should; under a translation every pixel still reads the one its top-left corner lands in.
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    if (!m || CMatrix3::IsIdentity(m)) {
        for (int32_t i = 0; i < count; ++i) points[i] = {ToFixed((cx + i) * kFixedOne), ToFixed(cy * kFixedOne)};
        return true;
    }
    const double* r0 = m->m[0];
    const double* r1 = m->m[1];
    const double* r2 = m->m[2];
    double u = (cy * r0[1] + cx * r0[0] + r0[2]) * kFixedOne;
    double v = (cy * r1[1] + cx * r1[0] + r1[2]) * kFixedOne;
    const double du = r0[0] * kFixedOne;
    const double dv = r1[0] * kFixedOne;
    if (CMatrix3::IsAffine(*m)) {
        for (int32_t i = 0; i < count; ++i, u += du, v += dv) points[i] = {ToFixed(u), ToFixed(v)};
        return true;
    }
    double w = cy * r2[1] + cx * r2[0] + r2[2];
    // w is linear along the row: its ends decide whether it stays positive.
    const double last = w + (count - 1) * r2[0];
    if (!(w > 0) || !(last > 0)) return false;
    for (int32_t i = 0; i < count; ++i, w += r2[0], u += du, v += dv)
        points[i] = {ToFixed(u / w), ToFixed(v / w)};
    return true;
}

void ApplyEdgeMode(FixedPoint* points, int32_t count, int32_t edgeMode, int32_t width, int32_t height) {
    if (count <= 0 || width <= 0 || height <= 0) return;
    const int32_t maxX = static_cast<int32_t>(std::min<int64_t>(int64_t{width} * kFixedOne - 1, INT32_MAX));
    const int32_t maxY = static_cast<int32_t>(std::min<int64_t>(int64_t{height} * kFixedOne - 1, INT32_MAX));
    const FixedPoint& first = points[0];
    const FixedPoint& last = points[count - 1];
    if (count >= 2 && first.x >= 0 && first.y >= 0 && last.x <= maxX && last.y <= maxY && last.x >= 0 &&
        last.y >= 0 && first.x <= maxX && first.y <= maxY)
        return;
    int32_t (*map)(int32_t, int32_t) = nullptr;
    switch (edgeMode) {
        case keEdgeTile: map = Tile; break;
        case keEdgeExtend: map = Clamp; break;
        case keEdgeMirror: map = Mirror; break;
        default: return;
    }
    for (int32_t i = 0; i < count; ++i) points[i] = {map(points[i].x, maxX), map(points[i].y, maxY)};
}

std::unique_ptr<IResampler> CreateResampler(int32_t kind, EFormat format, int32_t edgeMode, uint32_t edgeColour) {
    switch (kind) {
        case keResamplerNearest: return std::unique_ptr<IResampler>(new (std::nothrow) CNearestResampler(format, edgeMode, edgeColour));
        case keResamplerBilinear: return std::unique_ptr<IResampler>(new (std::nothrow) CFormatResampler(format, edgeMode, edgeColour));
        case keResamplerBicubic: {
            if (!IsEdgeMode(edgeMode)) return nullptr;
            std::unique_ptr<IResampler> bicubic = CreateBicubicResampler(format, static_cast<EEdgeMode>(edgeMode), edgeColour);
            if (!bicubic) return nullptr;
            return std::unique_ptr<IResampler>(new (std::nothrow) CCentredResampler(std::move(bicubic)));
        }
        default: return nullptr;
    }
}

int32_t CImageSampler::Init(const CImageBuffer& image, const SamplingOptions* options) {
    Reset();
    const SamplingOptions& o = *GetOptionsOrDefault(options);
    if (!image.IsAllocated() || !IsEdgeMode(o.words[keOptionEdgeMode])) return keErrBadArgument;
    format_ = image.GetFormat();
    bytesPerPixel_ = BytesPerPixel(format_);
    if (bytesPerPixel_ <= 0 || bytesPerPixel_ > 16) return keErrBadArgument;
    source_.reset(new (std::nothrow) CImagePixelSource(image));
    if (!source_) return keErrOutOfMemory;
    width_ = image.GetWidth();
    height_ = image.GetHeight();
    edgeMode_ = o.words[keOptionEdgeMode];
    invert_ = o.words[keOptionInvert] != 0;
    const uint32_t colour = static_cast<uint32_t>(o.words[keOptionEdgeColour]);
    paletteCount_ = source_->GetPaletteCount();
    palette_ = source_->GetPalette();
    WriteEdgePixel(edgePixel_, format_, colour, palette_, paletteCount_);
    // A kind without a resampler leaves FetchRow to whole-pixel translations.
    resampler_ = CreateResampler(o.words[keOptionResampler], format_, edgeMode_, colour);
    return keErrNone;
}

void CImageSampler::Reset() {
    converter_.Release();
    converterFormat_ = keFormatNone;
    resampler_.reset();
    source_.reset();
    points_.clear();
    points_.shrink_to_fit();
    temporary_.Free();
    format_ = keFormatNone;
}

int32_t CImageSampler::Produce(uint8_t* row, int32_t width, int32_t x, int32_t y, const CMatrix3* inverse, uint32_t kind) {
    if (IsIntegerTranslation(inverse, kind)) {
        const int32_t dx = inverse ? ToFixed(inverse->m[0][2] * kFixedOne) / kFixedOne : 0;
        const int32_t dy = inverse ? ToFixed(inverse->m[1][2] * kFixedOne) / kFixedOne : 0;
        const ImageBitsDesc target = BlockOf(format_, width, 1, row, bytesPerPixel_);
        const int32_t code = CopyFromTiledSource(target, IntRect{0, 0, width, 1}, *source_, x + dx, y + dy,
                                                 static_cast<EEdgeMode>(edgeMode_), edgePixel_);
        return code == 0 ? keErrNone : keErrBadArgument;
    }
    if (!resampler_) return keErrBadArgument;
    if (points_.size() < static_cast<std::size_t>(width)) {
        try {
            points_.resize(static_cast<std::size_t>(width));
        } catch (const std::bad_alloc&) {
            return keErrOutOfMemory;
        }
    }
    if (!ComputeSampleCoords(points_.data(), width, x, y, inverse)) return keErrBadArgument;
    ApplyEdgeMode(points_.data(), width, edgeMode_, width_, height_);
    const ImageBitsDesc block = BlockOf(format_, width, 1, row, bytesPerPixel_);
    return resampler_->Resample(block, std::span<const FixedPoint>(points_.data(), static_cast<std::size_t>(width)), *source_);
}

int32_t CImageSampler::FetchRow(const RowOpSide<uint8_t*>& request, const CMatrix3* inverse, uint32_t kind) {
    if (!source_ || !request.row) return keErrBadArgument;
    const int32_t width = request.width;
    if (width <= 0) return keErrNone;
    const EFormat wanted = request.format == keFormatNone ? format_ : request.format;
    const bool direct = wanted == format_;
    uint8_t* target = request.row;
    if (!direct) {
        if (temporary_.Reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel_)) != 0)
            return keErrOutOfMemory;
        target = temporary_.Data();
        if (converterFormat_ != wanted) {
            RowOpArgs args;
            args.destination.format = wanted;
            args.destination.width = width;
            args.destination.paletteCount = request.paletteCount;
            args.destination.palette = request.palette;
            args.source.format = format_;
            args.source.width = width;
            args.source.paletteCount = paletteCount_;
            args.source.palette = palette_;
            converterFormat_ = converter_.Bind(copy_, args, keKernelBest) ? wanted : keFormatNone;
            if (converterFormat_ == keFormatNone) return keErrBadArgument;
        }
    }
    if (const int32_t code = Produce(target, width, request.x, request.y, inverse, kind)) return code;
    if (invert_) InvertBytes(target, static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel_));
    if (direct) return keErrNone;
    RowOpArgs args;
    args.destination = request;
    args.destination.format = wanted;
    args.source.format = format_;
    args.source.width = width;
    args.source.row = target;
    args.source.paletteCount = paletteCount_;
    args.source.palette = palette_;
    return converter_.Run(args).GetCode();
}
