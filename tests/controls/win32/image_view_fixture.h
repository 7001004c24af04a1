// Shared pieces of the image view's window tests: an image source over images a test fills pixel
// by pixel, and the view's pixels as its paint leaves them, read back from a memory bitmap or from
// the window itself.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/view/image_view_interfaces.h"
#include "imagecore/format/pixel_format.h"
#include "imagecore/image/image_buffer.h"
#include "tests/controls/image_fill.h"
#include "ui/gdi.h"

namespace view_test {

using ::Make;
using ::PixelFill;

// Where the tests' views show, in screen coordinates: the lower right of the test display, away
// from the windows of the tests that move the real cursor, which run beside these in other programs.
inline constexpr int kViewWidth = 400;
inline constexpr int kViewHeight = 300;
inline constexpr RECT kViewParentRect{860, 700, 860 + kViewWidth, 700 + kViewHeight};

// One colour everywhere: blue, green, red for BGR images, and alpha too for BGRA ones.
inline PixelFill Solid(uint8_t b, uint8_t g, uint8_t r) {
    return [=](int32_t, int32_t, uint8_t* p) { p[0] = b, p[1] = g, p[2] = r; };
}
inline PixelFill SolidAlpha(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return [=](int32_t, int32_t, uint8_t* p) { p[0] = b, p[1] = g, p[2] = r, p[3] = a; };
}
// BGR that names its pixel: blue x mod 256, green y mod 256, red 40.
inline void Coordinates(int32_t x, int32_t y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 40; }
inline COLORREF CoordinateColour(int32_t x, int32_t y) { return RGB(40, y & 0xFF, x & 0xFF); }

class CTestSource : public IImageSource {
public:
    CImageBuffer working, mask, original;
    CImageBuffer* GetWorkingImage() override { return &working; }
    CImageBuffer* GetMaskImage() override { return &mask; }
    CImageBuffer* GetOriginalImage() override { return &original; }
};

// Pixels of a client-sized area, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;
    COLORREF At(int x, int y) const { return colours[std::size_t(y) * width + x]; }
    // Every pixel of `rect` has `colour`.
    bool All(const RECT& rect, COLORREF colour) const {
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (At(x, y) != colour) return false;
        return true;
    }
};

inline Pixels Read(HDC dc, int width, int height) {
    Pixels pixels{width, height, {}};
    pixels.colours.reserve(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.colours.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    return pixels;
}

// What the window shows now, read from the screen through its own context once it has painted.
inline Pixels ReadWindow(HWND window) {
    UpdateWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    ui::CClientDC dc(window);
    ui::CMemoryDC memory(dc.Get());
    ui::CBitmap bitmap(CreateCompatibleBitmap(dc.Get(), client.right, client.bottom));
    ui::CSelection selected(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, client.right, client.bottom, dc.Get(), 0, 0, SRCCOPY);
    return Read(memory.Get(), client.right, client.bottom);
}

}  // namespace view_test
