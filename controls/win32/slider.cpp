#include "controls/win32/slider.h"

#include <windowsx.h>

#include "controls/skin/skin_manager.h"
#include "controls/win32/dib32_draw.h"

namespace {

constexpr char kSliderSkin[] = "CSSliderCtrlSkin";

// Shared by every slider, reallocated only when a size changes.
struct SliderBuffers {
    CDib32 composition;
    CDib32 track;
    CDib32 thumb;
};
SliderBuffers& Buffers() {
    static SliderBuffers buffers;
    return buffers;
}

}  // namespace

CSSliderCtrl::CSSliderCtrl() {
    CSkinManager::Instance().ResetToBuiltIn();
    CSkinManager::Instance().RegisterComponent(kSliderSkin);
    fixedHeight_ = true;
    normalMetrics_ = ComputeSliderMetrics(Art(false));
    highMetrics_ = ComputeSliderMetrics(Art(true));
}

const CSSliderCtrlSkin* CSSliderCtrl::Skin() const {
    return dynamic_cast<const CSSliderCtrlSkin*>(CSkinManager::Instance().GetComponent(kSliderSkin));
}

const SliderStateArt& CSSliderCtrl::Art(bool highlighted) const {
    const CSSliderCtrlSkin* skin = Skin();
    if (!skin) return defaultArt_;
    return highlighted ? skin->Highlighted() : skin->Normal();
}

int32_t CSSliderCtrl::Width() const {
    RECT client{};
    if (Handle()) GetClientRect(Handle(), &client);
    return client.right - client.left;
}

ControlSize CSSliderCtrl::GetPreferredSize() {
    const SliderSize size = SliderPreferredSize(Art(false), Art(true));
    return {size.width, size.height};
}

TrackSpan CSSliderCtrl::GetTrackSpan() const {
    // The span follows the art in use; both sets have the same margins with the built-in art.
    const bool highlighted = UsesHighlightedArt(VisualStateAsComputed());
    return SliderTrackSpan(Metrics(highlighted), Width());
}

double CSSliderCtrl::ValueToPos(double value) const { return SliderValueToPos(Model(), GetTrackSpan(), value); }
double CSSliderCtrl::PosToValue(double x) const { return SliderPosToValue(Model(), GetTrackSpan(), x); }

IntRect CSSliderCtrl::ThumbRect() {
    const bool highlighted = Highlighted();
    return SliderThumbRect(Metrics(highlighted), Art(highlighted), ValueToPos(GetValue()));
}

void CSSliderCtrl::Draw(HDC dc) {
    RECT client{}, clip{};
    GetClientRect(Handle(), &client);
    GetClipBox(dc, &clip);
    const EVisualState state = GetVisualState();
    const bool highlighted = UsesHighlightedArt(state);
    const SliderStateArt& art = Art(highlighted);
    const SliderMetrics& metrics = Metrics(highlighted);
    SliderBuffers& buffers = Buffers();
    buffers.composition.Allocate(client.right, client.bottom, 0, 0);

    const IntRect strip = SliderTrackRect(metrics, art.track, client.right);
    buffers.track.Allocate(strip.Width(), strip.Height(), strip.left, strip.top);
    const int32_t leftWidth = art.track.left.pixels ? art.track.left.width : 0;
    const int32_t rightWidth = art.track.right.pixels ? art.track.right.width : 0;
    buffers.track.PutImage(art.track.left, {0, 0, leftWidth, strip.Height()}, kePutCopy);
    buffers.track.PutImage(art.track.right, {strip.Width() - rightWidth, 0, strip.Width(), strip.Height()}, kePutCopy);
    buffers.track.PutImage(art.track.middle, {leftWidth, 0, strip.Width() - rightWidth, strip.Height()}, kePutTileHorizontally);
    buffers.track.SwapRedBlue();

    const IntRect thumb = SliderThumbRect(metrics, art, ValueToPos(GetValue()));
    buffers.thumb.Allocate(thumb.Width(), thumb.Height(), thumb.left, thumb.top);
    buffers.thumb.PutImage(art.thumb.Image(), {0, 0, thumb.Width(), thumb.Height()}, kePutCopy);
    buffers.thumb.SwapRedBlue();

    CDib32::Composite(buffers.composition, {clip.left, clip.top, clip.right, clip.bottom}, BufferColour(Background()),
                      ArtOpacity(state), false, {&buffers.thumb, &buffers.track});
    DrawDib32(buffers.composition, dc);
}

void CSSliderCtrl::Redraw() {
    if (!Handle() || Width() <= 0) return;
    const SliderRepaint repaint = SliderThumbRepaint(lastThumb_, ThumbRect());
    lastThumb_ = repaint.remembered;
    if (repaint.wholeControl) {
        InvalidateRect(Handle(), nullptr, TRUE);
        return;
    }
    for (const IntRect& r : repaint.rects) {
        const RECT rect{r.left, r.top, r.right, r.bottom};
        InvalidateRect(Handle(), &rect, TRUE);
    }
}

void CSSliderCtrl::Changed() {
    Redraw();
    Notify();
}

void CSSliderCtrl::MoveTo(int32_t x) {
    if (!SliderDragMoves(x, grabOffset_, ValueToPos(GetValue()))) return;
    SetValue(PosToValue(x - grabOffset_));
    Changed();
}

LRESULT CSSliderCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled()) return Default();
            SetCapture(Handle());
            SetFocus(Handle());
            dragging_ = true;
            const int32_t x = GET_X_LPARAM(lparam);
            grabOffset_ = SliderGrabOffset(x, ValueToPos(GetValue()), Metrics(Highlighted()).thumbWidth);
            MoveTo(x);
            return Default();
        }
        case WM_MOUSEMOVE:
            if (!IsWindowEnabled()) return 0;
            if (!dragging_) return CSSkinCtrl::WindowProc(message, wparam, lparam);
            MoveTo(GET_X_LPARAM(lparam));
            return 0;
        case WM_LBUTTONUP:
            if (!IsWindowEnabled()) return Default();
            if (GetCapture() == Handle()) ReleaseCapture();
            dragging_ = false;
            Notify();
            return Default();
        case WM_CAPTURECHANGED:
            dragging_ = false;
            return Default();
        case WM_MOUSEWHEEL:
            SetValue(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? GetNextValue() : GetPrevValue());
            Changed();
            return Default();
        case WM_KEYDOWN: {
            if (!IsWindowEnabled()) return Default();
            const std::optional<double> value = SliderKeyValue(Model(), static_cast<int32_t>(wparam), pageStep_);
            if (!value) {
                PostMessageW(GetParent(Handle()), WM_KEYDOWN, wparam, lparam & 0xFFFF);
                return 0;
            }
            SetValue(*value);
            Changed();
            return Default();
        }
        default:
            return CSSkinCtrl::WindowProc(message, wparam, lparam);
    }
}
