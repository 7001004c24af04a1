#include "drawing/context/raster_context.h"

#include <cmath>
#include <new>

#include "drawing/effect/offset_effect.h"
#include "drawing/paint/image_sampler.h"
#include "drawing/text/text.h"
#include "imagecore/blend/blend_mode.h"
#include "imagecore/blend/composite.h"
#include "imagecore/colour/palette_match.h"
#include "imagecore/create/image_create.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/imageop/resample_op.h"

namespace {

IntRect Offset(const IntRect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool IsUnitScale(double scale) { return std::fabs(scale - 1.0) <= kGeometryTolerance; }

IntRect ImageBounds(const CImageBuffer& image) { return {0, 0, image.GetWidth(), image.GetHeight()}; }

bool HasPixels(const CImageBuffer& image) {
    return image.IsAllocated() && image.GetWidth() > 0 && image.GetHeight() > 0;
}

int32_t RoundToInt(double value) {
    const double r = std::nearbyint(value);
    return static_cast<int32_t>(std::fmax(std::fmin(r, INT32_MAX / 2), INT32_MIN / 2));
}


void PaintMaskRows(ISpanSink& sink, CImageBuffer& image, int32_t x, int32_t y, const IntRect& clip) {
    IntRect target{x, y, x + image.GetWidth(), y + image.GetHeight()};
    if (!IntersectIntRects(target, target, clip)) return;
    for (int32_t row = target.top; row < target.bottom; ++row) {
        CHeldRow bytes(image, row - y, target.left - x, target.Width());
        if (bytes.Row()) sink.FillCoverageRun(target.left, row, bytes.Row(), target.Width());
    }
}

}  // namespace

CRasterContext* CreateRasterContext(EFormat format) {
    try {
        return new CRasterContext(format);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CRasterContext::~CRasterContext() {
    mask_.Free();
    canvas_.Free();
}

CErrorResult CRasterContext::SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) {
    SetDeviceGeometry(IntRect{left, top, right, bottom}, scale);
    SetTransform(nullptr);
    if (canvas_.IsAllocated() && canvas_.GetWidth() == canvasBounds_.Width() && canvas_.GetHeight() == canvasBounds_.Height())
        return {};
    canvas_.Free();
    return canvas_.Create(canvasBounds_.Width(), canvasBounds_.Height(), format_);
}

bool CRasterContext::Scroll(int32_t dx, int32_t dy, const IntRect* rect) {
    if (!canvas_.IsAllocated()) return false;
    COffsetEffect offset(dx, dy);
    ImageOpRequest request;
    request.bounds = ImageBounds(canvas_);
    request.target = rect ? *rect : request.bounds;
    request.operation = request.target;
    request.destination = &canvas_;
    return offset.Execute(request).GetCode() == 0;
}

RenderRecord CRasterContext::MakeRecord(const CPaint* paint) {
    RenderRecord record;
    record.transform = state_.usePaintTransform ? state_.paintTransform : state_.deviceTransform;
    record.canvasBounds = canvasBounds_;
    record.canvasClip = state_.canvasClip;
    record.deviceRect = deviceRect_;
    record.maskRect = state_.maskRect;
    record.maskOptions = state_.maskOptions;
    record.canvas = &canvas_;
    record.mask = mask_.IsAllocated() ? &mask_ : nullptr;
    record.rowOp = paint == state_.fillPaint ? state_.fillRowOp.get() : state_.strokeRowOp.get();
    return record;
}

bool CRasterContext::PaintCoverage(CPaint* paint, ICoverage* coverage) {
    if (!paint || !coverage) return true;
    if (!paint->Begin(MakeRecord(paint))) return false;
    coverage->Render(*paint, state_.quality.antialiasMode);
    return paint->End();
}

void CRasterContext::FillRect(const IntRect* rect) {
    if (!CountOperation() || !state_.fillPaint || !canvas_.IsAllocated()) return;
    IntRect target = state_.canvasClip;
    if (rect) {
        const IntRect mapped = Offset(DeviceToCanvas(*rect), -canvasBounds_.left, -canvasBounds_.top);
        if (!IntersectIntRects(target, mapped, state_.canvasClip)) return;
    }
    if (target.IsEmpty() || !state_.fillPaint->Begin(MakeRecord(state_.fillPaint))) return;
    state_.fillPaint->FillRect(target.left, target.top, target.Width(), target.Height(), 255);
    state_.fillPaint->End();
}

bool CRasterContext::PaintDeviceCoverage(CPaint* paint, ICoverage* coverage) {
    if (!CountOperation() || !coverage) return true;
    // The mask lies in device space; it is painted in canvas space and handed back unchanged.
    coverage->Translate(-deviceRect_.left, -deviceRect_.top);
    PaintCoverage(paint, coverage);
    coverage->Translate(deviceRect_.left, deviceRect_.top);
    return true;
}

bool CRasterContext::FillCoverage(ICoverage* coverage) { return PaintDeviceCoverage(state_.fillPaint, coverage); }
bool CRasterContext::StrokeCoverage(ICoverage* coverage) { return PaintDeviceCoverage(state_.strokePaint, coverage); }

namespace {

// Mask rows are read as one coverage byte a pixel.
bool IsCoverageImage(const CImageBuffer& image) {
    return image.IsAllocated() && image.GetBitsPerPixel() == 8 && !CPixelFormat(image.GetFormat()).IsIndexed();
}

}  // namespace

bool CRasterContext::PaintMaskImage(CImageBuffer& image, const IntRect* point, CPaint* paint) {
    if (!CMatrix3::IsTranslationOnly(&state_.deviceTransform) || !IsCoverageImage(image)) return false;
    if (!paint) return true;
    if (!paint->Begin(MakeRecord(paint))) return false;
    const int32_t x = RoundToInt(state_.deviceTransform.m[0][2] + (point ? point->left : 0));
    const int32_t y = RoundToInt(state_.deviceTransform.m[1][2] + (point ? point->top : 0));
    PaintMaskRows(*paint, image, x, y, state_.canvasClip);
    return paint->End();
}

bool CRasterContext::FillMaskImage(CImageBuffer& image, const IntRect* point) { return PaintMaskImage(image, point, state_.fillPaint); }
bool CRasterContext::StrokeMaskImage(CImageBuffer& image, const IntRect* point) {
    return PaintMaskImage(image, point, state_.strokePaint);
}

bool CRasterContext::DrawMaskAt(CImageBuffer& mask, const DoublePoint& point) {
    if (!state_.fillPaint) return true;
    if (!IsCoverageImage(mask)) return false;
    if (!state_.fillPaint->Begin(MakeRecord(state_.fillPaint))) return false;
    PaintMaskRows(*state_.fillPaint, mask, RoundToInt(point.x), RoundToInt(point.y), state_.canvasClip);
    return state_.fillPaint->End();
}

bool CRasterContext::CanDrawGlyphBitmaps() {
    if (state_.strokePaint && std::fabs(state_.pen.width) > kGeometryTolerance) return false;
    if (CMatrix3::IsAffine(state_.deviceTransform) && state_.quality.glyphBitmaps && state_.quality.supersampling == 1 && state_.quality.thinLines)
        return true;
    return state_.text.font && state_.text.font->PrefersBitmaps();
}

bool CRasterContext::PaintCanvasPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption) {
    if (!paint || !path) return true;
    const int32_t oldScan = SetScanOption(scanOption);
    CoverageRef coverage(CreatePathCoverage(*path, pathMode, &state_.quality, &state_.canvasClip, nullptr, nullptr, true));
    SetScanOption(oldScan);
    return PaintCoverage(paint, coverage.get());
}

bool CRasterContext::RenderPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption,
                                const CMatrix3* transform) {
    if (!CountOperation() || !paint || !path) return true;
    CMatrix3 m = state_.deviceTransform;
    if (transform) CMatrix3::Multiply(&m, &state_.deviceTransform, transform);
    const int32_t oldScan = SetScanOption(scanOption);
    CoverageRef coverage(
        CreatePathCoverage(*path, pathMode, &state_.quality, &state_.canvasClip, CMatrix3::NullIfIdentity(&m), nullptr, true));
    SetScanOption(oldScan);
    return PaintCoverage(paint, coverage.get());
}

bool CRasterContext::RunRows(const CRowOp& op, const IntRect& target, CImageBuffer* image, int32_t sourceX,
                             int32_t sourceY, CImageSampler* sampler, const CMatrix3* inverse) {
    if (target.IsEmpty()) return true;
    RowOpArgs args;
    args.SetDestination(canvas_, target.left, target.top);
    args.destination.width = target.Width();
    if (image) {
        args.SetSource(*image, sourceX, sourceY);
        if (sampler) args.source.format = image->GetFormat();
    }
    args.source.width = target.Width();
    const uint32_t* palette = args.destination.palette;
    if (palette) CreatePaletteCache(palette, args.destination.paletteCount);
    CRowProcessor processor;
    bool ok = processor.Bind(op, args, keKernelBest);
    CGrowBuffer buffer;
    if (ok && sampler)
        ok = buffer.Reserve(static_cast<std::size_t>(target.Width()) * (image->GetBitsPerPixel() + 7) / 8) == 0;
    const uint32_t kind = inverse ? CMatrix3::KindFlags(inverse) : 0;
    for (int32_t j = 0; ok && j < target.Height(); ++j) {
        CHeldRow destination(canvas_, target.top + j, target.left, target.Width());
        if (!destination.Row()) continue;
        RowOpArgs row = args;
        row.destination.row = destination.Row();
        row.destination.y = target.top + j;
        if (!image) {
            processor.Run(row);
            continue;
        }
        if (sampler) {
            const RowOpSide<uint8_t*> request =
                RowRequest(image->GetFormat(), target.Width(), buffer.Data(), target.left, target.top + j);
            if (sampler->FetchRow(request, inverse, kind) != 0) continue;
            row.source.row = buffer.Data();
            processor.Run(row);
            continue;
        }
        CHeldRow source(*image, sourceY + j, sourceX, target.Width());
        if (!source.Row()) continue;
        row.source.row = source.Row();
        row.source.y = sourceY + j;
        processor.Run(row);
    }
    if (palette) DestroyPaletteCache(palette);
    return ok;
}

bool CRasterContext::DrawImage(const CRowOp& op, const IntRect* rect, CImageBuffer* image, const IntRect* source) {
    if (!CountOperation()) return true;
    const IntRect r = rect ? *rect : deviceRect_;
    if (rect && source && !SameRectSize(*rect, *source)) return false;
    if (image && !HasPixels(*image)) return false;
    if (!canvas_.IsAllocated()) return false;
    IntRect target;
    if (!IntersectIntRects(target, DeviceToCanvas(r), state_.canvasClip)) return true;
    const IntRect back = CanvasToDevice(target);
    int32_t sourceX = back.left - r.left + (source ? source->left : 0);
    int32_t sourceY = back.top - r.top + (source ? source->top : 0);
    if (image) {
        // Only the part of the target whose source pixels exist is drawn.
        IntRect wanted{sourceX, sourceY, sourceX + target.Width(), sourceY + target.Height()};
        IntRect present;
        if (!IntersectIntRects(present, wanted, ImageBounds(*image))) return true;
        target = Offset(IntRect{present.left - sourceX, present.top - sourceY, present.right - sourceX, present.bottom - sourceY},
                        target.left, target.top);
        sourceX = present.left;
        sourceY = present.top;
    }
    return RunRows(op, target, image, sourceX, sourceY, nullptr, nullptr);
}

bool CRasterContext::DrawImageSampled(const CRowOp& op, const IntRect* rect, CImageBuffer& image, const IntRect* source,
                                      const SamplingOptions* options, bool flag) {
    if (flag) return false;
    if (!CountOperation()) return true;
    const IntRect r = rect ? *rect : deviceRect_;
    if (rect && source && !SameRectSize(*rect, *source)) return false;
    if (!HasPixels(image) || !canvas_.IsAllocated()) return false;
    IntRect target;
    if (!IntersectIntRects(target, DeviceToCanvas(r), state_.canvasClip)) return true;
    const IntRect back = CanvasToDevice(target);
    const int32_t sourceX = back.left - r.left + (source ? source->left : 0);
    const int32_t sourceY = back.top - r.top + (source ? source->top : 0);
    CImageSampler sampler;
    if (sampler.Init(image, options) != 0) return false;
    CMatrix3 shift = CMatrix3::kIdentity;
    CMatrix3::Translate(&shift, sourceX - target.left, sourceY - target.top);
    return RunRows(op, target, &image, 0, 0, &sampler, &shift);
}

bool CRasterContext::DrawImageTransformed(const CRowOp& op, const IntRect* rect, CImageBuffer& image,
                                          const CMatrix3& transform, const SamplingOptions* options) {
    if (!CountOperation()) return true;
    if (!HasPixels(image) || !canvas_.IsAllocated()) return false;
    CMatrix3 m;
    CMatrix3::Multiply(&m, &state_.deviceTransform, &transform);
    CMatrix3 inverse;
    if (!CMatrix3::Invert(&m, inverse)) return false;  // a singular mapping has no image to show
    const IntRect r = rect ? *rect : deviceRect_;
    IntRect target = DeviceToCanvas(r);
    if (CMatrix3::IsTranslationOnly(&inverse) && SameRectSize(target, r)) {
        const double tx = inverse.m[0][2];
        const double ty = inverse.m[1][2];
        const int32_t dx = RoundToInt(tx);
        const int32_t dy = RoundToInt(ty);
        if (std::fabs(tx - dx) <= kGeometryTolerance && std::fabs(ty - dy) <= kGeometryTolerance) {
            // Canvas pixel p shows image pixel p + (dx, dy).
            const IntRect source = Offset(target, dx, dy);
            return options ? DrawImageSampled(op, &r, image, &source, options, false) : DrawImage(op, &r, &image, &source);
        }
    }
    if (!IntersectIntRects(target, target, state_.canvasClip)) return true;
    SamplingOptions chosen;
    if (options) {
        chosen = *options;
    } else {
        const CPixelFormat format(image.GetFormat());
        const bool indexed = format.IsIndexed() && !format.IsGrey();
        chosen = MakeSamplerOptions(indexed ? keResamplerNearest : keResamplerBilinear, keEdgeColor,
                                    format.HasAlpha() ? 0u : 0xFFFFFFFFu, false);
    }
    CImageSampler sampler;
    if (sampler.Init(image, &chosen) != 0) return false;
    return RunRows(op, target, &image, 0, 0, &sampler, &inverse);
}

int32_t CRasterContext::DrawImageAntialiased(CImageBuffer& image, const CDoubleRect& rect, int32_t samplingMode,
                                             int32_t samplingWord, const CRowOp* op) {
    if (!HasPixels(image)) return keErrBadArgument;
    double width = image.GetWidth();
    double height = image.GetHeight();
    const double sx = (rect.right - rect.left) / width;
    const double sy = (rect.bottom - rect.top) / height;
    CMatrix3 s = CMatrix3::kIdentity;
    CMatrix3::Scale(&s, sx, sy);
    if (CMatrix3::IsIdentity(&s) && CMatrix3::IsTranslationOnly(&state_.userTransform)) {
        // 1:1 when the user transform places the rectangle on whole device pixels.
        CDoubleRect placed = rect;
        placed.Offset(state_.userTransform.m[0][2], state_.userTransform.m[1][2]);
        IntRect outer;
        placed.ToOuterRect(outer);
        const bool whole = std::fabs(placed.left - outer.left) <= kGeometryTolerance &&
                           std::fabs(placed.top - outer.top) <= kGeometryTolerance;
        if (whole && outer.Width() == image.GetWidth() && outer.Height() == image.GetHeight()) {
            const CRowBlendOrv normal(keBlendNormal);
            const CRowCopy copy;
            const CRowOp& chosen = op ? *op : CPixelFormat(image.GetFormat()).HasAlpha() ? static_cast<const CRowOp&>(normal)
                                                                                          : static_cast<const CRowOp&>(copy);
            DrawImage(chosen, &outer, &image, nullptr);
            return keErrNone;
        }
    }
    if (const int32_t result = DrawScaledImage(image, rect, sx, sy, samplingMode); result != kNotScaledOnly) return result;
    CMatrix3::Translate(&s, rect.left, rect.top);
    if (!SaveState()) return keErrOutOfMemory;
    SetStrokePaint(nullptr);
    const SamplingOptions options =
        MakeSamplerOptions(samplingMode >= 3 ? keResamplerNearest : samplingMode, samplingWord, 0, false);
    PaintRef paint(CreateImagePaint(image, false, &s, &options));
    int32_t result = keErrOutOfMemory;
    if (paint) {
        SetFillPaint(paint.get());
        SetFillRowOp(op);
        CoverageRef coverage(
            CreateRectCoverage(rect, &state_.quality, &state_.canvasClip, CMatrix3::NullIfIdentity(&state_.deviceTransform), true));
        if (coverage) {
            PaintCoverage(state_.fillPaint, coverage.get());
            result = keErrNone;
        }
        SetFillPaint(nullptr);
    }
    RestoreState();
    return result;
}

int32_t CRasterContext::DrawScaledImage(CImageBuffer& image, const CDoubleRect& rect, double sx, double sy,
                                        int32_t samplingMode) {
    constexpr uint32_t kBeyondScale = keKindShearX | keKindShearY | keKindPerspectiveX | keKindPerspectiveY |
                                      keKindPerspectiveW;
    const CMatrix3& d = state_.deviceTransform;
    if ((CMatrix3::KindFlags(&d) & kBeyondScale) != 0 || !(d.m[0][0] > 0) || !(d.m[1][1] > 0) || !(sx > 0) || !(sy > 0))
        return kNotScaledOnly;
    CMatrix3 placement = CMatrix3::kIdentity;
    CMatrix3::Scale(&placement, sx, sy);
    CMatrix3::Translate(&placement, rect.left, rect.top);
    CMatrix3 o;
    CMatrix3::Multiply(&o, &d, &placement);
    CDoubleRect whole;
    whole.Set(0, 0, image.GetWidth(), image.GetHeight());
    CMatrix3::TransformRect(&o, whole);
    IntRect b;
    whole.ToOuterRect(b);
    if (!IntersectIntRects(b, b, state_.canvasClip) || b.Width() < 1 || b.Height() < 1) return keErrNone;
    const auto back = [](double v, double scale, double shift) { return std::fabs(scale) <= kGeometryTolerance ? 0 : (v - shift) / scale; };
    CDoubleRect region;
    region.Set(back(b.left, o.m[0][0], o.m[0][2]), back(b.top, o.m[1][1], o.m[1][2]), back(b.right, o.m[0][0], o.m[0][2]),
               back(b.bottom, o.m[1][1], o.m[1][2]));
    constexpr double kSlack = 1e-6;  // the outer rectangle's own snapping
    if (region.left < -kSlack || region.top < -kSlack || region.right > image.GetWidth() + kSlack ||
        region.bottom > image.GetHeight() + kSlack)
        return kNotScaledOnly;
    region.Set(std::fmax(region.left, 0), std::fmax(region.top, 0), std::fmin(region.right, image.GetWidth()),
               std::fmin(region.bottom, image.GetHeight()));
    const auto method = static_cast<EResampleMethod>(samplingMode);
    if (CPixelFormat(image.GetFormat()).HasAlpha()) {
        CImageBuffer scaled;
        if (const int32_t code =
                scaled.Create(b.Width(), b.Height(), image.GetFormat(), image.GetPalette(), image.GetPaletteCount()).GetCode())
            return code;
        CResampleOp resample(method, nullptr, &region);
        if (const int32_t code = resample.Apply(scaled, &image).GetCode()) return code;
        // Laid over the canvas where it belongs: B is already in canvas space.
        const CRowBlend over(keCompositeNormal);
        if (!CountOperation()) return keErrNone;
        RunRows(over, b, &scaled, 0, 0, nullptr, nullptr);
        return keErrNone;
    }
    CResampleOp resample(method, &b, &region);
    return resample.Apply(canvas_, &image).GetCode();
}

bool CRasterContext::DrawImageOnChecker(CImageBuffer& image, int32_t cellSize, uint32_t colour1, uint32_t colour2,
                                        int32_t x, int32_t y) {
    PaintRef checker(CreateCheckerPaint(cellSize, colour1, colour2));
    if (!checker || !HasPixels(image)) return false;
    CPaint* oldFill = state_.fillPaint;
    if (oldFill) oldFill->AddRef();
    PaintRef keep(oldFill);
    const IntRect device = deviceRect_;
    const IntRect clip = state_.deviceClip;
    const CMatrix3 user = state_.userTransform;
    // The board is laid out from (x, y) in device space and covers the image's area at the canvas
    // origin: the device rectangle moves (same size, same scale) for the fill only.
    SetDeviceGeometry(Offset(device, x - device.left, y - device.top), state_.scale);
    SetFillPaint(checker.get());
    const IntRect area{x, y, x + image.GetWidth(), y + image.GetHeight()};
    FillRect(&area);
    SetDeviceGeometry(device, state_.scale);
    SetClipRect(&clip);
    SetTransform(&user);
    SetFillPaint(oldFill);
    const CRowBlend over(keCompositeNormal);
    return DrawImage(over, nullptr, &image, nullptr);
}

bool CRasterContext::PrepareCompatible(IDrawContext& other, const IntRect* rect, double scale) {
    if (other.GetFormat() == keFormatNone) other.SetFormat(keFormatBGRA);
    const IntRect r = rect ? *rect : deviceRect_;
    return other.SetDeviceRect(r.left, r.top, r.right, r.bottom, scale).GetCode() == 0;
}

bool CRasterContext::DrawContext(IDrawContext& other, const IntRect* rect, const CRowOp* op) {
    const IntRect r = rect ? *rect : other.GetBounds(true);
    const IntRect unclipped = DeviceToCanvas(r);
    IntRect target;
    if (!IntersectIntRects(target, unclipped, canvasBounds_)) return true;
    CImageBuffer* otherCanvas = other.GetImage();
    if (!otherCanvas || !HasPixels(*otherCanvas) || !canvas_.IsAllocated()) return false;
    CImageBuffer resized;
    CImageBuffer* source = otherCanvas;
    // The other canvas is fitted to the whole target; clipping then picks the part that shows.
    if (otherCanvas->GetWidth() != unclipped.Width() || otherCanvas->GetHeight() != unclipped.Height()) {
        if (resized.Create(unclipped.Width(), unclipped.Height(), otherCanvas->GetFormat(), otherCanvas->GetPalette(),
                           otherCanvas->GetPaletteCount()).GetCode() != 0)
            return false;
        CResampleOp resample(keResampleBilinear, nullptr, nullptr);
        if (resample.Apply(resized, otherCanvas).GetCode() != 0) return false;
        source = &resized;
    }
    const IntRect sourceRect = Offset(target, -unclipped.left, -unclipped.top);
    const CRowBlend over(keCompositeNormal);
    return ApplyRowOp(op ? *op : over, canvas_, source, &target, &sourceRect, nullptr);
}

bool CRasterContext::GetPalette(PaletteInfo& palette) {
    palette.count = canvas_.IsAllocated() ? canvas_.GetPaletteCount() : 0;
    palette.palette = canvas_.IsAllocated() ? canvas_.GetPalette() : nullptr;
    return true;
}

int32_t CRasterContext::ApplyImageOp(CImageOp& op, const IntRect* rect, CImageBuffer* source) {
    if (!canvas_.IsAllocated()) return keErrBadArgument;
    IntRect area = Offset(rect ? *rect : deviceRect_, -deviceRect_.left, -deviceRect_.top);
    if (!IsUnitScale(state_.scale)) area = ScaleRect(area, state_.scale);
    IntersectIntRects(area, area, canvasBounds_);
    ImageOpRequest request;
    request.bounds = canvasBounds_;
    request.target = area;
    CDoubleRect relative;
    op.GetRelativeRect(relative);
    MapRelativeRect(request.operation, area, relative);
    request.scale = state_.scale;
    if (source) {
        request.destination = &canvas_;
        request.source = source;
        return op.Execute(request).GetCode();
    }
    CImageBuffer result;
    if (const int32_t code =
            result.Create(canvas_.GetWidth(), canvas_.GetHeight(), canvas_.GetFormat(), canvas_.GetPalette(),
                          canvas_.GetPaletteCount()).GetCode())
        return code;
    request.destination = &result;
    request.source = &canvas_;
    if (const int32_t code = op.Execute(request).GetCode()) return code;
    // Copied into the canvas's own pixels, which may be a client's attached image.
    return CopyImage(canvas_, result) ? keErrNone : keErrBadArgument;
}

int32_t CRasterContext::ReadPixels(CImageBuffer& destination, const IntRect* rect) {
    if (!canvas_.IsAllocated()) return keErrNone;
    IntRect r = rect ? Offset(*rect, -deviceRect_.left, -deviceRect_.top) : ImageBounds(canvas_);
    if (!IntersectIntRects(r, r, ImageBounds(canvas_))) return keErrNone;
    if (const int32_t code =
            destination.Create(r.Width(), r.Height(), canvas_.GetFormat(), canvas_.GetPalette(), canvas_.GetPaletteCount()).GetCode())
        return code;
    return CopyImageRect(destination, ImageBounds(destination), canvas_, r) ? keErrNone : keErrBadArgument;
}

int32_t CRasterContext::WritePixels(CImageBuffer& source, const IntRect* /*rect*/) {
    if (!canvas_.IsAllocated() || !source.IsAllocated()) return keErrNone;
    IntRect overlap;
    if (!IntersectIntRects(overlap, ImageBounds(canvas_), ImageBounds(source))) return keErrNone;
    return CopyImageRect(canvas_, overlap, source, overlap) ? keErrNone : keErrBadArgument;
}

int32_t CRasterContext::AttachImage(CImageBuffer& image) {
    canvas_.Free();
    canvas_.ShareFrom(image);
    if (!canvas_.IsAllocated()) return keErrBadArgument;
    format_ = canvas_.GetAccessFormat();
    SetDeviceGeometry(ImageBounds(canvas_), 1.0);
    SetTransform(nullptr);
    return keErrNone;
}

int32_t CRasterContext::DetachImage() {
    if (!canvas_.IsAllocated()) return keErrBadArgument;
    canvas_.Free();
    return keErrNone;
}
