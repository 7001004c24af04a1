// Paints: what colour each covered pixel gets. A coverage mask hands its alpha to a paint through
// ISpanSink; the paint fetches the colours for the span from its source (a solid colour, an image
// pattern or a checkerboard), weighs them by the coverage, its own opacity and any mask images, and
// composites them onto the canvas row with a row operation (by default "over", CRowBlend 0).
// Every painting is bracketed by Begin and End; the sink operations are valid only in between, and
// the canvas of the render record must outlive the bracket. Paints are counted references that
// belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geometry/path.h"
#include "drawing/paint/image_sampler.h"
#include "drawing/paint/span_kernels.h"
#include "drawing/raster/span_sink.h"
#include "imagecore/geometry/matrix3.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/numeric/numeric_helpers.h"
#include "imagecore/rowops/row_op.h"

// What a paint is told when painting starts.
struct RenderRecord {
    CMatrix3 transform;  // user (or paint) space to canvas space
    IntRect canvasBounds;
    IntRect canvasClip;
    IntRect deviceRect;
    CDoubleRect maskRect;
    SamplingOptions maskOptions{{1, 1, 0, 0}};
    CImageBuffer* canvas = nullptr;
    const CImageBuffer* mask = nullptr;  // null: no context mask
    const CRowOp* rowOp = nullptr;       // null: the paint's default
};

// A request for width pixels of the format into row, for canvas pixels (x .. x + width - 1, y).
inline RowOpSide<uint8_t*> RowRequest(EFormat format, int32_t width, uint8_t* row, int32_t x, int32_t y) {
    RowOpSide<uint8_t*> request;
    request.format = format;
    request.width = width;
    request.row = row;
    request.x = x;
    request.y = y;
    return request;
}

enum EPaintType : int32_t { kePaintSolid = 1, kePaintImage = 6, kePaintChecker = 7 };

// Each pixel's alpha byte a of a BGRA row becomes ScaleAlpha(a, alphas[i]).
void MultiplyAlphaByCoverage(uint8_t* bgra, const uint8_t* alphas, int32_t count);
// True for formats without alpha, and for those with alpha (Index8A, GreyA, BGRA and their 16-bit
// forms) when every alpha is the maximum; false for any other format with alpha.
bool IsImageOpaque(CImageBuffer& image);

class CPaintSource {
public:
    virtual ~CPaintSource() = default;
    // The base allocates a row of canvas width times four bytes.
    virtual bool Begin(const RenderRecord& record);
    virtual bool End();
    virtual bool IsOpaque() const { return false; }
    // Fills request.width pixels in request.format (keFormatNone: BGRA) for canvas pixels
    // (x .., y). A null row means the source's own row buffer. 0, or an error with nothing
    // promised about the row.
    virtual int32_t FetchRow(RowOpSide<uint8_t*>& request) = 0;
    // Fills a canvas rectangle (null: the canvas bounds) straight from the source, pixel
    // (left + i, top + j) fetched at (x + i, y + j).
    virtual bool DrawImage(CImageBuffer& canvas, const IntRect* rect, int32_t x, int32_t y);

protected:
    CGrowBuffer row_;
    int32_t canvasWidth_ = 0;
};

class CSolidColorSource final : public CPaintSource {
public:
    explicit CSolidColorSource(uint32_t colour) : colour_(colour), blend_(colour) {}
    bool Begin(const RenderRecord& record) override;
    bool End() override;
    bool IsOpaque() const override { return (colour_ >> 24) == 255 || paletteIndex_ >= 0; }
    int32_t FetchRow(RowOpSide<uint8_t*>& request) override;
    uint32_t Colour() const { return colour_; }

private:
    uint32_t colour_;
    std::unique_ptr<CRowFill> fill_;
    CRowBlendSolid blend_;
    int32_t paletteIndex_ = -1;
    CRowProcessor processor_;
    EFormat canvasFormat_ = keFormatNone;
};

class CImagePatternSource final : public CPaintSource {
public:
    // The binding of CreateImageSource: 0, or the error that stopped it.
    int32_t Bind(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options);
    bool Begin(const RenderRecord& record) override;
    bool End() override { return true; }
    bool IsOpaque() const override { return opaque_; }
    int32_t FetchRow(RowOpSide<uint8_t*>& request) override;
    const CImageBuffer& Image() const { return image_; }
    const CMatrix3& PatternTransform() const { return pattern_; }

private:
    CMatrix3 pattern_;
    bool opaque_ = false;
    CImageBuffer image_;
    std::unique_ptr<CImageSampler> sampler_;
    SamplingOptions options_{{1, 0, 0, 0}};
    CMatrix3 inverse_;
    uint32_t inverseKind_ = 0;
    bool invertible_ = false;
};

class CCheckerSource final : public CPaintSource {
public:
    CCheckerSource(int32_t cellSize, uint32_t colour1, uint32_t colour2)
        : cellSize_(cellSize), colour1_(colour1), colour2_(colour2) {}
    bool Begin(const RenderRecord& record) override;
    bool IsOpaque() const override { return true; }
    int32_t FetchRow(RowOpSide<uint8_t*>& request) override;

private:
    int32_t cellSize_;
    uint32_t colour1_;
    uint32_t colour2_;
    CGrowBuffer bgra_[2];
    CGrowBuffer working_[2];
    EFormat workingFormat_ = keFormatBGRA;
    int32_t bytesPerPixel_ = 4;
    IntRect deviceRect_;
};

class CPaint : public CRefCounted, public ISpanSink {
public:
    CPaint(EPaintType type, std::unique_ptr<CPaintSource> source);
    ~CPaint() override;
    CPaint(const CPaint&) = delete;
    CPaint& operator=(const CPaint&) = delete;

    bool Begin(const RenderRecord& record);
    bool End();
    EPaintType GetType() const { return type_; }
    void SetOpacity(uint8_t opacity) { opacity_ = effectiveOpacity_ = opacity; }
    uint8_t GetOpacity() const { return opacity_; }
    // Painting replaces the pixels: the default row operation, full opacity, no mask of either kind
    // and an opaque source.
    bool IsOpaqueCopy() const;
    // 102 when the mask source cannot be made, else 0.
    int32_t SetMask(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options);
    CPaintSource& Source() { return *source_; }

    void FillSpan(int32_t x, int32_t y, uint8_t alpha, int32_t length) override;
    void FillCoverageRun(int32_t x, int32_t y, const uint8_t* alphas, int32_t length) override;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha) override;

private:
    bool ClipSpan(int32_t& x, int32_t y, int32_t& length, int32_t* skipped) const;
    bool ForcesFullCoverage() const;
    // The colours for the span in the colour buffer, with both masks multiplied in; false when a
    // source could not deliver them.
    bool FetchColours(int32_t x, int32_t y, int32_t length);
    void Composite(int32_t x, int32_t y, int32_t length);

    EPaintType type_;
    RowOpArgs args_;
    RenderRecord record_;
    bool begun_ = false;
    const CRowOp* rowOp_ = nullptr;
    bool defaultOp_ = true;
    CGrowBuffer colours_;
    CGrowBuffer maskRow_;
    CRowProcessor processor_;
    uint8_t opacity_ = 255;
    uint8_t effectiveOpacity_ = 255;
    const uint32_t* paletteCached_ = nullptr;
    std::unique_ptr<CImagePatternSource> ownMask_;
    std::unique_ptr<CImagePatternSource> contextMask_;
    std::unique_ptr<CPaintSource> source_;
};

// Null when out of memory, or (image paints) when the image cannot be bound, or (checker) when
// the cell size is not positive.
CPaint* CreateSolidPaint(uint32_t colour);
CPaint* CreateImagePaint(CImageBuffer& image, bool copy, const CMatrix3* transform, const SamplingOptions* options);
CPaint* CreateCheckerPaint(int32_t cellSize, uint32_t colour1, uint32_t colour2);
std::unique_ptr<CImagePatternSource> CreateImageSource(CImageBuffer& image, bool copy, const CMatrix3* transform,
                                                       const SamplingOptions* options);

// Holds one reference on a paint.
struct PaintReleaser {
    void operator()(CPaint* paint) const {
        if (paint) paint->Release();
    }
};
using PaintRef = std::unique_ptr<CPaint, PaintReleaser>;
