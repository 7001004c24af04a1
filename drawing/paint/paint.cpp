#include "drawing/paint/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "imagecore/blend/composite.h"
#include "imagecore/colour/palette_match.h"
#include "imagecore/create/image_create.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/imageop/resample_op.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/rowops/core_tables.h"

namespace {

const CRowBlend& DefaultRowOp() {
    static const CRowBlend over(keCompositeNormal);
    return over;
}

constexpr int32_t kBGRABytes = 4;

bool ReserveRow(CGrowBuffer& buffer, int32_t pixels, int32_t bytesPerPixel) {
    return buffer.Reserve(static_cast<std::size_t>(std::max(pixels, 1)) * static_cast<std::size_t>(bytesPerPixel)) == 0;
}

// Canvas formats whose rows take no partial coverage: every covered pixel takes the colour.
bool IsPaletteFormat(EFormat format) { return CPixelFormat(format).IsIndexed() && format != keFormatGreyA; }


uint32_t Opaque(uint32_t colour) { return colour | 0xFF000000u; }

int32_t FloorDiv(int64_t value, int32_t divisor) {
    int64_t q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
    return static_cast<int32_t>(q);
}

}  // namespace

void MultiplyAlphaByCoverage(uint8_t* bgra, const uint8_t* alphas, int32_t count) {
    for (int32_t i = 0; i < count; ++i) bgra[4 * i + 3] = ScaleAlpha(bgra[4 * i + 3], alphas[i]);
}

bool IsImageOpaque(CImageBuffer& image) {
    const EFormat format = image.GetFormat();
    const CPixelFormat pixel(format);
    if (!pixel.HasAlpha()) return true;
    int step = 0, at = 0;
    bool wide = false;
    switch (format) {
        case keFormatIndex8A:
        case keFormatGreyA: step = 2; at = 1; break;
        case keFormatBGRA: step = 4; at = 3; break;
        case keFormatGreyA_u16: step = 4; at = 2; wide = true; break;
        case keFormatBGRA_u16: step = 8; at = 6; wide = true; break;
        default: return false;
    }
    if (!image.IsAllocated()) return false;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        if (image.GetRowAddress(y, &row).GetCode() != 0 || !row) return false;
        const uint8_t* p = row;
        for (int32_t x = 0; x < image.GetWidth(); ++x, p += step) {
            if (wide) {
                uint16_t a;
                std::memcpy(&a, p + at, 2);
                if (a != 0xFFFF) return false;
            } else if (p[at] != 255) {
                return false;
            }
        }
    }
    return true;
}

// ---- CPaintSource

bool CPaintSource::Begin(const RenderRecord& record) {
    canvasWidth_ = record.canvas ? record.canvas->GetWidth() : 0;
    return ReserveRow(row_, canvasWidth_, kBGRABytes);
}

bool CPaintSource::End() {
    row_.Free();
    return true;
}

bool CPaintSource::DrawImage(CImageBuffer& canvas, const IntRect* rect, int32_t x, int32_t y) {
    IntRect area = rect ? *rect : IntRect{0, 0, canvas.GetWidth(), canvas.GetHeight()};
    IntersectIntRects(area, area, IntRect{0, 0, canvas.GetWidth(), canvas.GetHeight()});
    bool ok = true;
    for (int32_t j = 0; j < area.Height(); ++j) {
        CHeldRow row(canvas, area.top + j, area.left, area.Width());
        if (!row.Row()) return false;
        RowOpSide<uint8_t*> request = RowRequest(canvas.GetAccessFormat(), area.Width(), row.Row(), x, y + j);
        request.paletteCount = canvas.GetPaletteCount();
        request.palette = canvas.GetPalette();
        ok = FetchRow(request) == 0 && ok;
    }
    return ok;
}

// ---- CSolidColorSource

bool CSolidColorSource::Begin(const RenderRecord& record) {
    if (!CPaintSource::Begin(record) || !record.canvas) return false;
    const CImageBuffer& canvas = *record.canvas;
    canvasFormat_ = canvas.GetAccessFormat();
    paletteIndex_ = -1;
    RowOpArgs args;
    args.SetDestination(canvas, 0, 0);
    args.destination.width = canvas.GetWidth();
    if (CPixelFormat(canvasFormat_).IsIndexed() && canvasFormat_ != keFormatGreyA) {
        paletteIndex_ = NearestPaletteIndex(static_cast<int32_t>(colour_ & 255), static_cast<int32_t>((colour_ >> 8) & 255),
                                            static_cast<int32_t>((colour_ >> 16) & 255), args.destination.palette,
                                            args.destination.paletteCount);
        if (paletteIndex_ < 0) paletteIndex_ = 0;
    }
    if (IsOpaque()) {
        fill_.reset(new (std::nothrow) CRowFill(paletteIndex_ >= 0 ? Opaque(colour_) : colour_,
                                                paletteIndex_ >= 0 ? paletteIndex_ : kFindPaletteIndex));
        return fill_ && processor_.Bind(*fill_, args, keKernelBest);
    }
    blend_.SetColour(colour_);
    return processor_.Bind(blend_, args, keKernelBest);
}

bool CSolidColorSource::End() {
    processor_.Release();
    paletteIndex_ = -1;
    return CPaintSource::End();
}

int32_t CSolidColorSource::FetchRow(RowOpSide<uint8_t*>& request) {
    if (request.width <= 0) return keErrNone;
    if (!request.row || request.format == keFormatNone || request.format == keFormatBGRA) {
        if (!request.row) {
            if (!ReserveRow(row_, request.width, kBGRABytes)) return keErrOutOfMemory;
            request.row = row_.Data();
        }
        FillBGRA32(request.row, colour_, static_cast<std::size_t>(request.width));
        return keErrNone;
    }
    if (request.format != canvasFormat_) return keErrBadArgument;
    RowOpArgs args;
    args.destination = request;
    return processor_.Run(args).GetCode();
}

// ---- CImagePatternSource

int32_t CImagePatternSource::Bind(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options) {
    options_ = *GetOptionsOrDefault(options);
    pattern_ = transform ? *transform : CMatrix3::kIdentity;
    if (!image.IsAllocated() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return keErrBadArgument;
    const CPixelFormat format(image.GetFormat());
    if (format.IsIndexed() && format.Get() != keFormatGreyA && !format.IsGrey()) {
        if (const int32_t code = image_.Create(image.GetWidth(), image.GetHeight(), keFormatBGR).GetCode()) return code;
        if (!CopyImage(image_, image)) return keErrBadArgument;
        opaque_ = true;
        return keErrNone;
    }
    const uint32_t kind = CMatrix3::KindFlags(&pattern_);
    const double sx = pattern_.m[0][0];
    const double sy = pattern_.m[1][1];
    const bool shrinksOnly = kind != 0 && (kind & ~(keKindScaleX | keKindScaleY | keKindTranslation)) == 0 && sx > 0 &&
                             sx <= 1 && sy > 0 && sy <= 1;
    if (!format.Is16BitChannels() && shrinksOnly) {
        const auto reduced = [](int32_t size, double scale) {
            const double n = std::nearbyint(size * scale);
            return n < 2 ? 1 : static_cast<int32_t>(n);
        };
        const int32_t width = reduced(image.GetWidth(), sx);
        const int32_t height = reduced(image.GetHeight(), sy);
        CImageBuffer smaller;
        if (smaller.Create(width, height, image.GetFormat(), image.GetPalette(), image.GetPaletteCount()).GetCode() == 0) {
            CResampleOp resample(keResampleAutoBicubic, nullptr, nullptr);
            if (resample.Apply(smaller, &image).GetCode() == 0) {
                pattern_.m[0][0] = static_cast<double>(image.GetWidth()) / width * sx;
                pattern_.m[1][1] = static_cast<double>(image.GetHeight()) / height * sy;
                image_.TakeFrom(smaller);
                opaque_ = IsImageOpaque(image_);
                return keErrNone;
            }
        }
    }
    if (copy) {
        if (const int32_t code = CreateCopy(image_, image).GetCode()) return code;
    } else {
        image_.ShareFrom(image);
    }
    opaque_ = IsImageOpaque(image_);
    return keErrNone;
}

bool CImagePatternSource::Begin(const RenderRecord& record) {
    if (!CPaintSource::Begin(record)) return false;
    sampler_.reset(new (std::nothrow) CImageSampler);
    if (!sampler_ || sampler_->Init(image_, &options_) != 0) return false;
    CMatrix3 forward;
    CMatrix3::Multiply(&forward, &record.transform, &pattern_);
    invertible_ = CMatrix3::Invert(&forward, inverse_);
    inverseKind_ = invertible_ ? CMatrix3::KindFlags(&inverse_) : 0;
    return true;
}

int32_t CImagePatternSource::FetchRow(RowOpSide<uint8_t*>& request) {
    if (!sampler_ || !invertible_) return keErrBadArgument;  // a singular mapping shows no image
    if (!request.row) {
        if (!ReserveRow(row_, request.width, kBGRABytes)) return keErrOutOfMemory;
        request.row = row_.Data();
        if (request.format == keFormatNone) request.format = keFormatBGRA;
    }
    if (request.format == keFormatNone) request.format = keFormatBGRA;
    return sampler_->FetchRow(request, &inverse_, inverseKind_);
}

std::unique_ptr<CImagePatternSource> CreateImageSource(CImageBuffer& image, bool copy, const CMatrix3* transform,
                                                       const SamplingOptions* options) {
    auto source = std::unique_ptr<CImagePatternSource>(new (std::nothrow) CImagePatternSource);
    if (!source || source->Bind(image, copy, transform, options) != 0) return nullptr;
    return source;
}

// ---- CCheckerSource

bool CCheckerSource::Begin(const RenderRecord& record) {
    if (!CPaintSource::Begin(record) || !record.canvas || cellSize_ <= 0) return false;
    deviceRect_ = record.deviceRect;
    const EFormat canvasFormat = record.canvas->GetAccessFormat();
    workingFormat_ = CPixelFormat(canvasFormat).IsIndexed() && canvasFormat != keFormatGreyA ? keFormatBGRA : canvasFormat;
    bytesPerPixel_ = CPixelFormat(workingFormat_).GetBitsPerPixel() / 8;
    if (bytesPerPixel_ <= 0) return false;
    const int32_t width = std::max(canvasWidth_, 1);
    const uint32_t first = Opaque(colour1_);
    const uint32_t second = Opaque(colour2_);
    for (int k = 0; k < 2; ++k)
        if (!ReserveRow(bgra_[k], width, kBGRABytes) || !ReserveRow(working_[k], width, bytesPerPixel_)) return false;
    for (int32_t i = 0; i < width; ++i) {
        // Cells are counted from the device origin; columns left of it floor into negative cells.
        const bool even = (FloorDiv(int64_t{deviceRect_.left} + i, cellSize_) & 1) == 0;
        FillBGRA32(bgra_[0].Data() + 4 * i, even ? first : second, 1);
        FillBGRA32(bgra_[1].Data() + 4 * i, even ? second : first, 1);
    }
    if (workingFormat_ != keFormatBGRA) {
        for (int k = 0; k < 2; ++k) {
            RowOpArgs args;
            args.SetDestination(*record.canvas, 0, 0);
            args.destination.width = width;
            args.destination.row = working_[k].Data();
            args.source.format = keFormatBGRA;
            args.source.width = width;
            args.source.row = bgra_[k].Data();
            CRowCopy copy;
            CRowProcessor processor;
            if (!processor.Bind(copy, args, keKernelBest) || processor.Run(args).GetCode() != 0) return false;
        }
    }
    return true;
}

int32_t CCheckerSource::FetchRow(RowOpSide<uint8_t*>& request) {
    if (request.width <= 0) return keErrNone;
    const EFormat format = request.format == keFormatNone ? keFormatBGRA : request.format;
    if (request.x < 0 || int64_t{request.x} + request.width > std::max(canvasWidth_, 1)) return keErrBadArgument;
    const bool rowA = (FloorDiv(int64_t{request.y} + deviceRect_.top, cellSize_) & 1) == 0;
    const int k = rowA ? 0 : 1;
    if (!request.row) {
        if (!ReserveRow(row_, request.width, kBGRABytes)) return keErrOutOfMemory;
        request.row = row_.Data();
    }
    if (format == keFormatBGRA) {
        std::memcpy(request.row, bgra_[k].Data() + 4 * request.x, 4 * static_cast<std::size_t>(request.width));
        return keErrNone;
    }
    if (format != workingFormat_) return keErrBadArgument;
    std::memcpy(request.row, working_[k].Data() + static_cast<std::size_t>(bytesPerPixel_) * request.x,
                static_cast<std::size_t>(bytesPerPixel_) * request.width);
    return keErrNone;
}

// ---- CPaint

CPaint::CPaint(EPaintType type, std::unique_ptr<CPaintSource> source) : type_(type), source_(std::move(source)) {}

CPaint::~CPaint() {
    if (begun_) End();
}

bool CPaint::IsOpaqueCopy() const {
    const bool defaultOp = begun_ ? defaultOp_ : true;
    return defaultOp && effectiveOpacity_ == 255 && !ownMask_ && !(begun_ && record_.mask) && source_->IsOpaque();
}

int32_t CPaint::SetMask(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options) {
    ownMask_ = CreateImageSource(image, copy, transform, options);
    return ownMask_ ? keErrNone : keErrOutOfMemory;
}

bool CPaint::Begin(const RenderRecord& record) {
    if (begun_) End();
    if (!record.canvas || !record.canvas->IsAllocated()) return false;
    record_ = record;
    CImageBuffer& canvas = *record.canvas;
    const EFormat format = canvas.GetAccessFormat();
    rowOp_ = record.rowOp ? record.rowOp : &DefaultRowOp();
    defaultOp_ = record.rowOp == nullptr;
    if (!ReserveRow(colours_, canvas.GetWidth(), kBGRABytes) || !ReserveRow(maskRow_, canvas.GetWidth(), 1)) return false;
    effectiveOpacity_ = opacity_;
    args_ = RowOpArgs{};
    args_.SetDestination(canvas, 0, 0);
    args_.destination.width = canvas.GetWidth();
    args_.source.format = keFormatBGRA;
    args_.source.width = canvas.GetWidth();
    if (args_.destination.palette && (CPixelFormat(format).IsIndexed() || format == keFormatGrey)) {
        paletteCached_ = args_.destination.palette;
        CreatePaletteCache(paletteCached_, args_.destination.paletteCount);
    }
    if (!processor_.Bind(*rowOp_, args_, keKernelBest)) {
        End();
        return false;
    }
    begun_ = true;
    if (ownMask_ && !ownMask_->Begin(record_)) {
        End();
        return false;
    }
    if (!source_->Begin(record_)) {
        End();
        return false;
    }
    if (!source_->IsOpaque()) defaultOp_ = false;
    if (record.mask && record.mask->IsAllocated()) {
        CMatrix3 placement = CMatrix3::kIdentity;
        const double width = record.maskRect.right - record.maskRect.left;
        const double height = record.maskRect.bottom - record.maskRect.top;
        CMatrix3::Scale(&placement, width / record.mask->GetWidth(), height / record.mask->GetHeight());
        CMatrix3::Translate(&placement, record.maskRect.left, record.maskRect.top);
        CImageBuffer shared(*record.mask);
        contextMask_ = CreateImageSource(shared, false, &placement, &record.maskOptions);
        if (!contextMask_ || !contextMask_->Begin(record_)) {
            End();
            return false;
        }
    } else {
        record_.mask = nullptr;
    }
    return true;
}

bool CPaint::End() {
    bool ok = true;
    if (ownMask_) ownMask_->End();
    if (contextMask_) contextMask_->End();
    contextMask_.reset();
    if (begun_) ok = source_->End();
    if (paletteCached_) DestroyPaletteCache(paletteCached_);
    paletteCached_ = nullptr;
    record_.canvas = nullptr;
    record_.mask = nullptr;
    processor_.Release();
    defaultOp_ = true;
    begun_ = false;
    return ok;
}

bool CPaint::ClipSpan(int32_t& x, int32_t y, int32_t& length, int32_t* skipped) const {
    const IntRect& clip = record_.canvasClip;
    if (!begun_ || y < clip.top || y >= clip.bottom || length <= 0) return false;
    const int64_t left = std::max<int64_t>(x, clip.left);
    const int64_t right = std::min<int64_t>(int64_t{x} + length, clip.right);
    if (right <= left) return false;
    if (skipped) *skipped = static_cast<int32_t>(left - x);
    x = static_cast<int32_t>(left);
    length = static_cast<int32_t>(right - left);
    return true;
}

bool CPaint::ForcesFullCoverage() const { return IsPaletteFormat(record_.canvas->GetAccessFormat()); }

bool CPaint::FetchColours(int32_t x, int32_t y, int32_t length) {
    RowOpSide<uint8_t*> request = RowRequest(keFormatBGRA, length, colours_.Data(), x, y);
    if (source_->FetchRow(request) != 0) return false;
    for (CImagePatternSource* mask : {ownMask_.get(), contextMask_.get()}) {
        if (!mask) continue;
        RowOpSide<uint8_t*> grey = RowRequest(keFormatGrey, length, maskRow_.Data(), x, y);
        if (mask->FetchRow(grey) != 0) return false;
        MultiplyAlphaByCoverage(colours_.Data(), maskRow_.Data(), length);
    }
    return true;
}

void CPaint::Composite(int32_t x, int32_t y, int32_t length) {
    CHeldRow row(*record_.canvas, y, x, length);
    if (!row.Row()) return;
    RowOpArgs args = args_;
    args.destination.width = length;
    args.destination.row = row.Row();
    args.destination.x = x;
    args.destination.y = y;
    args.source.width = length;
    args.source.row = colours_.Data();
    args.source.x = x;
    args.source.y = y;
    processor_.Run(args);
}

void CPaint::FillSpan(int32_t x, int32_t y, uint8_t alpha, int32_t length) {
    if (!ClipSpan(x, y, length, nullptr)) return;
    if (effectiveOpacity_ != 255) alpha = ScaleAlpha(alpha, effectiveOpacity_);
    if (ForcesFullCoverage()) alpha = 255;
    if (alpha == 0 && !ForcesFullCoverage()) return;
    if (defaultOp_ && alpha == 255 && !ownMask_ && !contextMask_) {
        CHeldRow row(*record_.canvas, y, x, length);
        if (!row.Row()) return;
        RowOpSide<uint8_t*> request = args_.destination;
        request.width = length;
        request.row = row.Row();
        request.x = x;
        request.y = y;
        source_->FetchRow(request);
        return;
    }
    if (!FetchColours(x, y, length)) return;
    if (alpha != 255) {
        // The same scaling as a coverage run's, so that a span and a run of equal alphas agree.
        uint8_t* colours = colours_.Data();
        for (int32_t i = 0; i < length; ++i) colours[4 * i + 3] = ScaleAlpha(colours[4 * i + 3], alpha);
    }
    Composite(x, y, length);
}

void CPaint::FillCoverageRun(int32_t x, int32_t y, const uint8_t* alphas, int32_t length) {
    int32_t skipped = 0;
    if (!ClipSpan(x, y, length, &skipped)) return;
    alphas += skipped;
    if (!FetchColours(x, y, length)) return;
    if (effectiveOpacity_ != 255) {
        uint8_t* scaled = maskRow_.Data();
        for (int32_t i = 0; i < length; ++i) scaled[i] = ScaleAlpha(alphas[i], effectiveOpacity_);
        alphas = scaled;
    }
    MultiplyAlphaByCoverage(colours_.Data(), alphas, length);
    Composite(x, y, length);
}

void CPaint::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha) {
    if (!begun_ || width <= 0 || height <= 0) return;
    IntRect area{x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, INT32_MAX)),
                 static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height, INT32_MAX))};
    if (!IntersectIntRects(area, area, record_.canvasClip)) return;
    uint8_t effective = effectiveOpacity_ != 255 ? ScaleAlpha(alpha, effectiveOpacity_) : alpha;
    if (ForcesFullCoverage()) effective = 255;
    if (defaultOp_ && effective == 255 && !ownMask_ && !contextMask_) {
        source_->DrawImage(*record_.canvas, &area, area.left, area.top);
        return;
    }
    for (int32_t row = area.top; row < area.bottom; ++row) FillSpan(area.left, row, alpha, area.Width());
}

CPaint* CreateSolidPaint(uint32_t colour) {
    auto source = std::unique_ptr<CPaintSource>(new (std::nothrow) CSolidColorSource(colour));
    if (!source) return nullptr;
    return new (std::nothrow) CPaint(kePaintSolid, std::move(source));
}

CPaint* CreateImagePaint(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options) {
    std::unique_ptr<CPaintSource> source = CreateImageSource(image, copy, transform, options);
    if (!source) return nullptr;
    return new (std::nothrow) CPaint(kePaintImage, std::move(source));
}

CPaint* CreateCheckerPaint(int32_t cellSize, uint32_t colour1, uint32_t colour2) {
    if (cellSize <= 0) return nullptr;
    auto source = std::unique_ptr<CPaintSource>(new (std::nothrow) CCheckerSource(cellSize, colour1, colour2));
    if (!source) return nullptr;
    return new (std::nothrow) CPaint(kePaintChecker, std::move(source));
}
