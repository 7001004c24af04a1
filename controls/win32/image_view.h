// The zoomable, scrollable preview of an image source: one of its images (the working image, the
// original, or the working image's alpha as grey) at a zoom of the table in zoom_steps.h, centred
// while it is smaller than the window, composited over a checkerboard where it has alpha and tinted
// outside the selection, painted double-buffered. The arithmetic is zoom_steps.h's, the pixels
// zoomed_render.h's; this class only routes and draws.
// The owner sets the image source before the first paint and keeps it alive while the view lives;
// the source may replace its images between paints, since the view reads them only while it paints.
// Made by name through platform::CFactory<CImageView> once RegisterImageView has run.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/view/image_view_interfaces.h"
#include "controls/view/zoom_steps.h"
#include "controls/view/zoomed_render.h"
#include "ui/scroll_view.h"

// What the view shows of its source.
enum EDisplayMode : int32_t {
    keDisplayOriginal = 0,
    keDisplayWorking = 1,
    keDisplayAlpha = 2,  // the working image's alpha channel as grey
};

class CImageView : public ui::CScrollView, public IZoomable {
public:
    CImageView() = default;

    // The scroll sizes become the working image's size (0 x 0 without one); the listener hears
    // (zoom, zoom). The owner calls it once the window and the source are there.
    virtual void OnInitialUpdate();

    // The zoom becomes `zoom`; with an anchor (client coordinates) the image point under it comes to
    // the centre of the window. Repaints and tells the listener (zoom, old zoom).
    void SetZoom(double zoom, IntPoint anchor) override;
    double GetZoom() const override { return zoom_; }
    // One entry of the zoom table in or out about `anchor`; nothing at the table's ends.
    void ZoomStep(bool out, IntPoint anchor = kNoZoomAnchor);
    // One entry of the zoom table in or out that keeps the image point under `fixed` (client
    // coordinates) where it is, as far as the scroll range allows; without a point, the image point
    // at the centre stays at the centre, also when the scroll bars come or go. Nothing at the
    // table's ends.
    void ZoomStepKeeping(bool out, std::optional<IntPoint> fixed);
    // The zoom at which the working image fits the client area, within the table's range.
    double GetFitZoom() const;

    IntPoint GetCenteringOffset() const { return CenteringOffset(Geometry()); }
    IntPoint ClientToImage(IntPoint client) const { return ::ClientToImage(Geometry(), client); }
    IntRect ClientToImage(const IntRect& client) const { return ::ClientToImage(Geometry(), client); }
    IntPoint ImageToClient(IntPoint image) const { return ::ImageToClient(Geometry(), image); }
    // The client size, the working image's size, the scroll position, the zoom and the centring.
    ViewGeometry Geometry() const;

    // The settings below repaint the view when it has a window.
    void SetImageSource(IImageSource* source);
    IImageSource* ImageSource() const { return source_; }
    void SetZoomListener(IZoomListener* listener) { listener_ = listener; }
    void SetDisplayMode(int32_t mode);
    int32_t DisplayMode() const { return displayMode_; }
    void SetCentring(bool centring);
    bool Centring() const { return centring_; }
    // The checkerboard's cell size and colours and the overlay colour (the marker colour too).
    void SetAlphaStyle(const ZoomedAlphaStyle& style);
    const ZoomedAlphaStyle& AlphaStyle() const { return style_; }
    // A second tint layer over what `marker` covers (the working image's size); null for none.
    void SetMarker(CImageBuffer* marker, uint32_t colour);

protected:
    void OnDraw(HDC dc) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Repaints the whole window; `erase` is passed on to the system.
    void Repaint(bool erase);

private:
    CImageBuffer* ImageToShow(CImageBuffer& alphaCopy) const;
    CImageBuffer* WorkingImage() const;
    void DrawImageRect(CImageBuffer& image, CImageBuffer* mask, HDC dc, const IntRect& clip) const;

    IImageSource* source_ = nullptr;
    IZoomListener* listener_ = nullptr;
    double zoom_ = 1.0;
    bool centring_ = true;
    int32_t displayMode_ = keDisplayWorking;
    ZoomedAlphaStyle style_;
    CImageBuffer* marker_ = nullptr;
    // The last paint's rendered pixels, written over by the next paint of the same size.
    mutable CImageBuffer rendered_;
};

// Makes "CImageView" known to platform::CFactory<CImageView>; later calls do nothing.
void RegisterImageView();
