#include "controls/win32/image_view.h"

#include "imagecore/create/image_create.h"
#include "imagecore/draw/win32/image_draw.h"
#include "imagecore/view/access_views.h"
#include "platform/factory.h"
#include "ui/gdi.h"

namespace {

constexpr int32_t kAlphaChannel = 3;

IntSize SizeOf(const CImageBuffer* image) {
    if (!image || !image->IsAllocated()) return {};
    return {image->GetWidth(), image->GetHeight()};
}

bool HasPixels(const CImageBuffer* image) { return image && image->IsAllocated(); }

}  // namespace

CImageBuffer* CImageView::WorkingImage() const { return source_ ? source_->GetWorkingImage() : nullptr; }

ViewGeometry CImageView::Geometry() const {
    ViewGeometry view;
    if (Handle()) {
        RECT client{};
        GetClientRect(Handle(), &client);
        view.client = {client.right - client.left, client.bottom - client.top};
    }
    view.image = SizeOf(WorkingImage());
    const POINT scroll = GetScrollPosition();
    view.scroll = {scroll.x, scroll.y};
    view.zoom = zoom_;
    view.centring = centring_;
    return view;
}

void CImageView::OnInitialUpdate() {
    const IntSize image = SizeOf(WorkingImage());
    SetScrollSizes(SIZE{image.width, image.height});
    if (listener_) listener_->OnZoomChanged(zoom_, zoom_);
}

void CImageView::SetZoom(double zoom, IntPoint anchor) {
    const ZoomChange change = PlanZoom(Geometry(), zoom, anchor);
    zoom_ = zoom;
    SetScrollSizes(SIZE{change.scrollSize.width, change.scrollSize.height});
    if (anchor != kNoZoomAnchor) ScrollToPosition(POINT{change.scroll.x, change.scroll.y});
    Repaint(true);
    if (listener_) listener_->OnZoomChanged(zoom, change.oldZoom);
}

void CImageView::ZoomStep(bool out, IntPoint anchor) {
    const std::optional<double> next = NextZoomStep(zoom_, out);
    if (!next || *next == zoom_) return;
    SetZoom(*next, anchor);
}

// The bars settle when the scroll sizes change and may change the client size: the position is
// planned against the client that shows the new zoom.
void CImageView::ZoomStepKeeping(bool out, std::optional<IntPoint> fixed) {
    const std::optional<double> next = NextZoomStep(zoom_, out);
    if (!next || *next == zoom_) return;
    const ViewGeometry before = Geometry();
    const ImagePointF kept = ImagePointAt(before, fixed.value_or(ClientCentre(before.client)));
    const double old = zoom_;
    zoom_ = *next;
    const IntSize size = ZoomedScrollSize(before.image, zoom_);
    SetScrollSizes(SIZE{size.width, size.height});
    const ViewGeometry after = Geometry();
    const IntPoint position = ScrollPositionShowing(after, kept, fixed.value_or(ClientCentre(after.client)));
    ScrollToPosition(POINT{position.x, position.y});
    Repaint(true);
    if (listener_) listener_->OnZoomChanged(zoom_, old);
}

double CImageView::GetFitZoom() const {
    const ViewGeometry view = Geometry();
    return FitZoom(view.client, view.image);
}

void CImageView::SetImageSource(IImageSource* source) {
    source_ = source;
    Repaint(true);
}

void CImageView::SetDisplayMode(int32_t mode) {
    displayMode_ = mode;
    Repaint(false);
}

void CImageView::SetCentring(bool centring) {
    centring_ = centring;
    Repaint(true);
}

void CImageView::SetAlphaStyle(const ZoomedAlphaStyle& style) {
    style_ = style;
    Repaint(false);
}

void CImageView::SetMarker(CImageBuffer* marker, uint32_t colour) {
    marker_ = marker;
    style_.markerColour = colour;
    Repaint(false);
}

void CImageView::Repaint(bool erase) {
    if (Handle()) InvalidateRect(Handle(), nullptr, erase ? TRUE : FALSE);
}

// Mode 2 draws a copy of the alpha channel, made through a channel view that is ended again at
// once, so that the working image is handed back as it came.
CImageBuffer* CImageView::ImageToShow(CImageBuffer& alphaCopy) const {
    if (!source_) return nullptr;
    switch (displayMode_) {
        case keDisplayOriginal:
            return source_->GetOriginalImage();
        case keDisplayWorking:
            return source_->GetWorkingImage();
        case keDisplayAlpha: {
            CImageBuffer* working = source_->GetWorkingImage();
            if (!HasPixels(working)) return nullptr;
            const int32_t mode = working->GetAccessMode();
            if (SetChannelView(*working, kAlphaChannel, keAccessRead).GetCode() != 0) return nullptr;
            const bool copied = CreateCopy(alphaCopy, *working).GetCode() == 0;
            SetChannelView(*working, kChannelViewNone, mode).GetCode();
            return copied ? &alphaCopy : nullptr;
        }
        default:
            return nullptr;
    }
}

void CImageView::DrawImageRect(CImageBuffer& image, CImageBuffer* mask, HDC dc, const IntRect& clip) const {
    ViewGeometry view = Geometry();
    view.image = SizeOf(&image);
    const ImageDrawPlan plan = PlanImageDraw(view, clip);
    if (plan.empty) return;
    CImageBuffer& rendered = rendered_;
    IntPoint origin;
    CImageBuffer* marker = HasPixels(marker_) ? marker_ : nullptr;
    CImageBuffer* usedMask = HasPixels(mask) ? mask : nullptr;
    const bool drawn = NeedsAlphaRenderer(image, usedMask, marker)
                           ? RenderZoomedAlpha(image, usedMask, plan.source, plan.limit, zoom_, rendered, origin,
                                               style_, marker)
                           : RenderZoomed(image, plan.source, plan.limit, zoom_, rendered, origin);
    if (!drawn || !rendered.IsAllocated()) return;
    const int32_t x = plan.offset.x + origin.x;
    const int32_t y = plan.offset.y + origin.y;
    const int32_t w = rendered.GetWidth(), h = rendered.GetHeight();
    // A failed draw leaves the window colour there; nothing else to do about it in a paint.
    StretchDraw(rendered, dc, IntRect{x, y, x + w, y + h}, IntRect{0, 0, w, h}, SRCCOPY).GetCode();
}

void CImageView::OnDraw(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    ui::CMemoryDC memory(dc);
    ui::CBitmap bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (!memory || !bitmap) return;
    ui::CSelection selected(memory.Get(), bitmap.Get());
    ui::FillSolidRect(memory.Get(), client, GetSysColor(COLOR_WINDOW));
    PrepareDC(memory.Get());

    RECT box{};
    GetClipBox(dc, &box);
    const IntRect clip{box.left, box.top, box.right, box.bottom};
    CImageBuffer alphaCopy;
    if (CImageBuffer* image = ImageToShow(alphaCopy); HasPixels(image))
        DrawImageRect(*image, source_->GetMaskImage(), memory.Get(), clip);

    const POINT scroll = GetScrollPosition();
    SetViewportOrgEx(memory.Get(), 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(dc, box.left - scroll.x, box.top - scroll.y, box.right - box.left, box.bottom - box.top, memory.Get(),
           box.left - scroll.x, box.top - scroll.y, SRCCOPY);
}

LRESULT CImageView::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // The whole client area is painted from the memory bitmap: nothing to erase first.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_SIZE) {
        // The centring offset follows the client size: what was painted before stands elsewhere now.
        const LRESULT result = CScrollView::WindowProc(message, wparam, lparam);
        Repaint(false);
        return result;
    }
    return CScrollView::WindowProc(message, wparam, lparam);
}

void RegisterImageView() {
    static const bool registered = platform::CFactory<CImageView>::Register<CImageView>("CImageView");
    static_cast<void>(registered);
}
