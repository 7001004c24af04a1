#include "drawing/effect/offset_effect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagecore/create/image_create.h"

namespace {

double Reach(int32_t offset) {
    const double magnitude = std::fabs(static_cast<double>(offset)) + 1;
    return offset < 0 ? -magnitude : magnitude;
}

}  // namespace

bool COffsetEffect::GetSourceRect(CDoubleRect& out, const CDoubleRect& area, const double* scaleXY) const {
    const double bx = Reach(dx_);
    const double by = Reach(dy_);
    CDoubleRect margin;
    margin.Set(std::fmin(bx, 0), std::fmin(by, 0), std::fmax(bx, 0), std::fmax(by, 0));
    if (scaleXY) margin.ScaleXY(DoublePoint{scaleXY[0], scaleXY[1]});
    CDoubleRect::Add(out, area, margin);
    return true;
}

int32_t COffsetEffect::Run(const ImageOpRequest& request) {
    if (!request.destination) return keErrBadArgument;
    if (request.source && request.source != request.destination) {
        if (const int32_t code = CreateCopy(*request.destination, *request.source).GetCode()) return code;
    }
    const auto scaled = [&](int32_t offset) {
        const double value = std::nearbyint(offset * request.scale);
        return static_cast<int32_t>(std::fmax(std::fmin(value, INT32_MAX / 2), INT32_MIN / 2));
    };
    return ShiftImageRows(*request.destination, scaled(dx_), scaled(dy_), &request.operation).GetCode();
}

CErrorResult ShiftImageRows(CImageBuffer& image, int32_t dx, int32_t dy, const IntRect* rect) {
    if ((dx == 0 && dy == 0) || !image.IsAllocated()) return CErrorResult(keErrNone);
    IntRect r;
    GetRectOrImageBounds(r, image, rect);
    if (!IntersectIntRects(r, r, IntRect{0, 0, image.GetWidth(), image.GetHeight()})) return CErrorResult(keErrNone);
    // A shift as large as the rectangle leaves nothing to move (and would not fit the arithmetic).
    if (std::abs(int64_t{dx}) >= r.Width() || std::abs(int64_t{dy}) >= r.Height()) return CErrorResult(keErrNone);
    const IntRect moved{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    IntRect d;
    if (!IntersectIntRects(d, moved, r)) return CErrorResult(keErrNone);
    const IntRect s{d.left - dx, d.top - dy, d.right - dx, d.bottom - dy};
    const int32_t bpp = image.GetBitsPerPixel();
    if (bpp < 8) return CErrorResult(keErrNone);
    const std::size_t bytes = static_cast<std::size_t>(d.Width()) * static_cast<std::size_t>(bpp / 8);
    const int32_t rows = s.Height();
    // Pixel p of S takes the pixel at p + (dx, dy), which lies in D: rows are walked so that none
    // is read after it has been written.
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t j = dy > 0 ? k : rows - 1 - k;
        const int32_t to = s.top + j;
        const int32_t from = d.top + j;
        uint8_t* target = nullptr;
        uint8_t* source = nullptr;
        if (image.GetRowAddress(to, &target).GetCode() != 0 || image.GetRowAddress(from, &source).GetCode() != 0)
            continue;
        std::memmove(target + std::ptrdiff_t{s.left} * (bpp / 8), source + std::ptrdiff_t{d.left} * (bpp / 8), bytes);
    }
    return CErrorResult(keErrNone);
}
