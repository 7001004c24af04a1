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
#include "imagecore/geometry/matrix3.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/imageop/image_op.h"

class IFont;
class CTextString;

// The guide a text is laid along (the caller's object): counted, and a fitting guide.
class CTextGuide : public CRefCounted, public IFitGuide {};

struct TextSettings {
    IFont* font = nullptr;
    DoublePoint origin;
    CTextGuide* baseLine = nullptr;
    CRefCounted* warp = nullptr;  // present: glyphs bend along the base line
    bool bend = false;
    double textScale = 1.0;
};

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

// One glyph's metrics: the advance is (values[4], values[5]); the rest is the font's own.
struct GlyphRecord {
    double values[6] = {};
};

// How the text engine hands glyphs to a context.
class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    // Fills, then strokes with the width in device units; true when both succeeded.
    virtual bool RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) = 0;
    // An 8-bit coverage image painted with the fill paint at the point (canvas space).
    virtual bool DrawMaskAt(CImageBuffer& mask, const DoublePoint& point) = 0;
    virtual bool CanDrawGlyphBitmaps() = 0;
    virtual bool AcceptsGlyphs() { return true; }
};

class CDrawContext;

// The state a SaveState keeps.
struct CDrawState;

class CDrawContext : public IRenderTarget {
public:
    explicit CDrawContext(EFormat format);
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    virtual int32_t GetDeviceKind() = 0;
    EFormat SetFormat(EFormat format);
    EFormat GetFormat() const { return format_; }
    virtual CErrorResult SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale);
    IntRect GetBounds(bool device) const { return device ? deviceRect_ : canvasBounds_; }
    void SetClipRect(const IntRect* rect);
    IntRect GetClipRect() const { return deviceClip_; }
    const IntRect& GetCanvasClip() const { return canvasClip_; }
    double GetScale() const { return scale_; }
    virtual bool Scroll(int32_t dx, int32_t dy, const IntRect* rect) = 0;
    const CMatrix3& GetTransform() const { return userTransform_; }
    const CMatrix3& GetDeviceTransform() const { return deviceTransform_; }
    void SetTransform(const CMatrix3* matrix);
    void SetPaintTransform(const CMatrix3* matrix);
    void UsePaintTransform(bool use) { usePaintTransform_ = use; }
    bool SaveState();
    bool RestoreState();
    bool RestoreAllStates();
    int32_t SavedStateCount() const;

    CPaint* GetFillPaint() const { return fillPaint_; }
    bool IsFillPaintOpaque() const { return fillPaint_ && fillPaint_->IsOpaqueCopy(); }
    bool SetFillOpacity(uint8_t opacity);
    bool SetFillRowOp(const CRowOp* op);
    bool SetFillPaint(CPaint* paint);
    virtual void FillRect(const IntRect* rect) = 0;
    CPaint* GetStrokePaint() const { return strokePaint_; }
    bool IsStrokePaintOpaque() const { return strokePaint_ && strokePaint_->IsOpaqueCopy(); }
    bool SetStrokeOpacity(uint8_t opacity);
    bool SetStrokeRowOp(const CRowOp* op);
    bool SetStrokePaint(CPaint* paint);
    const CRowOp* GetFillRowOp() const { return fillRowOp_.get(); }
    const CRowOp* GetStrokeRowOp() const { return strokeRowOp_.get(); }

    double SetLineWidth(double width, bool deviceUnits);
    double SetMiterLimit(double limit);
    int32_t SetLineJoin(int32_t kind);
    int32_t SetLineEndKind(int32_t kind, int32_t index);
    DoublePoint SetLineEndScale(double scaleX, double scaleY, int32_t index);
    bool SetDash(const double* dashes, int32_t count, double offset);
    const PenSettings& GetPen() const { return pen_; }

    ICoverage* CreateFillCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip);
    ICoverage* CreateStrokeCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip);
    virtual bool FillCoverage(ICoverage* coverage) = 0;
    virtual bool StrokeCoverage(ICoverage* coverage) = 0;
    void SetMaskImage(const CImageBuffer* image, const CDoubleRect* rect, const SamplingOptions* options);
    virtual bool FillMaskImage(CImageBuffer& image, const IntRect* point) = 0;
    virtual bool StrokeMaskImage(CImageBuffer& image, const IntRect* point) = 0;
    bool StrokePath(IPathIterator* path, const CMatrix3* transform);
    bool FillPath(IPathIterator* path, const CMatrix3* transform);

    IFont* SetFont(IFont* font);
    IFont* GetFont() const { return text_.font; }
    DoublePoint GetTextOrigin() const { return text_.origin; }
    void SetTextOrigin(double x, double y) { text_.origin = {x, y}; }
    void SetTextScale(double scale) { text_.textScale = scale; }
    void SetTextPath(CTextGuide* baseLine, bool bend, CRefCounted* warp);
    int32_t GetGlyphMetrics(GlyphRecord* records, int32_t maximum, CTextString& text);
    bool DrawText(CTextString& text);
    const TextSettings& GetTextSettings() const { return text_; }

    int32_t SetSupersampling(int32_t factor);
    int32_t GetSupersampling() const { return quality_.supersampling; }
    int32_t SetAntialiasMode(int32_t mode);
    int32_t GetAntialiasMode() const { return quality_.antialiasMode; }
    double SetFlatness(double flatness);
    int32_t SetScanOption(int32_t word);
    int32_t GetScanOption() const { return quality_.scanOption; }
    void SetThinLines(bool on) { quality_.thinLines = on ? 1 : 0; }
    void GetGlyphBitmapLimit(bool& flag, int32_t& limit) const;
    void SetGlyphBitmapLimit(bool flag, int32_t limit);
    const RenderQuality& GetQuality() const { return quality_; }

    bool SetOperationWindow(OperationWindowRecord& record);
    virtual CImageBuffer* GetImage() { return nullptr; }

    // The common end of every path fill and stroke: the path through the device transform (and
    // the given one) into a coverage painted with the paint.
    virtual bool RenderPath(IPathIterator* path, int32_t pathMode, CPaint* paint, int32_t scanOption,
                            const CMatrix3* transform) = 0;
    bool RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) override;

    IntRect DeviceToCanvas(const IntRect& rect) const;
    IntRect CanvasToDevice(const IntRect& rect) const;

protected:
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
    uint8_t fillOpacity_ = 255;
    uint8_t strokeOpacity_ = 255;
    std::unique_ptr<CRowOp> fillRowOp_;
    std::unique_ptr<CRowOp> strokeRowOp_;
    IntRect canvasClip_;
    IntRect deviceClip_;
    double scale_ = 1.0;
    CDoubleRect maskRect_;
    SamplingOptions maskOptions_{{1, 1, 0, 0}};
    CMatrix3 userTransform_;
    CMatrix3 deviceTransform_;
    CMatrix3 paintTransform_;
    bool usePaintTransform_ = false;
    CPaint* fillPaint_ = nullptr;
    CPaint* strokePaint_ = nullptr;
    PenSettings pen_;
    RenderQuality quality_;
    TextSettings text_;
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
