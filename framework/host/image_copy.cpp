#include "framework/host/image_copy.h"

#include <cstring>

#include "framework/host/parallel_rows.h"

#include "imagecore/copy/copy_pixels.h"
#include "imagecore/create/image_create.h"

namespace {

void Check(const CErrorResult& result) {
    if (const int32_t code = result.GetCode()) throw CJException(code);
}

}  // namespace

uint8_t* ImageRow(const CImageBuffer& image, int32_t y) {
    uint8_t* row = nullptr;
    Check(image.GetRowAddress(y, &row));
    return row;
}

void CopyImageDeep(CImageBuffer& source, CImageBuffer& destination) {
    if (&source == &destination) return;
    if (!source.IsAllocated()) {
        destination.Free();
        return;
    }
    // The host's images hold plain pixels: their rows copy as bytes, on every processor.
    const CPixelFormat format(source.GetFormat());
    const bool plain = !format.IsIndexed() && source.GetAccessFormat() == source.GetFormat() &&
                       source.GetChannelView() == kNoChannelView && source.GetBitsPerPixel() % 8 == 0 &&
                       source.GetViewRect().left == 0 && source.GetViewRect().top == 0;
    if (!plain) {
        Check(CreateCopy(destination, source));
        return;
    }
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    Check(destination.Create(width, height, source.GetFormat(), nullptr, -1, false));
    const std::size_t rowBytes = std::size_t(width) * std::size_t(source.GetBitsPerPixel() / 8);
    ForRowSlices(height, rowBytes, [&](int32_t first, int32_t last) {
        for (int32_t r = first; r < last; ++r) std::memcpy(ImageRow(destination, r), ImageRow(source, r), rowBytes);
    });
}

void MergeResultUnderMask(CImageBuffer& source, CImageBuffer& result, CImageBuffer& mask) {
    CImageBuffer merged;
    Check(MergeUnderMask(source, result, merged, mask, keMergeWeighted));
    Check(CopyPixels(result, merged));
}
