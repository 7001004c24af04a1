#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "controls/win32/dib32_draw.h"

namespace {

// A 20 x 10 memory bitmap, white, whose pixels the test reads back.
class MemorySurface {
public:
    MemorySurface() {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < kWidth * kHeight; ++i) bits_[i] = 0x00FFFFFF;
    }
    ~MemorySurface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    uint32_t At(int x, int y) const {
        GdiFlush();
        return bits_[y * kWidth + x] & 0x00FFFFFF;
    }

    static constexpr int kWidth = 20;
    static constexpr int kHeight = 10;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

TEST(DrawDib32, DrawsAtItsPositionWithinTheClipBox) {
    // A 6 x 4 buffer at (3, 2) whose rows differ, so that a flipped or shifted copy shows.
    std::vector<uint32_t> pixels(6 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) pixels[y * 6 + x] = 0xFF000000u | (y * 0x40 << 16) | (x * 0x10);
    const CDib32 dib(pixels.data(), 6, 4, 3, 2);

    MemorySurface whole;
    DrawDib32(dib, whole.Dc());
    for (int y = 0; y < MemorySurface::kHeight; ++y) {
        for (int x = 0; x < MemorySurface::kWidth; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            const uint32_t expected = inside ? pixels[(y - 2) * 6 + (x - 3)] & 0x00FFFFFF : 0x00FFFFFF;
            EXPECT_EQ(whole.At(x, y), expected) << x << "," << y;
        }
    }

    MemorySurface clipped;
    IntersectClipRect(clipped.Dc(), 5, 3, 20, 10);
    DrawDib32(dib, clipped.Dc());
    EXPECT_EQ(clipped.At(4, 3), 0x00FFFFFFu);
    EXPECT_EQ(clipped.At(3, 2), 0x00FFFFFFu);
    EXPECT_EQ(clipped.At(5, 3), pixels[1 * 6 + 2] & 0x00FFFFFF);
    EXPECT_EQ(clipped.At(8, 5), pixels[3 * 6 + 5] & 0x00FFFFFF);
}

}  // namespace
