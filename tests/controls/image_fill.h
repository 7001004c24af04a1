// Images for the view's tests, filled pixel by pixel by a function of the coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "imagecore/format/pixel_format.h"
#include "imagecore/image/image_buffer.h"

using PixelFill = std::function<void(int32_t x, int32_t y, uint8_t* pixel)>;

inline CImageBuffer Make(int32_t width, int32_t height, EFormat format, const PixelFill& fill) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(width, height, format).GetCode(), 0);
    const int32_t bytes = CPixelFormat(format).GetBitsPerPixel() / 8;
    for (int32_t y = 0; y < height; ++y) {
        CImageRow row(&image, y);
        for (int32_t x = 0; x < width; ++x) fill(x, y, row.Pixels() + x * bytes);
    }
    return image;
}
