#include "drawing/context/draw_context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "drawing/geometry/pipeline.h"
#include "drawing/raster/scan_converter.h"
#include "drawing/text/text.h"
#include "imagecore/startup/core_startup.h"

struct CDrawState {
    uint8_t fillOpacity = 255;
    uint8_t strokeOpacity = 255;
    std::unique_ptr<CRowOp> fillRowOp;
    std::unique_ptr<CRowOp> strokeRowOp;
    IntRect canvasClip;
    IntRect deviceClip;
    double scale = 1.0;
    CDoubleRect maskRect;
    SamplingOptions maskOptions{};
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

namespace {

template <class T>
void Retain(T* object) {
    if (object) object->AddRef();
}

template <class T>
void Drop(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

void RetainText(const TextSettings& text) {
    if (text.font) text.font->AddRef();
    Retain(text.baseLine);
    Retain(text.warp);
}

void DropText(TextSettings& text) {
    if (text.font) text.font->Release();
    text.font = nullptr;
    Drop(text.baseLine);
    Drop(text.warp);
}

// Null when there is none or it cannot be copied.
std::unique_ptr<CRowOp> CloneOp(const std::unique_ptr<CRowOp>& op) {
    if (!op) return nullptr;
    try {
        return op->Clone();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IsUnitScale(double scale) { return std::fabs(scale - 1.0) <= kGeometryTolerance; }

IntRect Offset(const IntRect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

struct ObjectTable {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<CRefCounted*> entries;
} objectTable;

}  // namespace

CDrawContext::CDrawContext(EFormat format) : format_(format), quality_(GetDefaultRenderQuality()) {
    fillPaint_ = CreateSolidPaint(0xFFFFFFFFu);
    strokePaint_ = CreateSolidPaint(0xFFFFFFFFu);
    if (!fillPaint_ || !strokePaint_) {
        Drop(fillPaint_);
        Drop(strokePaint_);
        throw std::bad_alloc();
    }
}

CDrawContext::~CDrawContext() {
    while (RestoreState()) {
    }
    DropText(text_);
    Drop(fillPaint_);
    Drop(strokePaint_);
}

EFormat CDrawContext::SetFormat(EFormat format) {
    const EFormat old = format_;
    format_ = format;
    return old;
}

IntRect CDrawContext::DeviceToCanvas(const IntRect& rect) const {
    const IntRect moved = Offset(rect, -deviceRect_.left, -deviceRect_.top);
    return IsUnitScale(scale_) ? moved : ScaleRect(moved, scale_);
}

IntRect CDrawContext::CanvasToDevice(const IntRect& rect) const {
    const IntRect scaled = IsUnitScale(scale_) ? rect : ScaleRect(rect, 1.0 / scale_);
    return Offset(scaled, deviceRect_.left, deviceRect_.top);
}

void CDrawContext::SetDeviceGeometry(const IntRect& device, double scale) {
    scale_ = scale;
    deviceRect_ = device;
    deviceClip_ = device;
    canvasBounds_ = DeviceToCanvas(device);
    canvasClip_ = canvasBounds_;
}

CErrorResult CDrawContext::SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) {
    SetDeviceGeometry(IntRect{left, top, right, bottom}, scale);
    return {};
}

void CDrawContext::SetClipRect(const IntRect* rect) {
    if (!rect) {
        deviceClip_ = deviceRect_;
    } else {
        IntersectIntRects(deviceClip_, deviceRect_, *rect);
    }
    canvasClip_ = DeviceToCanvas(deviceClip_);
}

void CDrawContext::SetTransform(const CMatrix3* matrix) {
    userTransform_ = matrix ? *matrix : CMatrix3::kIdentity;
    deviceTransform_ = userTransform_;
    CMatrix3::Translate(&deviceTransform_, -deviceRect_.left, -deviceRect_.top);
    CMatrix3::Scale(&deviceTransform_, scale_, scale_);
}

void CDrawContext::SetPaintTransform(const CMatrix3* matrix) {
    paintTransform_ = matrix ? *matrix : CMatrix3::kIdentity;
    CMatrix3::Translate(&paintTransform_, -deviceRect_.left, -deviceRect_.top);
    CMatrix3::Scale(&paintTransform_, scale_, scale_);
    usePaintTransform_ = true;
}

bool CDrawContext::SaveState() {
    auto state = std::unique_ptr<CDrawState>(new (std::nothrow) CDrawState);
    if (!state) return false;
    try {
        state->pen = pen_;
        saved_.reserve(saved_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state->fillOpacity = fillOpacity_;
    state->strokeOpacity = strokeOpacity_;
    state->fillRowOp = CloneOp(fillRowOp_);
    state->strokeRowOp = CloneOp(strokeRowOp_);
    state->canvasClip = canvasClip_;
    state->deviceClip = deviceClip_;
    state->scale = scale_;
    state->maskRect = maskRect_;
    state->maskOptions = maskOptions_;
    state->userTransform = userTransform_;
    state->deviceTransform = deviceTransform_;
    state->paintTransform = paintTransform_;
    state->usePaintTransform = usePaintTransform_;
    state->fillPaint = fillPaint_;
    Retain(fillPaint_);
    state->strokePaint = strokePaint_;
    Retain(strokePaint_);
    state->quality = quality_;
    state->text = text_;
    RetainText(text_);
    saved_.push_back(std::move(state));
    return true;
}

bool CDrawContext::RestoreState() {
    if (saved_.empty()) return false;
    std::unique_ptr<CDrawState> state = std::move(saved_.back());
    saved_.pop_back();
    fillRowOp_ = std::move(state->fillRowOp);
    strokeRowOp_ = std::move(state->strokeRowOp);
    Drop(fillPaint_);
    Drop(strokePaint_);
    DropText(text_);
    fillPaint_ = state->fillPaint;
    strokePaint_ = state->strokePaint;
    text_ = state->text;
    fillOpacity_ = state->fillOpacity;
    strokeOpacity_ = state->strokeOpacity;
    canvasClip_ = state->canvasClip;
    deviceClip_ = state->deviceClip;
    scale_ = state->scale;
    maskRect_ = state->maskRect;
    maskOptions_ = state->maskOptions;
    userTransform_ = state->userTransform;
    deviceTransform_ = state->deviceTransform;
    paintTransform_ = state->paintTransform;
    usePaintTransform_ = state->usePaintTransform;
    pen_ = std::move(state->pen);
    quality_ = state->quality;
    return true;
}

bool CDrawContext::RestoreAllStates() {
    if (saved_.empty()) return false;
    while (RestoreState()) {
    }
    return true;
}

int32_t CDrawContext::SavedStateCount() const { return static_cast<int32_t>(saved_.size()); }

bool CDrawContext::SetFillOpacity(uint8_t opacity) {
    fillOpacity_ = opacity;
    if (fillPaint_) fillPaint_->SetOpacity(opacity);
    return true;
}

bool CDrawContext::SetStrokeOpacity(uint8_t opacity) {
    strokeOpacity_ = opacity;
    if (strokePaint_) strokePaint_->SetOpacity(opacity);
    return true;
}

namespace {

bool ReplaceRowOp(std::unique_ptr<CRowOp>& slot, const CRowOp* op) {
    slot.reset();
    if (!op) return true;
    try {
        slot = op->Clone();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return slot != nullptr;
}

void ReplacePaint(CPaint*& slot, CPaint* paint, uint8_t opacity) {
    Retain(paint);
    Drop(slot);
    slot = paint;
    if (slot) slot->SetOpacity(opacity);
}

}  // namespace

bool CDrawContext::SetFillRowOp(const CRowOp* op) { return ReplaceRowOp(fillRowOp_, op); }
bool CDrawContext::SetStrokeRowOp(const CRowOp* op) { return ReplaceRowOp(strokeRowOp_, op); }

bool CDrawContext::SetFillPaint(CPaint* paint) {
    ReplacePaint(fillPaint_, paint, fillOpacity_);
    return true;
}

bool CDrawContext::SetStrokePaint(CPaint* paint) {
    ReplacePaint(strokePaint_, paint, strokeOpacity_);
    return true;
}

double CDrawContext::SetLineWidth(double width, bool deviceUnits) {
    const double old = pen_.width;
    pen_.width = width;
    pen_.deviceUnits = deviceUnits;
    return old;
}

double CDrawContext::SetMiterLimit(double limit) { return std::exchange(pen_.miterLimit, limit); }
int32_t CDrawContext::SetLineJoin(int32_t kind) { return std::exchange(pen_.lineJoin, kind); }

constexpr int32_t kAllLineEnds = -2;

int32_t CDrawContext::SetLineEndKind(int32_t kind, int32_t index) {
    if (index >= 0 && index < 4) return std::exchange(pen_.lineEnds[index].kind, kind);
    if (index == kAllLineEnds)
        for (LineEndStyle& end : pen_.lineEnds) end.kind = kind;
    return -1;
}

DoublePoint CDrawContext::SetLineEndScale(double scaleX, double scaleY, int32_t index) {
    if (index >= 0 && index < 4) {
        LineEndStyle& end = pen_.lineEnds[index];
        const DoublePoint old{end.scaleX, end.scaleY};
        end.scaleX = scaleX;
        end.scaleY = scaleY;
        return old;
    }
    if (index == kAllLineEnds)
        for (LineEndStyle& end : pen_.lineEnds) {
            end.scaleX = scaleX;
            end.scaleY = scaleY;
        }
    return {0, 0};
}

bool CDrawContext::SetDash(const double* dashes, int32_t count, double offset) {
    pen_.dashes.clear();
    pen_.dashes.shrink_to_fit();
    if (!dashes || count <= 0) {
        pen_.dashOffset = offset;
        return true;
    }
    try {
        pen_.dashes.assign(dashes, dashes + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pen_.dashOffset = offset;
    return true;
}

void CDrawContext::SetMaskImage(const CImageBuffer* image, const CDoubleRect* rect, const SamplingOptions* options) {
    mask_.Free();
    if (!image) return;
    mask_.ShareFrom(*image);
    if (rect) maskRect_ = *rect;
    else maskRect_.Set(0, 0, image->GetWidth(), image->GetHeight());
    maskOptions_ = options ? *options : SamplingOptions{{1, 2, 0, 0}};
}

bool CDrawContext::CountOperation() {
    ++window_.counter;
    return !window_.enabled || (window_.counter >= window_.first && window_.counter <= window_.last);
}

bool CDrawContext::SetOperationWindow(OperationWindowRecord& record) {
    if (record.flags & keWindowSetEnabled) window_.enabled = record.enabled != 0;
    if (record.flags & keWindowSetNext) window_.counter = record.count - 1;
    if (record.flags & keWindowSetRange) {
        window_.first = record.first;
        window_.last = record.last;
    }
    if (record.flags & keWindowGetEnabled) record.enabled = window_.enabled ? 1 : 0;
    if (record.flags & keWindowGetNext) record.count = window_.counter + 1;
    if (record.flags & keWindowGetRange) {
        record.first = window_.first;
        record.last = window_.last;
    }
    return true;
}

bool CDrawContext::FillPath(IPathIterator* path, const CMatrix3* transform) {
    if (!CountOperation()) return true;
    if (!fillPaint_ || !path) return true;
    IteratorRef wrapped(AddSubpathFilter(path, GetDeviceKind() != 1));
    if (!wrapped) return false;
    CMatrix3 m = deviceTransform_;
    if (transform) CMatrix3::Multiply(&m, &deviceTransform_, transform);
    const int32_t mode = CanUseHairline(pen_, quality_, &m) ? kePathHairlineFill : kePathFill;
    return RenderPath(wrapped.Get(), mode, fillPaint_, quality_.scanOption, transform);
}

bool CDrawContext::StrokePath(IPathIterator* path, const CMatrix3* transform) {
    if (!CountOperation()) return true;
    if (!strokePaint_ || std::fabs(pen_.width) <= kGeometryTolerance) return true;
    if (!path) return false;
    if (!pen_.deviceUnits) {
        const int32_t mode = CanUseHairline(pen_, quality_, &deviceTransform_) ? kePathHairlineStroke : kePathStroke;
        IteratorRef stroke(BuildStrokePipeline(path, mode, pen_, CMatrix3::NullIfIdentity(&deviceTransform_),
                                               quality_.flatness, quality_.supersampling, false));
        if (!stroke) return false;
        return RenderPath(stroke.Get(), mode, strokePaint_, 0, transform);
    }
    // Width in device units: the path is taken into canvas space first and stroked there, as
    // CreateStrokeCoverage does, so the canvas and its scale stay as they are.
    CMatrix3 m = deviceTransform_;
    if (transform) CMatrix3::Multiply(&m, &deviceTransform_, transform);
    IPathIterator* mapped = CreateTransformStage(path, &m, false);
    if (!mapped) return false;
    const int32_t mode = CanUseHairline(pen_, quality_, nullptr) ? kePathHairlineStroke : kePathStroke;
    IteratorRef stroke(BuildStrokePipeline(mapped, mode, pen_, nullptr, quality_.flatness, quality_.supersampling, true));
    if (!stroke) return false;
    if (!CountOperation()) return true;  // the RenderPath number
    return PaintCanvasPath(stroke.Get(), mode, strokePaint_, 0);
}

ICoverage* CDrawContext::ToDeviceCoverage(ICoverage* coverage, bool runMask) const {
    if (!coverage) return nullptr;
    coverage->Translate(deviceRect_.left, deviceRect_.top);
    if (runMask) {
        if (ICoverage* runs = coverage->ToRunMask(quality_.antialiasMode)) {
            ReleaseCoverage(coverage);
            coverage = runs;
        }
    }
    return coverage;
}

ICoverage* CDrawContext::CreateFillCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) {
    if (!path) return nullptr;
    IteratorRef wrapped(AddSubpathFilter(path, true));
    if (!wrapped) return nullptr;
    CMatrix3 m = deviceTransform_;
    if (transform) CMatrix3::Multiply(&m, &deviceTransform_, transform);
    const int32_t mode = CanUseHairline(pen_, quality_, &m) ? kePathHairlineFill : kePathFill;
    ICoverage* coverage = CreatePathCoverage(*wrapped.Get(), mode, &quality_, clip ? &canvasClip_ : nullptr,
                                             CMatrix3::NullIfIdentity(&m), nullptr, false);
    return ToDeviceCoverage(coverage, runMask);
}

ICoverage* CDrawContext::CreateStrokeCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) {
    if (!path || std::fabs(pen_.width) <= kGeometryTolerance) return nullptr;
    CMatrix3 m = deviceTransform_;
    if (transform) CMatrix3::Multiply(&m, &deviceTransform_, transform);
    IPathIterator* source = path;
    const CMatrix3* pipelineTransform = &deviceTransform_;
    const CMatrix3* coverageTransform = &m;
    if (pen_.deviceUnits) {
        source = CreateTransformStage(path, &m, false);
        if (!source) return nullptr;
        pipelineTransform = nullptr;
        coverageTransform = nullptr;
    }
    const int32_t mode = CanUseHairline(pen_, quality_, coverageTransform) ? kePathHairlineStroke : kePathStroke;
    IteratorRef stroke(BuildStrokePipeline(source, mode, pen_, CMatrix3::NullIfIdentity(pipelineTransform),
                                           quality_.flatness, quality_.supersampling, pen_.deviceUnits));
    if (!stroke) return nullptr;
    ICoverage* coverage = CreatePathCoverage(*stroke.Get(), mode, &quality_, clip ? &canvasClip_ : nullptr,
                                             coverageTransform ? CMatrix3::NullIfIdentity(coverageTransform) : nullptr,
                                             nullptr, false);
    return ToDeviceCoverage(coverage, runMask);
}

bool CDrawContext::RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) {
    if (!path) return true;
    const double oldFlatness = SetFlatness(flatness);
    const int32_t oldScan = SetScanOption(0);
    const bool oldUnits = pen_.deviceUnits;
    bool ok = FillPath(path, transform);
    if (ok) {
        pen_.deviceUnits = true;
        ok = StrokePath(path, transform);
    }
    pen_.deviceUnits = oldUnits;
    SetScanOption(oldScan);
    SetFlatness(oldFlatness);
    return ok;
}

IFont* CDrawContext::SetFont(IFont* font) {
    if (font) font->AddRef();
    if (text_.font) text_.font->Release();
    text_.font = font;
    return font;
}

void CDrawContext::SetTextPath(CTextGuide* baseLine, bool bend, CRefCounted* warp) {
    Retain(baseLine);
    Retain(warp);
    Drop(text_.baseLine);
    Drop(text_.warp);
    text_.baseLine = baseLine;
    text_.warp = warp;
    text_.bend = bend;
}

int32_t CDrawContext::SetSupersampling(int32_t factor) {
    const int32_t old = quality_.supersampling;
    quality_.supersampling = quality_.antialiasMode == keAntialiasTent ? 4 : std::clamp(factor, 1, 8);
    return old;
}

int32_t CDrawContext::SetAntialiasMode(int32_t mode) {
    const int32_t old = quality_.antialiasMode;
    quality_.antialiasMode = mode;
    if (mode == keAntialiasTent) SetSupersampling(4);
    return old;
}

double CDrawContext::SetFlatness(double flatness) { return std::exchange(quality_.flatness, flatness); }
int32_t CDrawContext::SetScanOption(int32_t word) { return std::exchange(quality_.scanOption, word); }

void CDrawContext::GetGlyphBitmapLimit(bool& flag, int32_t& limit) const {
    flag = quality_.glyphBitmaps;
    limit = quality_.glyphBitmapLimit;
}

void CDrawContext::SetGlyphBitmapLimit(bool flag, int32_t limit) {
    quality_.glyphBitmaps = flag;
    quality_.glyphBitmapLimit = limit;
}

bool AllocGlobalObjectTable() {
    objectTable = {};
    if (objectTable.capacity <= 0) return true;
    try {
        objectTable.entries.assign(static_cast<std::size_t>(objectTable.capacity), nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void FreeGlobalObjectTable() {
    for (int32_t i = 0; i < objectTable.count && i < static_cast<int32_t>(objectTable.entries.size()); ++i)
        if (objectTable.entries[static_cast<std::size_t>(i)]) objectTable.entries[static_cast<std::size_t>(i)]->Release();
    objectTable.entries.clear();
    objectTable.count = 0;
}

namespace {

int32_t FreeScanBufferHook() {
    FreeSharedScanBuffer();
    return keErrNone;
}

}  // namespace

void InstallDrawingEngineHooks() {
    ImageCoreHooks hooks;
    hooks.setUp = AllocGlobalObjectTable;
    hooks.tearDown = FreeGlobalObjectTable;
    hooks.freeScanBuffer = FreeScanBufferHook;
    SetImageCoreHooks(hooks);
}

void DeleteEngineObject(CDrawContext* context) { delete context; }
