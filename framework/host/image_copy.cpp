#include "framework/host/image_copy.h"

#include <cstring>

namespace {

int32_t BytesPerPixel(const CImageBuffer& image) { return image.GetBitsPerPixel() / 8; }

void Require(bool condition) {
    if (!condition) throw CJException(keErrBadArgument);
}

uint8_t Mix(uint32_t base, uint32_t over, uint32_t weight) {
    const uint32_t t = (255 - weight) * base + weight * over + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

uint8_t* ImageRow(const CImageBuffer& image, int32_t y) {
    uint8_t* row = nullptr;
    if (const int32_t code = image.GetRowAddress(y, &row).GetCode()) throw CJException(code);
    return row;
}

void CopyImagePixels(const CImageBuffer& source, CImageBuffer& destination) {
    Require(source.IsAllocated() && destination.IsAllocated() && source.GetFormat() == destination.GetFormat() &&
            source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight());
    const std::size_t bytes = std::size_t(source.GetWidth()) * BytesPerPixel(source);
    for (int32_t y = 0; y < source.GetHeight(); ++y)
        std::memmove(ImageRow(destination, y), ImageRow(source, y), bytes);
}

void CopyImageDeep(const CImageBuffer& source, CImageBuffer& destination) {
    destination.Free();
    if (!source.IsAllocated()) return;
    CImageBuffer copy;
    if (const int32_t code =
            copy.Create(source.GetWidth(), source.GetHeight(), source.GetFormat(), nullptr, -1, false).GetCode())
        throw CJException(code);
    CopyImagePixels(source, copy);
    destination.TakeFrom(copy);
}

void MergeUnderMaskWeighted(const CImageBuffer& base, const CImageBuffer& over, const CImageBuffer& mask,
                            CImageBuffer& destination) {
    Require(base.IsAllocated() && over.IsAllocated() && mask.IsAllocated() && mask.GetFormat() == keFormatGrey &&
            base.GetFormat() == over.GetFormat() && base.GetWidth() == over.GetWidth() &&
            base.GetHeight() == over.GetHeight() && mask.GetWidth() <= base.GetWidth() &&
            mask.GetHeight() <= base.GetHeight());
    const EFormat format = base.GetFormat();
    Require(format == keFormatGrey || format == keFormatGreyA || format == keFormatBGR || format == keFormatBGRA);
    CopyImageDeep(base, destination);
    const int32_t channels = BytesPerPixel(base);
    const int32_t alpha = CPixelFormat(format).HasAlpha() ? channels - 1 : -1;
    for (int32_t y = 0; y < mask.GetHeight(); ++y) {
        const uint8_t* weights = ImageRow(mask, y);
        const uint8_t* from = ImageRow(over, y);
        uint8_t* to = ImageRow(destination, y);
        for (int32_t x = 0; x < mask.GetWidth(); ++x) {
            const uint32_t m = weights[x];
            if (m == 0) continue;
            uint8_t* d = to + x * channels;
            const uint8_t* b = from + x * channels;
            for (int32_t c = 0; c < channels; ++c) {
                d[c] = Mix(d[c], b[c], m);
                if (c == alpha) d[c] = Mix(d[c], b[c], m);
            }
        }
    }
}
