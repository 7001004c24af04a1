#include "framework/host/host_image_set.h"

#include "framework/host/parallel_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/host/image_copy.h"

namespace {

bool HasLayerAlpha(const CFilterRecord& record, int16_t colourPlanes) {
    return record.InLayerPlanes() == colourPlanes && (record.InTransparencyMask() == 1 || record.InLayerMasks() >= 1);
}

// The buffers of a record, checked: both data pointers present, rows long enough for the
// rectangle, input and output rectangles of one size.
struct HostBuffers {
    const uint8_t* in = nullptr;
    std::ptrdiff_t inRowBytes = 0;
    uint8_t* out = nullptr;
    std::ptrdiff_t outRowBytes = 0;
    const uint8_t* mask = nullptr;  // null when the host gives none
    std::ptrdiff_t maskRowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t rowSamplesBytes = 0;  // bytes of one row's samples
};

// The host lends buffers for rectangles inside its image only; one that reaches outside has no
// buffer behind its outer rows.
bool InsideImage(const HostRect& rect, HostPoint size) {
    return rect.top >= 0 && rect.left >= 0 && rect.bottom <= size.v && rect.right <= size.h;
}

bool CheckBuffers(const CFilterRecord& record, const HostPixelLayout& layout, HostBuffers* buffers) {
    const HostRect in = record.InRect();
    const HostRect out = record.OutRect();
    const HostPoint size = record.ImageSize();
    HostBuffers b;
    b.width = in.Width();
    b.height = in.Height();
    if (b.width <= 0 || b.height <= 0 || out.Width() != b.width || out.Height() != b.height) return false;
    if (!InsideImage(in, size) || !InsideImage(out, size)) return false;
    b.rowSamplesBytes = std::ptrdiff_t(b.width) * layout.planes * layout.bytesPerSample;
    b.in = record.InData();
    b.inRowBytes = record.InRowBytes();
    b.out = record.OutData();
    b.outRowBytes = record.OutRowBytes();
    if (!b.in || !b.out || b.inRowBytes < b.rowSamplesBytes || b.outRowBytes < b.rowSamplesBytes) return false;
    // A floating selection's mask takes no part. Any other mask is read pixel for pixel with the
    // input, so its rectangle must be the input's: rows of another rectangle are not there.
    if (record.HaveMask() && record.MaskData() && !record.IsFloating()) {
        if (record.MaskRect() != in) return false;
        b.mask = record.MaskData();
        b.maskRowBytes = record.MaskRowBytes();
        if (b.maskRowBytes < b.width) return false;
    }
    *buffers = b;
    return true;
}

template <class Sample>
Sample LoadSample(const uint8_t* at) {
    Sample value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class Sample>
void ReadRow(const uint8_t* host, uint8_t* working, int32_t width, const HostPixelLayout& layout) {
    const std::ptrdiff_t pixelBytes = std::ptrdiff_t(layout.planes) * sizeof(Sample);
    for (int32_t x = 0; x < width; ++x, host += pixelBytes, working += layout.channels) {
        for (int32_t c = 0; c < layout.channels; ++c) {
            const auto sample = LoadSample<Sample>(host + layout.hostPlane[c] * sizeof(Sample));
            if constexpr (sizeof(Sample) == 1)
                working[c] = sample;
            else
                working[c] = ReduceSample16(sample);
        }
    }
}

template <class Sample>
void WriteRow(uint8_t* host, const uint8_t* working, const uint8_t* mask, int32_t width,
              const HostPixelLayout& layout) {
    const std::ptrdiff_t pixelBytes = std::ptrdiff_t(layout.planes) * sizeof(Sample);
    for (int32_t x = 0; x < width; ++x, host += pixelBytes, working += layout.channels) {
        if (mask && mask[x] == 0) continue;
        for (int32_t c = 0; c < layout.channels; ++c) {
            if (c == layout.alphaChannel) continue;
            Sample value;
            if constexpr (sizeof(Sample) == 1)
                value = working[c];
            else
                value = ExpandSample8(working[c]);
            std::memcpy(host + layout.hostPlane[c] * sizeof(Sample), &value, sizeof value);
        }
    }
}

// Every input row into the output row of the same number. A host may hand one buffer as both.
void CopyInputRows(const uint8_t* in, std::ptrdiff_t inRowBytes, uint8_t* out, std::ptrdiff_t outRowBytes,
                   int32_t height, std::size_t rowBytes) {
    ForRowSlices(height, rowBytes, [&](int32_t first, int32_t last) {
        for (int32_t y = first; y < last; ++y)
            std::memmove(out + std::ptrdiff_t(y) * outRowBytes, in + std::ptrdiff_t(y) * inRowBytes, rowBytes);
    });
}

void CreateOrThrow(CImageBuffer& image, int32_t width, int32_t height, EFormat format) {
    if (const int32_t code = image.Create(width, height, format, nullptr, -1, false).GetCode())
        throw CJException(code);
}

}  // namespace

bool DescribeHostPixels(const CFilterRecord& record, HostPixelLayout* layout) {
    HostPixelLayout l;
    const int16_t mode = record.ImageMode();
    const int16_t planes = record.Planes();
    const bool grey = mode == keModeGrey || mode == keModeGrey16;
    const bool rgb = mode == keModeRGB || mode == keModeRGB48;
    if ((!grey && !rgb) || planes < 1) return false;
    l.planes = planes;
    l.bytesPerSample = mode == keModeGrey16 || mode == keModeRGB48 ? 2 : 1;
    const int16_t colourPlanes = grey ? 1 : 3;
    if (planes < colourPlanes) return false;
    const bool alpha = planes > colourPlanes;
    if (alpha && !HasLayerAlpha(record, colourPlanes)) return false;
    if (grey) {
        l.working = alpha ? keFormatGreyA : keFormatGrey;
        l.hostPlane[0] = 0;
    } else {
        l.working = alpha ? keFormatBGRA : keFormatBGR;
        l.hostPlane[0] = 2, l.hostPlane[1] = 1, l.hostPlane[2] = 0;
    }
    l.channels = colourPlanes + (alpha ? 1 : 0);
    if (alpha) {
        l.alphaChannel = colourPlanes;
        l.hostPlane[colourPlanes] = colourPlanes;
    }
    *layout = l;
    return true;
}

void CHostImageSet::Release() {
    working_.Free();
    mask_.Free();
    original_.Free();
    hasMask_ = false;
    box_ = {};
}

IntRect CHostImageSet::SelectedBoundingBox(const uint8_t* data, std::ptrdiff_t rowBytes, int32_t width,
                                           int32_t height, bool inverted) {
    const uint8_t empty = inverted ? 255 : 0;
    int32_t left = width, top = height, right = 0, bottom = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + std::ptrdiff_t(y) * rowBytes;
        int32_t first = 0;
        while (first < width && row[first] == empty) ++first;
        if (first == width) continue;
        int32_t last = width - 1;
        while (row[last] == empty) --last;
        left = std::min(left, first);
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right, bottom};
}

IntRect CHostImageSet::SelectedBoundingBox(const CImageBuffer& mask, bool inverted) {
    if (!mask.IsAllocated() || mask.GetFormat() != keFormatGrey || mask.GetHeight() == 0) return {};
    IntRect box{mask.GetWidth(), mask.GetHeight(), 0, 0};
    for (int32_t y = 0; y < mask.GetHeight(); ++y) {
        const IntRect row = SelectedBoundingBox(ImageRow(mask, y), 0, mask.GetWidth(), 1, inverted);
        if (row.IsEmpty()) continue;
        box.left = std::min(box.left, row.left);
        box.right = std::max(box.right, row.right);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    return box.IsEmpty() ? IntRect{} : box;
}

bool CHostImageSet::LendHostRows(HostRows* rows) const {
    if (!record_) return false;
    const CFilterRecord record(record_);
    HostPixelLayout layout;
    HostBuffers buffers;
    if (!DescribeHostPixels(record, &layout) || !CheckBuffers(record, layout, &buffers)) return false;
    if (layout.bytesPerSample != 1 || layout.alphaChannel >= 0 || layout.channels != layout.planes ||
        buffers.mask != nullptr)
        return false;
    // The engine reads rows of the input after it has written rows of the output: the two must
    // not share a byte.
    const auto span = [&](const uint8_t* first, std::ptrdiff_t rowBytes) {
        return std::pair{reinterpret_cast<std::uintptr_t>(first),
                         reinterpret_cast<std::uintptr_t>(first) + std::uintptr_t(buffers.height - 1) * rowBytes +
                             std::uintptr_t(buffers.rowSamplesBytes)};
    };
    const auto [inFirst, inEnd] = span(buffers.in, buffers.inRowBytes);
    const auto [outFirst, outEnd] = span(buffers.out, buffers.outRowBytes);
    if (inFirst < outEnd && outFirst < inEnd) return false;
    *rows = HostRows{buffers.in, buffers.inRowBytes, buffers.out, buffers.outRowBytes, buffers.width,
                     buffers.height, layout.planes};
    return true;
}

void CHostImageSet::RestoreHostRows(const HostRows& rows) {
    CopyInputRows(rows.in, rows.inRowBytes, rows.out, rows.outRowBytes, rows.height, rows.RowBytes());
}

bool CHostImageSet::ReadFromHost() {
    Release();
    if (!record_) return false;
    const CFilterRecord record(record_);
    HostPixelLayout layout;
    HostBuffers buffers;
    if (!DescribeHostPixels(record, &layout) || !CheckBuffers(record, layout, &buffers)) return false;

    // A floating selection carries its own edges: its mask takes no part (CheckBuffers left it out).
    hasMask_ = buffers.mask != nullptr;
    IntRect box{0, 0, buffers.width, buffers.height};
    if (hasMask_) box = SelectedBoundingBox(buffers.mask, buffers.maskRowBytes, buffers.width, buffers.height);
    if (box.IsEmpty()) {
        hasMask_ = false;
        return false;
    }

    CreateOrThrow(working_, box.Width(), box.Height(), layout.working);
    const std::ptrdiff_t leftBytes = std::ptrdiff_t(box.left) * layout.planes * layout.bytesPerSample;
    ForRowSlices(box.Height(), std::size_t(buffers.rowSamplesBytes), [&](int32_t first, int32_t last) {
        for (int32_t r = first; r < last; ++r) {
            const uint8_t* host = buffers.in + std::ptrdiff_t(box.top + r) * buffers.inRowBytes + leftBytes;
            if (layout.bytesPerSample == 1)
                ReadRow<uint8_t>(host, ImageRow(working_, r), box.Width(), layout);
            else
                ReadRow<uint16_t>(host, ImageRow(working_, r), box.Width(), layout);
        }
    });
    if (hasMask_) {
        CreateOrThrow(mask_, box.Width(), box.Height(), keFormatGrey);
        for (int32_t r = 0; r < box.Height(); ++r)
            std::memcpy(ImageRow(mask_, r), buffers.mask + std::ptrdiff_t(box.top + r) * buffers.maskRowBytes + box.left,
                        std::size_t(box.Width()));
    }
    original_.Assign(working_);
    box_ = box;
    return true;
}

bool CHostImageSet::WriteToHost() {
    if (!record_) return false;
    const CFilterRecord record(record_);
    HostPixelLayout layout;
    HostBuffers buffers;
    if (!DescribeHostPixels(record, &layout) || !CheckBuffers(record, layout, &buffers)) return false;
    CopyInputRows(buffers.in, buffers.inRowBytes, buffers.out, buffers.outRowBytes, buffers.height,
                  std::size_t(buffers.rowSamplesBytes));
    if (!working_.IsAllocated() || box_.IsEmpty()) return true;
    if (working_.GetFormat() != layout.working || working_.GetWidth() != box_.Width() ||
        working_.GetHeight() != box_.Height() || box_.right > buffers.width || box_.bottom > buffers.height)
        return false;
    const bool masked = hasMask_ && mask_.IsAllocated();
    const std::ptrdiff_t leftBytes = std::ptrdiff_t(box_.left) * layout.planes * layout.bytesPerSample;
    ForRowSlices(box_.Height(), std::size_t(buffers.rowSamplesBytes), [&](int32_t first, int32_t last) {
        for (int32_t r = first; r < last; ++r) {
            uint8_t* host = buffers.out + std::ptrdiff_t(box_.top + r) * buffers.outRowBytes + leftBytes;
            const uint8_t* mask = masked ? ImageRow(mask_, r) : nullptr;
            if (layout.bytesPerSample == 1)
                WriteRow<uint8_t>(host, ImageRow(working_, r), mask, box_.Width(), layout);
            else
                WriteRow<uint16_t>(host, ImageRow(working_, r), mask, box_.Width(), layout);
        }
    });
    return true;
}
