// A 32-bit drawing buffer for composing control art: rows top to bottom, each pixel a word
// 0xAARRGGBB (bytes blue, green, red, alpha in memory) with straight alpha, placed at a position on
// the surface it is drawn on. It copies, tiles and stretches images into itself, exchanges red and
// blue (the skin art stores red first), composites layers over a background and draws
// anti-aliased points and lines. It owns its pixels or wraps someone else's, which must then
// outlive it. Operations on an empty buffer or with an empty rectangle do nothing.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "imagecore/geometry/rect.h"

// Pixels of four bytes each, rows top to bottom, not necessarily aligned.
struct PixelSource {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = nullptr;
    bool IsEmpty() const { return !pixels || width <= 0 || height <= 0; }
};

enum EPutImageMode : int32_t {
    kePutCopy = 0,
    kePutTileHorizontally = 1,
    kePutStretchNearest = 2,
};

class CDib32 {
public:
    CDib32() = default;
    // Wraps pixels without owning them.
    CDib32(uint32_t* pixels, int32_t width, int32_t height, int32_t x = 0, int32_t y = 0) { Attach(pixels, width, height, x, y); }
    CDib32(const CDib32&) = delete;
    CDib32& operator=(const CDib32&) = delete;
    virtual ~CDib32() = default;

    // Wraps pixels without owning them; any owned pixels are freed first.
    void Attach(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y);
    // Owned, zero-filled pixels; reallocated only when the size changes (the content then stays).
    void Allocate(int32_t width, int32_t height, int32_t x, int32_t y);
    virtual void Free();

    void SetPosition(int32_t x, int32_t y) { x_ = x; y_ = y; }
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool IsEmpty() const { return !pixels_ || width_ <= 0 || height_ <= 0; }
    // Position and size on the surface.
    IntRect Rect() const { return {x_, y_, x_ + width_, y_ + height_}; }
    uint32_t* Pixels() { return pixels_; }
    const uint32_t* Pixels() const { return pixels_; }
    uint32_t& At(int32_t x, int32_t y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Every pixel the colour, made opaque.
    void Fill(uint32_t colour);
    void SwapRedBlue();
    // The rectangle is in buffer coordinates and clipped to the buffer.
    void PutImage(const PixelSource& source, const IntRect& rect, int32_t mode);
    // The source's colour over the destination by the source's alpha; the destination's alpha stays.
    static void BlendPixel(uint32_t& destination, uint32_t source);
    // Fills `area` (surface coordinates, clipped to the destination) with the layers over the base:
    // the destination's own pixel when useDestination is set, else the background (0x00RRGGBB).
    // The first layer ends on top; every layer's alpha is scaled by the opacity.
    static void Composite(CDib32& destination, const IntRect& area, uint32_t background, double opacity,
                          bool useDestination, std::initializer_list<const CDib32*> layers);
    void DrawPointAA(double x, double y, uint32_t colour, double opacity);
    // Dotted: two whole steps on, two off.
    void DrawLineAA(double x0, double y0, double x1, double y1, uint32_t colour, bool dotted, double opacity);

private:
    uint32_t* pixels_ = nullptr;
    std::vector<uint32_t> owned_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
};
