// Small images for the image-operation and resampling tests: made, filled and read back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "imagecore/image/image_buffer.h"

inline std::size_t RowBytes(const CImageBuffer& image) {
    return std::size_t(CPixelFormat(image.GetAccessFormat()).GetBitsPerPixel()) * image.GetWidth() / 8;
}

inline CImageBuffer MakeImage(int32_t width, int32_t height, EFormat format) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(width, height, format).GetCode(), 0);
    return image;
}

// Byte b of row y becomes value(x byte offset b, y).
inline void FillBytesBy(CImageBuffer& image, const std::function<uint8_t(std::size_t, int32_t)>& value) {
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        CImageRow row(&image, y);
        for (std::size_t b = 0; b < RowBytes(image); ++b) row.Pixels()[b] = value(b, y);
    }
}

inline void FillPixel(CImageBuffer& image, const std::vector<uint8_t>& pixel) {
    FillBytesBy(image, [&](std::size_t b, int32_t) { return pixel[b % pixel.size()]; });
}

inline std::vector<uint8_t> RowOf(CImageBuffer& image, int32_t y) {
    CImageRow row(&image, y);
    return {row.Pixels(), row.Pixels() + RowBytes(image)};
}

inline std::vector<uint8_t> BytesOf(CImageBuffer& image) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const std::vector<uint8_t> row = RowOf(image, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

inline uint16_t WordAt(const std::vector<uint8_t>& bytes, std::size_t word) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + 2 * word, 2);
    return v;
}
