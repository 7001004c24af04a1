// Fixtures of the paint, context and text tests: the image core's tables, small images filled from
// pixel lists, reading pixels back, and raster contexts held for a scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/context/raster_context.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/rowops/core_tables.h"

namespace drawing_test {

class CoreTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitCoreTables(nullptr)); }
};

inline int BytesPerPixel(const CImageBuffer& image) { return image.GetBitsPerPixel() / 8; }

inline CImageBuffer MakeImage(int32_t width, int32_t height, EFormat format, const std::vector<uint8_t>& bytes = {}) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(width, height, format).GetCode(), 0);
    const std::size_t rowBytes = static_cast<std::size_t>(width * BytesPerPixel(image));
    if (!bytes.empty())
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = nullptr;
            image.GetRowAddress(y, &row);
            std::memcpy(row, bytes.data() + y * rowBytes, rowBytes);
        }
    return image;
}

inline std::vector<uint8_t> PixelAt(const CImageBuffer& image, int32_t x, int32_t y) {
    uint8_t* row = nullptr;
    if (image.GetRowAddress(y, &row).GetCode() != 0) return {};
    const int bpp = BytesPerPixel(image);
    return std::vector<uint8_t>(row + x * bpp, row + (x + 1) * bpp);
}

inline std::vector<uint8_t> AllPixels(const CImageBuffer& image) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const std::vector<uint8_t> p = PixelAt(image, x, y);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

inline void FillImage(CImageBuffer& image, const std::vector<uint8_t>& pixel) {
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        image.GetRowAddress(y, &row);
        for (int32_t x = 0; x < image.GetWidth(); ++x) std::memcpy(row + x * pixel.size(), pixel.data(), pixel.size());
    }
}

struct ContextDeleter {
    void operator()(CRasterContext* context) const { DeleteEngineObject(context); }
};
using ContextRef = std::unique_ptr<CRasterContext, ContextDeleter>;

inline ContextRef MakeContext(EFormat format, IntRect device, double scale = 1.0) {
    ContextRef context(CreateRasterContext(format));
    EXPECT_TRUE(context);
    EXPECT_EQ(context->SetDeviceRect(device.left, device.top, device.right, device.bottom, scale).GetCode(), 0);
    return context;
}

}  // namespace drawing_test
