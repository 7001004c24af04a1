// Drawing contexts: the object through which a client draws into an image. A context holds the
// drawing state (format, device rectangle and scale, clip, transforms, fill and stroke paints with
// their opacities and row operations, pen, quality, mask image, text settings) and a stack of saved
// states, and turns paths, coverages, images and text into pixels.
// Three spaces: user space (what drawing calls take), device space (the user transform's image)
// and canvas space, where a device point p lies at (p - device origin) x scale. The device
// transform takes user points to canvas space in one step.
// Paints, fonts, base-line paths and warp objects are counted: a context and each saved state hold
// one reference per slot. Row operations are owned: a context keeps clones. A context belongs to
// one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/curve_fit.h"
#include "drawing/geometry/path.h"
#include "drawing/paint/paint.h"
#include "drawing/raster/coverage.h"
#include "drawing/text/glyph_types.h"
#include "imagecore/geometry/matrix3.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/imageop/image_op.h"

class CTextString;

struct OperationWindow {
    bool enabled = false;
    int32_t counter = 0;
    int32_t first = 0;
    int32_t last = 0;
};

enum EOperationWindowFlags : int32_t {
    keWindowSetEnabled = 1,
    keWindowGetEnabled = 2,
    keWindowGetNext = 4,
    keWindowSetNext = 8,
    keWindowGetRange = 16,
    keWindowSetRange = 32,
};

struct OperationWindowRecord {
    int32_t flags = 0;
    int32_t enabled = 0;
    int32_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
};

class CDrawContext;

// The part of a context's state that SaveState keeps and RestoreState brings back: the paints,
// font, base-line path and warp object are counted references, the row operations owned copies.
struct CDrawState {
    uint8_t fillOpacity = 255;
    uint8_t strokeOpacity = 255;
    std::unique_ptr<CRowOp> fillRowOp;  // null: the paint's default
    std::unique_ptr<CRowOp> strokeRowOp;
    IntRect canvasClip;
    IntRect deviceClip;
    double scale = 1.0;
    CDoubleRect maskRect;
    SamplingOptions maskOptions{{1, 1, 0, 0}};
    CMatrix3 userTransform;
    CMatrix3 deviceTransform;
    CMatrix3 paintTransform;
    bool usePaintTransform = false;
    CPaint* fillPaint = nullptr;
    CPaint* strokePaint = nullptr;
    PenSettings pen;
    RenderQuality quality;
    TextSettings text;
};

struct PaletteInfo {
    int32_t count = 0;
    const uint32_t* palette = nullptr;
};

// The drawing-context interface: the state operations, then the pixel-level ones a concrete
// context supplies. Device rectangles are in device space, paths and points in user space.
class IDrawContext {
public:
    virtual ~IDrawContext() = default;
    // 0 for a raster context; a kind other than 1 drops hidden sub-paths from fills.
    virtual int32_t GetDeviceKind() = 0;
    // The old format.
    virtual EFormat SetFormat(EFormat format) = 0;
    virtual EFormat GetFormat() const = 0;
    virtual bool GetPalette(PaletteInfo& palette) = 0;
    virtual CErrorResult SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) = 0;
    // The device rectangle when device is set, else the canvas bounds.
    virtual IntRect GetBounds(bool device) const = 0;
    // Null: the whole device rectangle.
    virtual void SetClipRect(const IntRect* rect) = 0;
    virtual IntRect GetClipRect() const = 0;
    // The canvas pixel at p + (dx, dy) moves to p, within the canvas rectangle (null: all of it).
    virtual bool Scroll(int32_t dx, int32_t dy, const IntRect* rect) = 0;
    virtual const CMatrix3& GetTransform() const = 0;
    virtual void SetTransform(const CMatrix3* matrix) = 0;
    virtual void SetPaintTransform(const CMatrix3* matrix) = 0;
    virtual void UsePaintTransform(bool use) = 0;
    virtual bool SaveState() = 0;
    virtual bool RestoreState() = 0;
    virtual bool RestoreAllStates() = 0;
    virtual CPaint* GetFillPaint() const = 0;
    virtual bool IsFillPaintOpaque() const = 0;
    virtual bool SetFillOpacity(uint8_t opacity) = 0;
    // false only when the operation could not be copied.
    virtual bool SetFillRowOp(const CRowOp* op) = 0;
    virtual bool SetFillPaint(CPaint* paint) = 0;
    virtual void FillRect(const IntRect* rect) = 0;
    virtual CPaint* GetStrokePaint() const = 0;
    virtual bool IsStrokePaintOpaque() const = 0;
    virtual bool SetStrokeOpacity(uint8_t opacity) = 0;
    virtual bool SetStrokeRowOp(const CRowOp* op) = 0;
    virtual bool SetStrokePaint(CPaint* paint) = 0;
    // Each answers the old value. Line-end index 0..3 sets one entry, -2 all four (answering -1,
    // or (0, 0) for the scales); any other index changes nothing.
    virtual double SetLineWidth(double width, bool deviceUnits) = 0;
    virtual double SetMiterLimit(double limit) = 0;
    virtual int32_t SetLineJoin(int32_t kind) = 0;
    virtual int32_t SetLineEndKind(int32_t kind, int32_t index) = 0;
    virtual DoublePoint SetLineEndScale(double scaleX, double scaleY, int32_t index) = 0;
    // A null array or a count below 1 means no dashes; false when memory runs out (no dashes then).
    virtual bool SetDash(const double* dashes, int32_t count, double offset) = 0;
    // Masks in device space, which outlive the call; null when they cannot be made.
    virtual ICoverage* CreateFillCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) = 0;
    virtual ICoverage* CreateStrokeCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) = 0;
    virtual bool FillCoverage(ICoverage* coverage) = 0;
    virtual bool StrokeCoverage(ICoverage* coverage) = 0;
    // Shares the image's pixels; null clears the mask image.
    virtual void SetMaskImage(const CImageBuffer* image, const CDoubleRect* rect, const SamplingOptions* options) = 0;
    virtual bool FillMaskImage(CImageBuffer& image, const IntRect* point) = 0;
    virtual bool StrokeMaskImage(CImageBuffer& image, const IntRect* point) = 0;
    virtual bool StrokePath(IPathIterator* path, const CMatrix3* transform) = 0;
    virtual bool FillPath(IPathIterator* path, const CMatrix3* transform) = 0;
    virtual IFont* SetFont(IFont* font) = 0;
    virtual IFont* GetFont() const = 0;
    virtual DoublePoint GetTextOrigin() const = 0;
    virtual void SetTextOrigin(double x, double y) = 0;
    virtual void SetTextScale(double scale) = 0;
    virtual void SetTextPath(CTextGuide* baseLine, bool bend, CRefCounted* warp) = 0;
    // The count of records written, or -1.
    virtual int32_t GetGlyphMetrics(GlyphRecord* records, int32_t maximum, CTextString& text) = 0;
    virtual bool DrawText(CTextString& text) = 0;
    virtual const TextSettings& GetTextSettings() const = 0;
    virtual int32_t SetSupersampling(int32_t factor) = 0;
    virtual int32_t GetSupersampling() const = 0;
    virtual int32_t SetAntialiasMode(int32_t mode) = 0;
    virtual int32_t GetAntialiasMode() const = 0;
    virtual double SetFlatness(double flatness) = 0;
    virtual int32_t SetScanOption(int32_t word) = 0;
    virtual int32_t GetScanOption() const = 0;
    virtual void SetThinLines(bool on) = 0;
    virtual void GetGlyphBitmapLimit(bool& flag, int32_t& limit) const = 0;
    virtual void SetGlyphBitmapLimit(bool flag, int32_t limit) = 0;
    virtual const RenderQuality& GetQuality() const = 0;
    virtual bool PrepareCompatible(IDrawContext& other, const IntRect* rect, double scale) = 0;
    virtual bool DrawContext(IDrawContext& other, const IntRect* rect, const CRowOp* op) = 0;
    virtual int32_t ApplyImageOp(CImageOp& op, const IntRect* rect, CImageBuffer* source) = 0;
    virtual bool DrawImageSampled(const CRowOp& op, const IntRect* rect, CImageBuffer& image, const IntRect* source,
                                  const SamplingOptions* options, bool flag) = 0;
    virtual bool DrawImage(const CRowOp& op, const IntRect* rect, CImageBuffer* image, const IntRect* source) = 0;
    virtual bool DrawImageTransformed(const CRowOp& op, const IntRect* rect, CImageBuffer& image,
                                      const CMatrix3& transform, const SamplingOptions* options) = 0;
    virtual int32_t DrawImageAntialiased(CImageBuffer& image, const CDoubleRect& rect, int32_t samplingMode,
                                         int32_t samplingWord, const CRowOp* op) = 0;
    virtual bool DrawImageOnChecker(CImageBuffer& image, int32_t cellSize, uint32_t colour1, uint32_t colour2,
                                    int32_t x, int32_t y) = 0;
    virtual int32_t ReadPixels(CImageBuffer& destination, const IntRect* rect) = 0;
    virtual int32_t WritePixels(CImageBuffer& source, const IntRect* rect) = 0;
    virtual int32_t AttachImage(CImageBuffer& image) = 0;
    virtual int32_t DetachImage() = 0;
    virtual bool SetOperationWindow(OperationWindowRecord&) { return false; }
    virtual CImageBuffer* GetImage() { return nullptr; }
};

class CDrawContext : public IDrawContext, public IRenderTarget {
public:
    explicit CDrawContext(EFormat format);
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    EFormat SetFormat(EFormat format) override;
    EFormat GetFormat() const override { return format_; }
    CErrorResult SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) override;
    IntRect GetBounds(bool device) const override { return device ? deviceRect_ : canvasBounds_; }
    void SetClipRect(const IntRect* rect) override;
    IntRect GetClipRect() const override { return state_.deviceClip; }
    const IntRect& GetCanvasClip() const { return state_.canvasClip; }
    double GetScale() const { return state_.scale; }
    const CMatrix3& GetTransform() const override { return state_.userTransform; }
    const CMatrix3& GetDeviceTransform() const { return state_.deviceTransform; }
    void SetTransform(const CMatrix3* matrix) override;
    void SetPaintTransform(const CMatrix3* matrix) override;
    void UsePaintTransform(bool use) override { state_.usePaintTransform = use; }
    bool SaveState() override;
    bool RestoreState() override;
    bool RestoreAllStates() override;
    int32_t SavedStateCount() const;

    CPaint* GetFillPaint() const override { return state_.fillPaint; }
    bool IsFillPaintOpaque() const override { return state_.fillPaint && state_.fillPaint->IsOpaqueCopy(); }
    bool SetFillOpacity(uint8_t opacity) override;
    bool SetFillRowOp(const CRowOp* op) override;
    bool SetFillPaint(CPaint* paint) override;
    CPaint* GetStrokePaint() const override { return state_.strokePaint; }
    bool IsStrokePaintOpaque() const override { return state_.strokePaint && state_.strokePaint->IsOpaqueCopy(); }
    bool SetStrokeOpacity(uint8_t opacity) override;
    bool SetStrokeRowOp(const CRowOp* op) override;
    bool SetStrokePaint(CPaint* paint) override;
    const CRowOp* GetFillRowOp() const { return state_.fillRowOp.get(); }
    const CRowOp* GetStrokeRowOp() const { return state_.strokeRowOp.get(); }

    double SetLineWidth(double width, bool deviceUnits) override;
    double SetMiterLimit(double limit) override;
    int32_t SetLineJoin(int32_t kind) override;
    int32_t SetLineEndKind(int32_t kind, int32_t index) override;
    DoublePoint SetLineEndScale(double scaleX, double scaleY, int32_t index) override;
    bool SetDash(const double* dashes, int32_t count, double offset) override;
    const PenSettings& GetPen() const { return state_.pen; }

    ICoverage* CreateFillCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) override;
    ICoverage* CreateStrokeCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) override;
    void SetMaskImage(const CImageBuffer* image, const CDoubleRect* rect, const SamplingOptions* options) override;
    bool StrokePath(IPathIterator* path, const CMatrix3* transform) override;
    bool FillPath(IPathIterator* path, const CMatrix3* transform) override;

    IFont* SetFont(IFont* font) override;
    IFont* GetFont() const override { return state_.text.font; }
    DoublePoint GetTextOrigin() const override { return state_.text.origin; }
    void SetTextOrigin(double x, double y) override { state_.text.origin = {x, y}; }
    void SetTextScale(double scale) override { state_.text.textScale = scale; }
    void SetTextPath(CTextGuide* baseLine, bool bend, CRefCounted* warp) override;
    int32_t GetGlyphMetrics(GlyphRecord* records, int32_t maximum, CTextString& text) override;
    bool DrawText(CTextString& text) override;
    const TextSettings& GetTextSettings() const override { return state_.text; }

    int32_t SetSupersampling(int32_t factor) override;
    int32_t GetSupersampling() const override { return state_.quality.supersampling; }
    int32_t SetAntialiasMode(int32_t mode) override;
    int32_t GetAntialiasMode() const override { return state_.quality.antialiasMode; }
    double SetFlatness(double flatness) override;
    int32_t SetScanOption(int32_t word) override;
    int32_t GetScanOption() const override { return state_.quality.scanOption; }
    void SetThinLines(bool on) override { state_.quality.thinLines = on ? 1 : 0; }
    void GetGlyphBitmapLimit(bool& flag, int32_t& limit) const override;
    void SetGlyphBitmapLimit(bool flag, int32_t limit) override;
    const RenderQuality& GetQuality() const override { return state_.quality; }

    bool SetOperationWindow(OperationWindowRecord& record) override;

    // The common end of every path fill and stroke: the path through the device transform (and
    // the given one) into a coverage painted with the paint.
    virtual bool RenderPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption,
                            const CMatrix3* transform) = 0;
    bool RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) override;

    IntRect DeviceToCanvas(const IntRect& rect) const;
    IntRect CanvasToDevice(const IntRect& rect) const;

protected:
    // A canvas mask moved into device space, or its run-mask copy when asked and one can be made;
    // takes the caller's reference.
    ICoverage* ToDeviceCoverage(ICoverage* coverage, bool runMask) const;
    // Counts one operation; false when the window leaves it out.
    bool CountOperation();
    // The path, already in canvas space, as a coverage painted with the paint.
    virtual bool PaintCanvasPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption) = 0;
    void SetDeviceGeometry(const IntRect& device, double scale);
    void SetCanvasBounds(const IntRect& bounds) { canvasBounds_ = bounds; }

    CImageBuffer mask_;
    EFormat format_;
    IntRect canvasBounds_;
    IntRect deviceRect_;
    CDrawState state_;
    std::vector<std::unique_ptr<CDrawState>> saved_;  // newest last
    OperationWindow window_;
};

// The engine's global object table: set up and torn down with the image core.
bool AllocGlobalObjectTable();
void FreeGlobalObjectTable();
// Installs the drawing engine's set-up and tear-down as the image core's start-up hooks.
void InstallDrawingEngineHooks();
// Deletes a context or another engine object.
void DeleteEngineObject(CDrawContext* context);
