// The raster context: a drawing context over a canvas image in memory. It paints coverages and
// 8-bit masks with paints, fills rectangles, copies, resamples and transforms images into the
// canvas, reads and writes pixels, scrolls, and takes glyphs from the text engine.
// Image drawing reads only the part of an image that exists: a target reaching past the image's
// rows or columns draws nothing there. The canvas is re-created only when SetDeviceRect changes
// its size.
#pragma once

#include <cstdint>

#include "drawing/context/draw_context.h"

class CRasterContext final : public CDrawContext {
public:
    explicit CRasterContext(EFormat format) : CDrawContext(format) {}
    ~CRasterContext() override;

    int32_t GetDeviceKind() override { return 0; }
    // Same canvas size: the pixels stay; another size: a zero-filled canvas.
    CErrorResult SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) override;
    bool Scroll(int32_t dx, int32_t dy, const IntRect* rect) override;
    void FillRect(const IntRect* rect) override;
    bool FillCoverage(ICoverage* coverage) override;
    bool StrokeCoverage(ICoverage* coverage) override;
    // point: its left and top are the position; false when the device transform is not a
    // translation.
    bool FillMaskImage(CImageBuffer& image, const IntRect* point) override;
    bool StrokeMaskImage(CImageBuffer& image, const IntRect* point) override;
    bool GetPalette(PaletteInfo& palette) override;
    bool PrepareCompatible(IDrawContext& other, const IntRect* rect, double scale) override;
    bool DrawContext(IDrawContext& other, const IntRect* rect, const CRowOp* op) override;
    // The operation runs on the canvas (from the source image when one is given) over the
    // rectangle; 0 or its error.
    int32_t ApplyImageOp(CImageOp& op, const IntRect* rect, CImageBuffer* source) override;
    bool DrawImageSampled(const CRowOp& op, const IntRect* rect, CImageBuffer& image, const IntRect* source,
                          const SamplingOptions* options, bool flag) override;
    bool DrawImage(const CRowOp& op, const IntRect* rect, CImageBuffer* image, const IntRect* source) override;
    bool DrawImageTransformed(const CRowOp& op, const IntRect* rect, CImageBuffer& image, const CMatrix3& transform,
                              const SamplingOptions* options) override;
    // 0, or 102 when the paint or the coverage cannot be made, 101 for an image without pixels.
    int32_t DrawImageAntialiased(CImageBuffer& image, const CDoubleRect& rect, int32_t samplingMode,
                                 int32_t samplingWord, const CRowOp* op) override;
    bool DrawImageOnChecker(CImageBuffer& image, int32_t cellSize, uint32_t colour1, uint32_t colour2, int32_t x,
                            int32_t y) override;
    int32_t ReadPixels(CImageBuffer& destination, const IntRect* rect) override;
    int32_t WritePixels(CImageBuffer& source, const IntRect* rect) override;
    int32_t AttachImage(CImageBuffer& image) override;
    int32_t DetachImage() override;
    CImageBuffer* GetImage() override { return &canvas_; }

    using CDrawContext::RenderPath;
    bool RenderPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption,
                    const CMatrix3* transform) override;
    bool DrawMaskAt(CImageBuffer& mask, const DoublePoint& point) override;
    bool CanDrawGlyphBitmaps() override;

    // Paints a coverage in canvas space; true when either is null.
    bool PaintCoverage(CPaint* paint, ICoverage* coverage);

protected:
    bool PaintCanvasPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption) override;

private:
    static constexpr int32_t kNotScaledOnly = -1;
    // The image scaled and moved onto the canvas by the image core's resampling, when the device
    // transform only scales and moves and the image covers what shows; else kNotScaledOnly.
    int32_t DrawScaledImage(CImageBuffer& image, const CDoubleRect& rect, double sx, double sy, int32_t samplingMode);
    RenderRecord MakeRecord(const CPaint* paint);
    bool PaintDeviceCoverage(CPaint* paint, ICoverage* coverage);
    bool PaintMaskImage(CImageBuffer& image, const IntRect* point, CPaint* paint);
    // Runs the row operation over the target (canvas space) with source rows from the image at
    // (sourceX, sourceY) on, or with a sampler when one is given.
    bool RunRows(const CRowOp& op, const IntRect& target, CImageBuffer* image, int32_t sourceX, int32_t sourceY,
                 class CImageSampler* sampler, const CMatrix3* inverse);

    CImageBuffer canvas_;
};

CRasterContext* CreateRasterContext(EFormat format);
