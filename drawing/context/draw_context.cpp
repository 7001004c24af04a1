#include "drawing/context/draw_context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "drawing/geometry/pipeline.h"
#include "drawing/raster/scan_converter.h"
#include "drawing/text/text.h"
#include "imagecore/startup/core_startup.h"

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

CDrawContext::CDrawContext(EFormat format) : format_(format) {
    state_.quality = GetDefaultRenderQuality();
    state_.fillPaint = CreateSolidPaint(0xFFFFFFFFu);
    state_.strokePaint = CreateSolidPaint(0xFFFFFFFFu);
    if (!state_.fillPaint || !state_.strokePaint) {
        Drop(state_.fillPaint);
        Drop(state_.strokePaint);
        throw std::bad_alloc();
    }
}

CDrawContext::~CDrawContext() {
    while (RestoreState()) {
    }
    DropText(state_.text);
    Drop(state_.fillPaint);
    Drop(state_.strokePaint);
}

EFormat CDrawContext::SetFormat(EFormat format) {
    const EFormat old = format_;
    format_ = format;
    return old;
}

IntRect CDrawContext::DeviceToCanvas(const IntRect& rect) const {
    const IntRect moved = Offset(rect, -deviceRect_.left, -deviceRect_.top);
    return IsUnitScale(state_.scale) ? moved : ScaleRect(moved, state_.scale);
}

IntRect CDrawContext::CanvasToDevice(const IntRect& rect) const {
    const IntRect scaled = IsUnitScale(state_.scale) ? rect : ScaleRect(rect, 1.0 / state_.scale);
    return Offset(scaled, deviceRect_.left, deviceRect_.top);
}

void CDrawContext::SetDeviceGeometry(const IntRect& device, double scale) {
    state_.scale = scale;
    deviceRect_ = device;
    state_.deviceClip = device;
    canvasBounds_ = DeviceToCanvas(device);
    state_.canvasClip = canvasBounds_;
}

CErrorResult CDrawContext::SetDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale) {
    SetDeviceGeometry(IntRect{left, top, right, bottom}, scale);
    return {};
}

void CDrawContext::SetClipRect(const IntRect* rect) {
    if (!rect) {
        state_.deviceClip = deviceRect_;
    } else {
        IntersectIntRects(state_.deviceClip, deviceRect_, *rect);
    }
    state_.canvasClip = DeviceToCanvas(state_.deviceClip);
}

void CDrawContext::SetTransform(const CMatrix3* matrix) {
    state_.userTransform = matrix ? *matrix : CMatrix3::kIdentity;
    state_.deviceTransform = state_.userTransform;
    CMatrix3::Translate(&state_.deviceTransform, -deviceRect_.left, -deviceRect_.top);
    CMatrix3::Scale(&state_.deviceTransform, state_.scale, state_.scale);
}

void CDrawContext::SetPaintTransform(const CMatrix3* matrix) {
    state_.paintTransform = matrix ? *matrix : CMatrix3::kIdentity;
    CMatrix3::Translate(&state_.paintTransform, -deviceRect_.left, -deviceRect_.top);
    CMatrix3::Scale(&state_.paintTransform, state_.scale, state_.scale);
    state_.usePaintTransform = true;
}

bool CDrawContext::SaveState() {
    auto saved = std::unique_ptr<CDrawState>(new (std::nothrow) CDrawState);
    if (!saved) return false;
    try {
        saved->pen = state_.pen;
        saved_.reserve(saved_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CDrawState& copy = *saved;
    copy.fillOpacity = state_.fillOpacity;
    copy.strokeOpacity = state_.strokeOpacity;
    // A row operation that cannot be copied is saved as none.
    copy.fillRowOp = CloneOp(state_.fillRowOp);
    copy.strokeRowOp = CloneOp(state_.strokeRowOp);
    copy.canvasClip = state_.canvasClip;
    copy.deviceClip = state_.deviceClip;
    copy.scale = state_.scale;
    copy.maskRect = state_.maskRect;
    copy.maskOptions = state_.maskOptions;
    copy.userTransform = state_.userTransform;
    copy.deviceTransform = state_.deviceTransform;
    copy.paintTransform = state_.paintTransform;
    copy.usePaintTransform = state_.usePaintTransform;
    copy.fillPaint = state_.fillPaint;
    copy.strokePaint = state_.strokePaint;
    Retain(copy.fillPaint);
    Retain(copy.strokePaint);
    copy.quality = state_.quality;
    copy.text = state_.text;
    RetainText(copy.text);
    saved_.push_back(std::move(saved));
    return true;
}

bool CDrawContext::RestoreState() {
    if (saved_.empty()) return false;
    std::unique_ptr<CDrawState> saved = std::move(saved_.back());
    saved_.pop_back();
    // The references held now go; the saved ones take their place. The paints keep the opacity
    // they were last handed.
    Drop(state_.fillPaint);
    Drop(state_.strokePaint);
    DropText(state_.text);
    state_ = std::move(*saved);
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
    state_.fillOpacity = opacity;
    if (state_.fillPaint) state_.fillPaint->SetOpacity(opacity);
    return true;
}

bool CDrawContext::SetStrokeOpacity(uint8_t opacity) {
    state_.strokeOpacity = opacity;
    if (state_.strokePaint) state_.strokePaint->SetOpacity(opacity);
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

bool CDrawContext::SetFillRowOp(const CRowOp* op) { return ReplaceRowOp(state_.fillRowOp, op); }
bool CDrawContext::SetStrokeRowOp(const CRowOp* op) { return ReplaceRowOp(state_.strokeRowOp, op); }

bool CDrawContext::SetFillPaint(CPaint* paint) {
    ReplacePaint(state_.fillPaint, paint, state_.fillOpacity);
    return true;
}

bool CDrawContext::SetStrokePaint(CPaint* paint) {
    ReplacePaint(state_.strokePaint, paint, state_.strokeOpacity);
    return true;
}

double CDrawContext::SetLineWidth(double width, bool deviceUnits) {
    const double old = state_.pen.width;
    state_.pen.width = width;
    state_.pen.deviceUnits = deviceUnits;
    return old;
}

double CDrawContext::SetMiterLimit(double limit) { return std::exchange(state_.pen.miterLimit, limit); }
int32_t CDrawContext::SetLineJoin(int32_t kind) { return std::exchange(state_.pen.lineJoin, kind); }

constexpr int32_t kAllLineEnds = -2;

int32_t CDrawContext::SetLineEndKind(int32_t kind, int32_t index) {
    if (index >= 0 && index < 4) return std::exchange(state_.pen.lineEnds[index].kind, kind);
    if (index == kAllLineEnds)
        for (LineEndStyle& end : state_.pen.lineEnds) end.kind = kind;
    return -1;
}

DoublePoint CDrawContext::SetLineEndScale(double scaleX, double scaleY, int32_t index) {
    if (index >= 0 && index < 4) {
        LineEndStyle& end = state_.pen.lineEnds[index];
        const DoublePoint old{end.scaleX, end.scaleY};
        end.scaleX = scaleX;
        end.scaleY = scaleY;
        return old;
    }
    if (index == kAllLineEnds)
        for (LineEndStyle& end : state_.pen.lineEnds) {
            end.scaleX = scaleX;
            end.scaleY = scaleY;
        }
    return {0, 0};
}

bool CDrawContext::SetDash(const double* dashes, int32_t count, double offset) {
    state_.pen.dashes.clear();
    state_.pen.dashes.shrink_to_fit();
    if (!dashes || count <= 0) {
        state_.pen.dashOffset = offset;
        return true;
    }
    try {
        state_.pen.dashes.assign(dashes, dashes + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state_.pen.dashOffset = offset;
    return true;
}

void CDrawContext::SetMaskImage(const CImageBuffer* image, const CDoubleRect* rect, const SamplingOptions* options) {
    mask_.Free();
    if (!image) return;
    mask_.ShareFrom(*image);
    if (rect) state_.maskRect = *rect;
    else state_.maskRect.Set(0, 0, image->GetWidth(), image->GetHeight());
    state_.maskOptions = options ? *options : SamplingOptions{{1, 2, 0, 0}};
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
    if (!state_.fillPaint || !path) return true;
    IteratorRef wrapped(AddSubpathFilter(path, GetDeviceKind() != 1));
    if (!wrapped) return false;
    CMatrix3 m = state_.deviceTransform;
    if (transform) CMatrix3::Multiply(&m, &state_.deviceTransform, transform);
    const int32_t mode = CanUseHairline(state_.pen, state_.quality, &m) ? kePathHairlineFill : kePathFill;
    return RenderPath(wrapped.Get(), mode, state_.fillPaint, state_.quality.scanOption, transform);
}

bool CDrawContext::StrokePath(IPathIterator* path, const CMatrix3* transform) {
    if (!CountOperation()) return true;
    if (!state_.strokePaint || std::fabs(state_.pen.width) <= kGeometryTolerance) return true;
    if (!path) return false;
    if (!state_.pen.deviceUnits) {
        const int32_t mode = CanUseHairline(state_.pen, state_.quality, &state_.deviceTransform) ? kePathHairlineStroke : kePathStroke;
        IteratorRef stroke(BuildStrokePipeline(path, mode, state_.pen, CMatrix3::NullIfIdentity(&state_.deviceTransform),
                                               state_.quality.flatness, state_.quality.supersampling, false));
        if (!stroke) return false;
        return RenderPath(stroke.Get(), mode, state_.strokePaint, 0, transform);
    }
    // Width in device units: the path is taken into canvas space first and stroked there, as
    // CreateStrokeCoverage does, so the canvas and its scale stay as they are.
    CMatrix3 m = state_.deviceTransform;
    if (transform) CMatrix3::Multiply(&m, &state_.deviceTransform, transform);
    IPathIterator* mapped = CreateTransformStage(path, &m, false);
    if (!mapped) return false;
    const int32_t mode = CanUseHairline(state_.pen, state_.quality, nullptr) ? kePathHairlineStroke : kePathStroke;
    IteratorRef stroke(BuildStrokePipeline(mapped, mode, state_.pen, nullptr, state_.quality.flatness, state_.quality.supersampling, true));
    if (!stroke) return false;
    if (!CountOperation()) return true;  // the RenderPath number
    return PaintCanvasPath(stroke.Get(), mode, state_.strokePaint, 0);
}

ICoverage* CDrawContext::ToDeviceCoverage(ICoverage* coverage, bool runMask) const {
    if (!coverage) return nullptr;
    coverage->Translate(deviceRect_.left, deviceRect_.top);
    if (runMask) {
        if (ICoverage* runs = coverage->ToRunMask(state_.quality.antialiasMode)) {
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
    CMatrix3 m = state_.deviceTransform;
    if (transform) CMatrix3::Multiply(&m, &state_.deviceTransform, transform);
    const int32_t mode = CanUseHairline(state_.pen, state_.quality, &m) ? kePathHairlineFill : kePathFill;
    ICoverage* coverage = CreatePathCoverage(*wrapped.Get(), mode, &state_.quality, clip ? &state_.canvasClip : nullptr,
                                             CMatrix3::NullIfIdentity(&m), nullptr, false);
    return ToDeviceCoverage(coverage, runMask);
}

ICoverage* CDrawContext::CreateStrokeCoverage(IPathIterator* path, bool runMask, const CMatrix3* transform, bool clip) {
    if (!path || std::fabs(state_.pen.width) <= kGeometryTolerance) return nullptr;
    CMatrix3 m = state_.deviceTransform;
    if (transform) CMatrix3::Multiply(&m, &state_.deviceTransform, transform);
    IPathIterator* source = path;
    const CMatrix3* pipelineTransform = &state_.deviceTransform;
    const CMatrix3* coverageTransform = &m;
    if (state_.pen.deviceUnits) {
        source = CreateTransformStage(path, &m, false);
        if (!source) return nullptr;
        pipelineTransform = nullptr;
        coverageTransform = nullptr;
    }
    const int32_t mode = CanUseHairline(state_.pen, state_.quality, coverageTransform) ? kePathHairlineStroke : kePathStroke;
    IteratorRef stroke(BuildStrokePipeline(source, mode, state_.pen, CMatrix3::NullIfIdentity(pipelineTransform),
                                           state_.quality.flatness, state_.quality.supersampling, state_.pen.deviceUnits));
    if (!stroke) return nullptr;
    ICoverage* coverage = CreatePathCoverage(*stroke.Get(), mode, &state_.quality, clip ? &state_.canvasClip : nullptr,
                                             coverageTransform ? CMatrix3::NullIfIdentity(coverageTransform) : nullptr,
                                             nullptr, false);
    return ToDeviceCoverage(coverage, runMask);
}

bool CDrawContext::RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) {
    if (!path) return true;
    const double oldFlatness = SetFlatness(flatness);
    const int32_t oldScan = SetScanOption(0);
    const bool oldUnits = state_.pen.deviceUnits;
    bool ok = FillPath(path, transform);
    if (ok) {
        state_.pen.deviceUnits = true;
        ok = StrokePath(path, transform);
    }
    state_.pen.deviceUnits = oldUnits;
    SetScanOption(oldScan);
    SetFlatness(oldFlatness);
    return ok;
}

IFont* CDrawContext::SetFont(IFont* font) {
    if (font) font->AddRef();
    if (state_.text.font) state_.text.font->Release();
    state_.text.font = font;
    return font;
}

void CDrawContext::SetTextPath(CTextGuide* baseLine, bool bend, CRefCounted* warp) {
    Retain(baseLine);
    Retain(warp);
    Drop(state_.text.baseLine);
    Drop(state_.text.warp);
    state_.text.baseLine = baseLine;
    state_.text.warp = warp;
    state_.text.bend = bend;
}

int32_t CDrawContext::SetSupersampling(int32_t factor) {
    const int32_t old = state_.quality.supersampling;
    state_.quality.supersampling = state_.quality.antialiasMode == keAntialiasTent ? 4 : std::clamp(factor, 1, 8);
    return old;
}

int32_t CDrawContext::SetAntialiasMode(int32_t mode) {
    const int32_t old = state_.quality.antialiasMode;
    state_.quality.antialiasMode = mode;
    if (mode == keAntialiasTent) SetSupersampling(4);
    return old;
}

double CDrawContext::SetFlatness(double flatness) { return std::exchange(state_.quality.flatness, flatness); }
int32_t CDrawContext::SetScanOption(int32_t word) { return std::exchange(state_.quality.scanOption, word); }

void CDrawContext::GetGlyphBitmapLimit(bool& flag, int32_t& limit) const {
    flag = state_.quality.glyphBitmaps;
    limit = state_.quality.glyphBitmapLimit;
}

void CDrawContext::SetGlyphBitmapLimit(bool flag, int32_t limit) {
    state_.quality.glyphBitmaps = flag;
    state_.quality.glyphBitmapLimit = limit;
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
