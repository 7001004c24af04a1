#include "framework/host/image_copy.h"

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
    Check(CreateCopy(destination, source));
}

void MergeResultUnderMask(CImageBuffer& source, CImageBuffer& result, CImageBuffer& mask) {
    CImageBuffer merged;
    Check(MergeUnderMask(source, result, merged, mask, keMergeWeighted));
    Check(CopyPixels(result, merged));
}
