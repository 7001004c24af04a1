#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "imagecore/create/image_create.h"
#include "imagecore/draw/win32/image_draw.h"
#include "imagecore/image/image_buffer.h"

namespace {

// A top-down 32-bit DIB section selected into a memory context.
class CCanvas {
public:
    CCanvas(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        std::memset(bits_, 0x11, std::size_t(width) * height * 4);
    }
    ~CCanvas() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    uint8_t* Pixel(int x, int y) const { return bits_ + (std::size_t(y) * width_ + x) * 4; }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint8_t* bits_ = nullptr;
};

void Pattern(CImageBuffer& image) {
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        CImageRow row(&image, y);
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            uint8_t* p = row.Pixels() + 4 * x;
            p[0] = uint8_t(x * 3 + 1), p[1] = uint8_t(y), p[2] = uint8_t(y >> 8), p[3] = 255;
        }
    }
}

}  // namespace

// Rows across three bands, and a view whose first column is not the stored one.
TEST(StretchDraw, DrawsEveryBandOfAViewExactly) {
    CImageBuffer image, view;
    ASSERT_EQ(image.Create(200, 300, keFormatBGRA).GetCode(), 0);
    Pattern(image);
    view.CreateView(image, {150, 0, 200, 300});
    CCanvas canvas(60, 220);
    ASSERT_EQ(StretchDraw(view, canvas.Dc(), {5, 10, 55, 210}, {0, 100, 50, 300}, SRCCOPY).GetCode(), 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 50; ++x) {
            const uint8_t* p = canvas.Pixel(5 + x, 10 + y);
            ASSERT_EQ(p[0], uint8_t((150 + x) * 3 + 1)) << x << "," << y;
            ASSERT_EQ(p[1] | (p[2] << 8), 100 + y) << x << "," << y;
        }
    EXPECT_EQ(canvas.Pixel(4, 10)[0], 0x11);  // nothing outside the destination
    EXPECT_EQ(canvas.Pixel(5, 210)[0], 0x11);
}

TEST(StretchDraw, GreyThroughTheRampAndRefusals) {
    CImageBuffer grey;
    const CColorRef mid(90, 90, 90, 255);
    ASSERT_EQ(CreateGrey(grey, 4, 4, &mid).GetCode(), 0);
    CCanvas canvas(4, 4);
    ASSERT_EQ(Draw(grey, canvas.Dc(), 0, 0, 0, 0, 0, 0, 0, 0).GetCode(), 0);
    EXPECT_EQ(std::vector<uint8_t>(canvas.Pixel(3, 3), canvas.Pixel(3, 3) + 3), (std::vector<uint8_t>{90, 90, 90}));

    CImageBuffer greyA, empty;
    ASSERT_EQ(CreateGreyA(greyA, 4, 4).GetCode(), 0);
    EXPECT_EQ(Draw(greyA, canvas.Dc(), 0, 0, 0, 0, 0, 0, 0, 0).GetCode(), keErrNotAllocated);
    EXPECT_EQ(Draw(empty, canvas.Dc(), 0, 0, 0, 0, 0, 0, 0, 0).GetCode(), keErrNotAllocated);
    EXPECT_EQ(StretchDraw(grey, canvas.Dc(), {0, 0, 0, 4}, {0, 0, 4, 4}, SRCCOPY).GetCode(), keErrBadArgument);
}

TEST(CreateFromHBITMAP, CapturesADeviceBitmapExactly) {
    CImageBuffer image;
    EXPECT_EQ(CreateFromHBITMAP(image, nullptr).GetCode(), keErrBadArgument);
    CCanvas canvas(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            uint8_t* p = canvas.Pixel(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x * y), p[3] = 0;
        }
    GdiFlush();
    ASSERT_EQ(CreateFromHBITMAP(image, canvas.Bitmap()).GetCode(), 0);
    ASSERT_EQ(image.GetFormat(), keFormatBGRA);
    ASSERT_EQ(image.GetWidth(), 7);
    ASSERT_EQ(image.GetHeight(), 5);
    for (int y = 0; y < 5; ++y) {
        CImageRow row(&image, y);
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(std::vector<uint8_t>(row.Pixels() + 4 * x, row.Pixels() + 4 * x + 3),
                      (std::vector<uint8_t>{uint8_t(x), uint8_t(y), uint8_t(x * y)}));
    }
}
