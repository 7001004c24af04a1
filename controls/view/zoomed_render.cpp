#include "controls/view/zoomed_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "imagecore/rowops/core_tables.h"
#include "imagecore/view/access_views.h"

namespace {

constexpr int64_t kFixedOne = 10000;  // zoom steps are counted in 1/10000

// Reads the image in another access format for the guard's lifetime, then puts the old one back.
class CAccessFormatGuard {
public:
    CAccessFormatGuard(CImageBuffer& image, EFormat format)
        : image_(image), previous_(image.GetAccessFormat()), previousMode_(image.GetAccessMode()) {
        if (previous_ == format) {
            ok_ = true;
            return;
        }
        CErrorResult result = SetAccessFormat(image_, format, keAccessRead);
        ok_ = result.GetCode() == 0;
        changed_ = ok_;
    }
    CAccessFormatGuard(const CAccessFormatGuard&) = delete;
    CAccessFormatGuard& operator=(const CAccessFormatGuard&) = delete;
    ~CAccessFormatGuard() {
        if (!changed_) return;
        CErrorResult restored = SetAccessFormat(image_, previous_, previousMode_);
        (void)restored.GetCode();  // the old pair was valid, so putting it back cannot fail for a new reason
    }
    bool Ok() const { return ok_; }

private:
    CImageBuffer& image_;
    EFormat previous_;
    int32_t previousMode_;
    bool ok_ = false;
    bool changed_ = false;
};

// The source column of every destination column and the source row of a destination row, in the
// fixed point of the zoom, clamped to the image: the zoom's fixed point is truncated, so the last
// screen column can land one past the row (1/7 of 2,500 pixels gives column 2,500).
class CSampleGrid {
public:
    CSampleGrid(double zoom, const IntRect& destination, int32_t sourceWidth, int32_t sourceHeight)
        : scaled_(std::max<int64_t>(1, static_cast<int64_t>(zoom * kFixedOne))), lastRow_(sourceHeight - 1) {
        columns_.reserve(static_cast<std::size_t>(destination.Width()));
        for (int32_t x = destination.left; x < destination.right; ++x)
            columns_.push_back(static_cast<int32_t>(std::clamp<int64_t>(x * kFixedOne / scaled_, 0, sourceWidth - 1)));
        for (std::size_t i = 1; i < columns_.size() && contiguous_; ++i) contiguous_ = columns_[i] == columns_[i - 1] + 1;
    }
    int32_t Column(int32_t index) const { return columns_[static_cast<std::size_t>(index)]; }
    // Every destination column takes the source column after the previous one's (at 1:1): a row
    // is then one run of source pixels.
    bool Contiguous() const { return contiguous_ && !columns_.empty(); }
    int32_t Row(int32_t y) const { return static_cast<int32_t>(std::clamp<int64_t>(y * kFixedOne / scaled_, 0, lastRow_)); }

private:
    int64_t scaled_;
    int64_t lastRow_;
    std::vector<int32_t> columns_;
    bool contiguous_ = true;
};

// c moved toward target by weight (0..255) through the shared table, from whichever side keeps the
// table index in range.
uint8_t Toward(const uint8_t* t, int c, int target, int weight) {
    if (target > c) return static_cast<uint8_t>(c + t[(target - c) * weight]);
    return static_cast<uint8_t>(target + t[(c - target) * (255 - weight)]);
}

void MoveToward(const uint8_t* t, uint8_t* bgr, uint32_t colour, int weight) {
    bgr[0] = Toward(t, bgr[0], int((colour >> 16) & 0xFF), weight);
    bgr[1] = Toward(t, bgr[1], int((colour >> 8) & 0xFF), weight);
    bgr[2] = Toward(t, bgr[2], int(colour & 0xFF), weight);
}

// The marker's coverage of one pixel; 0 for formats without a meaning here.
int MarkerCoverage(const uint8_t* t, EFormat format, const uint8_t* row, int32_t x, int opacity) {
    switch (format) {
    case keFormatGrey: return t[opacity * row[x]];
    case keFormatGreyA: return t[opacity * row[x * 2 + 1]];
    case keFormatBGRA: return t[opacity * row[x * 4 + 3]];
    case keFormatBGR: return opacity;
    default: return 0;
    }
}

bool Usable(const CImageBuffer* image) { return image && image->IsAllocated(); }

}  // namespace

IntRect ZoomedDestinationRect(const IntRect& sourceRect, const IntRect& limit, double zoom) {
    const IntRect zoomed{static_cast<int32_t>(std::floor(zoom * sourceRect.left)),
                         static_cast<int32_t>(std::floor(zoom * sourceRect.top)),
                         static_cast<int32_t>(std::ceil(zoom * sourceRect.right)),
                         static_cast<int32_t>(std::ceil(zoom * sourceRect.bottom))};
    IntRect result;
    IntersectIntRects(result, zoomed, limit);
    return result;
}

bool NeedsAlphaRenderer(const CImageBuffer& image, const CImageBuffer* mask, const CImageBuffer* marker) {
    return CPixelFormat(image.GetFormat()).HasAlpha() || Usable(mask) || Usable(marker);
}

namespace {

// A destination of the size and format asked for: the one given when it already is that and
// nobody else holds its pixels (the renderers write every pixel), else a new one. False, leaving
// it empty, when none can be made.
bool PrepareDestination(CImageBuffer& destination, const IntRect& rect, EFormat format) {
    if (destination.IsAllocated() && !destination.IsStorageShared() && !destination.HasRowCache() &&
        destination.GetFormat() == format && destination.GetAccessFormat() == format &&
        destination.GetChannelView() == kNoChannelView && destination.GetViewRect() == IntRect{0, 0, rect.Width(), rect.Height()})
        return true;
    destination.Free();
    return destination.Create(rect.Width(), rect.Height(), format, nullptr, -1, false).GetCode() == 0;
}

}  // namespace

bool RenderZoomed(CImageBuffer& source, const IntRect& sourceRect, const IntRect& limit, double zoom,
                  CImageBuffer& destination, IntPoint& origin) {
    const IntRect rect = ZoomedDestinationRect(sourceRect, limit, zoom);
    EFormat format = source.GetFormat();
    switch (format) {
    case keFormatGrey:
    case keFormatBGR: break;
    case keFormatIndex1:
    case keFormatIndex4:
    case keFormatIndex8: format = keFormatBGR; break;
    default: format = keFormatNone;
    }
    if (rect.IsEmpty() || !source.IsAllocated() || format == keFormatNone) {
        destination.Free();
        return false;
    }
    CAccessFormatGuard access(source, format);
    if (!access.Ok()) {
        destination.Free();
        return false;
    }
    const int32_t bytes = format == keFormatGrey ? 1 : 3;
    if (!PrepareDestination(destination, rect, format)) return false;

    const CSampleGrid grid(zoom, rect, source.GetWidth(), source.GetHeight());
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * static_cast<std::size_t>(bytes);
    int32_t previousRow = -1;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        CImageRow out(&destination, y - rect.top);
        const int32_t sy = grid.Row(y);
        if (sy == previousRow) {
            CImageRow above(&destination, y - rect.top - 1);
            std::memcpy(out.Pixels(), above.Pixels(), rowBytes);
            continue;
        }
        previousRow = sy;
        CImageRow in(&source, sy);
        const uint8_t* from = in.Pixels();
        uint8_t* to = out.Pixels();
        if (grid.Contiguous()) {
            std::memcpy(to, from + std::size_t(grid.Column(0)) * std::size_t(bytes), rowBytes);
            continue;
        }
        for (int32_t i = 0; i < rect.Width(); ++i, to += bytes) std::memcpy(to, from + grid.Column(i) * bytes, std::size_t(bytes));
    }
    origin = {rect.left, rect.top};
    return true;
}

bool RenderZoomedAlpha(CImageBuffer& source, CImageBuffer* mask, const IntRect& sourceRect, const IntRect& limit,
                       double zoom, CImageBuffer& destination, IntPoint& origin, const ZoomedAlphaStyle& style,
                       CImageBuffer* marker) {
    const IntRect rect = ZoomedDestinationRect(sourceRect, limit, zoom);
    if (rect.IsEmpty() || !source.IsAllocated()) {
        destination.Free();
        return false;
    }
    CAccessFormatGuard access(source, keFormatBGRA);
    if (!access.Ok()) {
        destination.Free();
        return false;
    }
    if (!PrepareDestination(destination, rect, keFormatBGR)) return false;

    const uint8_t* t = GetMulDiv255Table();
    const bool hasMask = Usable(mask) && mask->GetFormat() == keFormatGrey;
    const bool hasMarker = Usable(marker);
    const int overlayOpacity = int(style.overlay >> 24);
    const int markerOpacity = int(style.markerColour >> 24);
    const int32_t cell = std::max(1, style.cellSize);
    const uint8_t checker[2][3] = {
        {uint8_t(style.checker1 >> 16), uint8_t(style.checker1 >> 8), uint8_t(style.checker1)},
        {uint8_t(style.checker2 >> 16), uint8_t(style.checker2 >> 8), uint8_t(style.checker2)}};

    const CSampleGrid grid(zoom, rect, source.GetWidth(), source.GetHeight());
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * 3;
    const auto floorMod = [](int32_t a, int32_t b) { return ((a % b) + b) % b; };
    const auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    int rowCounter = floorMod(rect.top, cell);
    const int columnStart = floorMod(rect.left, cell);
    int rowIndex = (floorDiv(rect.left, cell) + floorDiv(rect.top, cell)) % 2 == 0 ? 1 : 0;
    int32_t previousRow = -1;
    int previousIndex = -1;

    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        CImageRow out(&destination, y - rect.top);
        const int32_t sy = grid.Row(y);
        if (sy == previousRow && rowIndex == previousIndex) {
            CImageRow above(&destination, y - rect.top - 1);
            std::memcpy(out.Pixels(), above.Pixels(), rowBytes);
        } else {
            previousRow = sy, previousIndex = rowIndex;
            CImageRow in(&source, sy);
            const uint8_t* maskRow = nullptr;
            int32_t maskWidth = 0;
            std::optional<CImageRow> maskLock, markerLock;
            if (hasMask && sy < mask->GetHeight()) {
                maskLock.emplace(mask, sy);
                maskRow = maskLock->Pixels(), maskWidth = mask->GetWidth();
            }
            const uint8_t* markerRow = nullptr;
            int32_t markerWidth = 0;
            if (hasMarker && sy < marker->GetHeight()) {
                markerLock.emplace(marker, sy);
                markerRow = markerLock->Pixels(), markerWidth = marker->GetWidth();
            }
            const uint8_t* pixels = in.Pixels();
            uint8_t* to = out.Pixels();
            int index = rowIndex;
            int columnCounter = columnStart;
            for (int32_t i = 0; i < rect.Width(); ++i, to += 3) {
                const int32_t sx = grid.Column(i);
                const uint8_t* s = pixels + sx * 4;
                const uint8_t* k = checker[index];
                const int alpha = s[3];
                if (alpha == 255) {
                    to[0] = s[0], to[1] = s[1], to[2] = s[2];
                } else if (alpha == 0) {
                    to[0] = k[0], to[1] = k[1], to[2] = k[2];
                } else {
                    for (int c = 0; c < 3; ++c) to[c] = Toward(t, k[c], s[c], alpha);
                }
                if (markerRow && sx < markerWidth) {
                    const int e = MarkerCoverage(t, marker->GetFormat(), markerRow, sx, markerOpacity);
                    if (e != 0) MoveToward(t, to, style.markerColour, e);
                }
                const int u = maskRow && sx < maskWidth ? 255 - maskRow[sx] : 0;
                if (u != 0) {
                    const int product = u * overlayOpacity;
                    MoveToward(t, to, style.overlay, (product + (product >> 8) + 128) >> 8);
                }
                if (++columnCounter == cell) columnCounter = 0, index ^= 1;
            }
        }
        if (++rowCounter == cell) rowCounter = 0, rowIndex ^= 1;
    }
    origin = {rect.left, rect.top};
    return true;
}
