#include "framework/host/image_copy.h"

#include "framework/host/parallel_rows.h"

#include "imagecore/copy/copy_pixels.h"
#include "imagecore/create/image_create.h"

namespace {

void Check(const CErrorResult& result) {
    if (const int32_t code = result.GetCode()) throw CJException(code);
}

// The host exchange's row slices: on the threads that the filter run lends, or on threads of
// their own for large images.
class CHostRowSlicer final : public IRowSlicer {
public:
    void ForSlices(int32_t count, std::size_t rowBytes,
                   const std::function<void(int32_t first, int32_t last)>& body) override {
        ForRowSlices(count, rowBytes, body);
    }
};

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
    CHostRowSlicer slicer;
    Check(CreateCopy(destination, source, slicer));
}

void MergeResultUnderMask(CImageBuffer& source, CImageBuffer& result, CImageBuffer& mask) {
    CImageBuffer merged;
    Check(MergeUnderMask(source, result, merged, mask, keMergeWeighted));
    Check(CopyPixels(result, merged));
}
