#include "testhost/dialog/check_images.h"

#include "framework/host/host_records.h"

namespace dialogcheck {

bool CCheckImages::Make(int32_t width, int32_t height, bool transparency) {
    const int32_t planes = transparency ? 4 : 3;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * planes;
    in_.assign(std::size_t(rowBytes) * height, 0);
    out_.assign(in_.size(), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t colour = x < width / 2 ? kLeftColour : kRightColour;
            unsigned char* at = in_.data() + y * rowBytes + std::ptrdiff_t(x) * planes;
            at[0] = uint8_t(colour >> 16), at[1] = uint8_t(colour >> 8), at[2] = uint8_t(colour);
            if (transparency) at[3] = x < width / 2 && y < height / 2 ? 0 : 255;
        }
    if (transparency) {
        // Selected: the upper half, and the last pixel, which keeps the selection's box the whole image.
        mask_.assign(std::size_t(width) * height, 0);
        for (int32_t y = 0; y < height / 2; ++y)
            for (int32_t x = 0; x < width; ++x) mask_[std::size_t(y) * width + x] = 255;
        mask_.back() = 255;
    }
    record_.assign(1024, 0);
    CFilterRecord record(record_.data());
    record.Set(kFilterRecordLayout.imageSize, HostPoint{int16_t(height), int16_t(width)});
    record.Set(kFilterRecordLayout.planes, int16_t(planes));
    record.Set(kFilterRecordLayout.imageMode, int16_t(keModeRGB));
    record.SetInRect({0, 0, int16_t(height), int16_t(width)});
    record.SetOutRect({0, 0, int16_t(height), int16_t(width)});
    record.Set(kFilterRecordLayout.inData, static_cast<const unsigned char*>(in_.data()));
    record.Set(kFilterRecordLayout.inRowBytes, int32_t(rowBytes));
    record.Set(kFilterRecordLayout.outData, static_cast<unsigned char*>(out_.data()));
    record.Set(kFilterRecordLayout.outRowBytes, int32_t(rowBytes));
    if (transparency) {
        record.Set(kFilterRecordLayout.inLayerPlanes, int16_t(3));
        record.Set(kFilterRecordLayout.inTransparencyMask, int16_t(1));
        record.Set(kFilterRecordLayout.haveMask, uint8_t(1));
        record.Set(kFilterRecordLayout.maskData, static_cast<const unsigned char*>(mask_.data()));
        record.Set(kFilterRecordLayout.maskRowBytes, int32_t(width));
        record.SetMaskRect(record.InRect());
    }
    set_.SetRecord(record_.data());
    return set_.ReadFromHost();
}

uint32_t CCheckImages::WorkingPixel(int32_t x, int32_t y) {
    CImageBuffer& working = *set_.GetWorkingImage();
    if (!working.IsAllocated() || x < 0 || y < 0 || x >= working.GetWidth() || y >= working.GetHeight()) return 0;
    CImageRow row(&working, y);
    const int32_t bytes = working.GetBitsPerPixel() / 8;
    const uint8_t* pixel = row.Pixels() + std::ptrdiff_t(x) * bytes;
    // BGR order in the working image.
    return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
}

}  // namespace dialogcheck
