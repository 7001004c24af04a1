#include "imagecore/imageop/image_op.h"

#include <memory>
#include <new>
#include <optional>

#include "imagecore/image/image_buffer.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/imageop/row_helpers_p.h"
#include "imagecore/progress/timing.h"
#include "imagecore/rowops/row_op.h"

namespace {

// ---- the normal composite of straight-alpha rows that lets a result through a mask

uint32_t LerpWeighted(uint32_t d, uint32_t s, uint32_t w) {
    return s > d ? d + (((s - d) * uint64_t{w} + 32768) >> 16) : d - (((d - s) * uint64_t{w} + 32768) >> 16);
}

template <class T>
void OverRow(const CRowOp&, const RowOpArgs& args) {
    constexpr bool wide = sizeof(T) == 2;
    T* d = reinterpret_cast<T*>(args.destination.row);
    const T* s = reinterpret_cast<const T*>(args.source.row);
    for (int32_t i = 0; i < args.destination.width; ++i, d += 4, s += 4) {
        const uint32_t sa = s[3], da = d[3];
        if (sa == 0) continue;
        const uint32_t ar = da + sa - (wide ? Mix16(da, sa) : Mix8(da, sa));
        const uint32_t f = ar == sa ? 65536 : ar == 0 ? 0 : static_cast<uint32_t>((uint64_t{sa} * 65536 + ar / 2) / ar);
        for (int c = 0; c < 3; ++c) d[c] = static_cast<T>(LerpWeighted(d[c], s[c], f));
        d[3] = static_cast<T>(ar);
    }
}

// Other formats with alpha reach these two through the working formats.
constexpr RowKernelEntry kOverTable[] = {
    {keFormatBGRA, keFormatBGRA, keVariantPlain, OverRow<uint8_t>},
    {keFormatBGRA_u16, keFormatBGRA_u16, keVariantPlain, OverRow<uint16_t>},
};

class COverComposite final : public CRowOp {
public:
    COverComposite() : CRowOp(keRoRowBlend) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<COverComposite>(); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const override {
        return FindRowKernel(kOverTable, destination, source, mode);
    }
};

bool RunRows(const CRowOp& op, CImageBuffer& destination, CImageBuffer* source, const IntRect& d, const IntRect& s,
             CProgress* progress) {
    if (d.Width() != s.Width() || d.Height() != s.Height()) return false;
    if (!RectInsideImage(d, destination) || (source && !RectInsideImage(s, *source))) return false;
    RowOpArgs args;
    args.SetDestination(destination, d.left, d.top);
    if (source) args.SetSource(*source, s.left, s.top);
    CRowProcessor processor;
    if (!processor.Bind(op, args, keKernelBest)) return false;
    if (d.IsEmpty()) return true;

    CRowProgress rows(progress, d.Height());
    for (int32_t k = 0; k < d.Height(); ++k) {
        if (rows.StopBefore(k)) return false;
        CHeldRow to(destination, d.top + k, d.left, d.Width());
        std::optional<CHeldRow> from;
        if (source) from.emplace(*source, s.top + k, s.left, s.Width());
        if (!to.Row() || (from && !from->Row())) return false;
        args.destination.width = args.source.width = d.Width();
        args.destination.row = to.Row();
        args.destination.y = d.top + k;
        args.destination.imageWidth = destination.GetWidth();
        args.destination.imageHeight = destination.GetHeight();
        if (from) {
            args.source.row = from->Row();
            args.source.y = s.top + k;
            args.source.imageWidth = source->GetWidth();
            args.source.imageHeight = source->GetHeight();
        }
        if (processor.Run(args).GetCode() != 0) return false;
    }
    return true;
}

template <class Side>
void SetSide(Side& side, const CImageBuffer& image, int32_t x, int32_t y) {
    side.format = image.GetAccessFormat();
    side.paletteCount = image.GetPaletteCount();
    side.palette = image.GetPalette();
    side.x = x;
    side.y = y;
}

}  // namespace

void RowOpArgs::SetDestination(const CImageBuffer& image, int32_t x, int32_t y) { SetSide(destination, image, x, y); }
void RowOpArgs::SetSource(const CImageBuffer& image, int32_t x, int32_t y) { SetSide(source, image, x, y); }

// ---- CImageOp

bool CImageOp::GetSourceRect(CDoubleRect& out, const CDoubleRect& area, const double*) const {
    out = area;
    return true;
}

double CImageOp::EstimateSeconds(int32_t width, int32_t height) const {
    const int32_t mhz = GetCpuMHz();
    if (mhz <= 0) return 0;
    return double(width) * double(height) * cyclesPerPixel_ / (double(mhz) * 1e6);
}

CErrorResult CImageOp::Apply(CImageBuffer& destination, CImageBuffer* source) {
    ImageOpRequest request;
    const IntRect whole{0, 0, destination.GetWidth(), destination.GetHeight()};
    request.bounds = request.target = request.operation = whole;
    request.destination = &destination;
    request.source = source;
    const int32_t code = Run(request);
    return code ? CErrorResult(code) : CErrorResult();
}

CErrorResult CImageOp::Execute(const ImageOpRequest& request) {
    const int32_t code = request.mask ? RunThroughMask(request) : Run(request);
    return code ? CErrorResult(code) : CErrorResult();
}

int32_t CImageOp::RunThroughMask(const ImageOpRequest& request) {
    const IntRect& r = request.maskRect;
    const int32_t w = r.Width(), h = r.Height();
    if (w < 1 || h < 1 || !request.mask || !request.destination) return keErrBadArgument;
    CImageBuffer& destination = *request.destination;
    CImageBuffer& before = request.source ? *request.source : destination;
    CImageBuffer& mask = *request.mask;
    if (!RectInsideImage(r, destination) || !RectInsideImage(r, before) || mask.GetWidth() < w || mask.GetHeight() < h)
        return keErrBadArgument;

    const EFormat destinationFormat = destination.GetAccessFormat();
    const CPixelFormat work(CPixelFormat(destinationFormat).WithAlpha());
    const EFormat grey = work.Is16BitChannels() ? keFormatGrey_u16 : keFormatGrey;

    const CRowCopy copy;
    CRowMask maskOp;
    const COverComposite over;
    CRowStage toWork(copy, work, destinationFormat);
    CRowStage masked(maskOp, work, mask.GetAccessFormat());
    CRowStage composite(over, work, work);
    CRowStage toDestination(copy, destinationFormat, work);
    CRowStage alphaOut(CChannelGet(keChannelNumberAlpha), grey, work);
    CRowStage alphaIn(CChannelSet(keChannelNumberAlpha), work, grey);
    if (!toWork.IsBound() || !masked.IsBound() || !composite.IsBound() || !toDestination.IsBound() ||
        (request.keepAlpha && (!alphaOut.IsBound() || !alphaIn.IsBound())))
        return keErrBadArgument;
    for (CRowStage* stage : {&toWork, &composite, &toDestination}) {
        stage->Args().destination.palette = stage->Args().source.palette = destination.GetPalette();
        stage->Args().destination.paletteCount = stage->Args().source.paletteCount = destination.GetPaletteCount();
    }

    CImageBuffer earlier;
    if (const int32_t code = earlier.Create(w, h, work, destination.GetPalette(), destination.GetPaletteCount(), false)
                                 .GetCode())
        return code;
    if (!CopyImageRect(earlier, IntRect{0, 0, w, h}, before, r)) return keErrBadArgument;

    if (const int32_t code = Run(request)) return code;

    const std::size_t rowBytes = (std::size_t(w) * work.GetBitsPerPixel() + 7) / 8;
    std::unique_ptr<uint8_t[]> result(new (std::nothrow) uint8_t[rowBytes]);
    std::unique_ptr<uint8_t[]> alpha(new (std::nothrow) uint8_t[2 * std::size_t(w)]);
    if (!result || !alpha) return keErrOutOfMemory;

    for (int32_t k = 0; k < h; ++k) {
        CHeldRow pixels(destination, r.top + k, r.left, w);
        CHeldRow weights(mask, k, 0, w);
        CHeldRow kept(earlier, k, 0, w);
        if (!pixels.Row() || !weights.Row() || !kept.Row()) return keErrBadArgument;
        toWork.Run(w, result.get(), pixels.Row()).GetCode();
        masked.Run(w, result.get(), weights.Row()).GetCode();
        if (request.keepAlpha) alphaOut.Run(w, alpha.get(), kept.Row()).GetCode();
        composite.Run(w, kept.Row(), result.get()).GetCode();
        if (request.keepAlpha) alphaIn.Run(w, kept.Row(), alpha.get()).GetCode();
        toDestination.Run(w, pixels.Row(), kept.Row()).GetCode();
    }
    return 0;
}

// ---- drivers

void GetRectOrImageBounds(IntRect& out, const CImageBuffer& image, const IntRect* rect) {
    out = rect && !rect->IsEmpty() ? *rect : IntRect{0, 0, image.GetWidth(), image.GetHeight()};
}

void ClipRectToImage(IntRect& out, const CImageBuffer& image, const IntRect* rect) {
    const IntRect bounds{0, 0, image.GetWidth(), image.GetHeight()};
    if (!rect) {
        out = bounds;
        return;
    }
    IntersectIntRects(out, bounds, *rect);
}

bool ApplyRowOp(const CRowOp& op, CImageBuffer& destination, CImageBuffer* source, const IntRect* destinationRect,
                const IntRect* sourceRect, CProgress* progress) {
    const IntRect d = destinationRect ? *destinationRect : IntRect{0, 0, destination.GetWidth(), destination.GetHeight()};
    IntRect s = d;
    if (source) s = sourceRect ? *sourceRect : IntRect{0, 0, source->GetWidth(), source->GetHeight()};
    return RunRows(op, destination, source, d, s, progress);
}

bool CopyImageRect(CImageBuffer& destination, const IntRect& destinationRect, CImageBuffer& source,
                   const IntRect& sourceRect) {
    return RunRows(CRowCopy(), destination, &source, destinationRect, sourceRect, nullptr);
}

bool CopyImage(CImageBuffer& destination, CImageBuffer& source) {
    const IntRect whole{0, 0, destination.GetWidth(), destination.GetHeight()};
    return CopyImageRect(destination, whole, source, whole);
}
