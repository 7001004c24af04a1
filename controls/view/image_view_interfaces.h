// What the image view talks to: the source of the images it shows, the zoom it offers its owner,
// and the listener that hears of every zoom change. The images handed out stay the source's; the
// view reads them only while it paints and holds no row across messages.
#pragma once

#include "imagecore/image/image_buffer.h"

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

// An anchor of (-1, -1) asks for no anchor: the scroll position stays where the scroll view keeps it.
inline constexpr IntPoint kNoZoomAnchor{-1, -1};

class IImageSource {
public:
    virtual ~IImageSource() = default;
    // The processed image; null or an empty image when there is none.
    virtual CImageBuffer* GetWorkingImage() = 0;
    // An 8-bit grey mask of the working image's size, 255 selected; may be empty.
    virtual CImageBuffer* GetMaskImage() = 0;
    // The unprocessed image.
    virtual CImageBuffer* GetOriginalImage() = 0;
};

class IZoomable {
public:
    virtual ~IZoomable() = default;
    virtual void Reserved(int argument) {}
    virtual void SetZoom(double zoom, IntPoint anchor) = 0;
    virtual double GetZoom() const = 0;
};

class IZoomListener {
public:
    virtual ~IZoomListener() = default;
    virtual void OnZoomChanged(double zoom, double oldZoom) = 0;
};
