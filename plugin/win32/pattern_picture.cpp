#include "plugin/win32/pattern_picture.h"

#include "controls/view/zoomed_render.h"
#include "imagecore/draw/win32/image_draw.h"

bool DrawPatternPicture(CImageBuffer& image, HDC dc, int x, int y) {
    if (!image.IsAllocated() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
    const IntRect whole{0, 0, image.GetWidth(), image.GetHeight()};
    CImageBuffer rendered;
    IntPoint origin;
    try {
        const bool drawn = NeedsAlphaRenderer(image, nullptr, nullptr)
                               ? RenderZoomedAlpha(image, nullptr, whole, whole, 1.0, rendered, origin, ZoomedAlphaStyle{})
                               : RenderZoomed(image, whole, whole, 1.0, rendered, origin);
        if (!drawn || !rendered.IsAllocated()) return false;
    } catch (...) {
        // A row that cannot be read leaves the button's face as it is: this runs inside a paint.
        return false;
    }
    const int32_t w = rendered.GetWidth(), h = rendered.GetHeight();
    return StretchDraw(rendered, dc, IntRect{x, y, x + w, y + h}, IntRect{0, 0, w, h}, SRCCOPY).GetCode() == 0;
}
