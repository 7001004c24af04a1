#include "imagecore/copy/copy_pixels.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagecore/copy/block_copy.h"
#include "imagecore/create/image_create.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/image/palettes.h"
#include "imagecore/progress/progress.h"

namespace {

void ThrowIfFailed(const CErrorResult& result) {
    if (const int32_t code = result.GetCode()) throw CJException(code);
}

// The current band of one side of a copy, locked while it is current.
class CBandCursor {
public:
    CBandCursor(CImageBuffer& image, int32_t firstBand) : image_(image) { Lock(firstBand); }
    CBandCursor(const CBandCursor&) = delete;
    CBandCursor& operator=(const CBandCursor&) = delete;
    ~CBandCursor() { Unlock(); }

    int32_t RowsLeft() const { return part_.Height() - rowInPart_; }
    uint8_t* Row() const { return desc_.bits + int64_t{rowInPart_} * desc_.stride; }
    int32_t Stride() const { return desc_.stride; }
    void Advance(int32_t rows) { rowInPart_ += rows; }
    // The next band is locked before the current one is let go.
    void Next() {
        const int32_t previous = band_;
        const bool wasLocked = locked_;
        locked_ = false;
        Lock(previous + 1);
        if (wasLocked) ThrowIfFailed(image_.UnlockBand(0, previous));
    }

private:
    void Lock(int32_t band) {
        band_ = band;
        rowInPart_ = 0;
        ThrowIfFailed(image_.GetBandRect(0, band, &part_));
        ThrowIfFailed(image_.LockBand(0, band, &desc_));
        locked_ = true;
    }
    void Unlock() {
        if (!locked_) return;
        locked_ = false;
        CErrorResult ignored = image_.UnlockBand(0, band_);
        ignored.GetCode();
    }

    CImageBuffer& image_;
    int32_t band_ = 0;
    IntRect part_;
    ImageBitsDesc desc_;
    int32_t rowInPart_ = 0;
    bool locked_ = false;
};

bool StoresWhatItDelivers(const CImageBuffer& image, EFormat format) {
    return image.GetFormat() == format && image.GetAccessFormat() == format && image.GetChannelView() == kNoChannelView;
}

void CopyByBands(CImageBuffer& destination, CImageBuffer& source) {
    const int32_t height = destination.GetHeight();
    const std::size_t bytesPerRow = static_cast<std::size_t>(int64_t{destination.GetBitsPerPixel()} * destination.GetWidth() / 8);
    const IntRect view{0, 0, destination.GetWidth(), height};
    IntRect destinationBands, sourceBands;
    ThrowIfFailed(destination.RectToBands(view, &destinationBands));
    ThrowIfFailed(source.RectToBands(view, &sourceBands));
    CBandCursor to(destination, destinationBands.top);
    CBandCursor from(source, sourceBands.top);
    const EBlockCopyKernel kernel =
        ChooseBlockCopyKernel(CCpuFeatures::Get(), bytesPerRow, height, to.Row(), to.Stride(), from.Row(), from.Stride());
    for (int32_t done = 0; done < height;) {
        const int32_t run = std::min(to.RowsLeft(), from.RowsLeft());
        BlockCopy(kernel, to.Row(), to.Stride(), from.Row(), from.Stride(), bytesPerRow, run);
        to.Advance(run);
        from.Advance(run);
        done += run;
        if (done == height) break;
        if (to.RowsLeft() == 0) to.Next();
        if (from.RowsLeft() == 0) from.Next();
    }
}

void CopyByRows(CImageBuffer& destination, CImageBuffer& source) {
    const std::size_t bytes =
        static_cast<std::size_t>(int64_t{CPixelFormat(destination.GetAccessFormat()).GetBitsPerPixel()} * destination.GetWidth() / 8);
    for (int32_t y = 0; y < destination.GetHeight(); ++y) {
        CImageRow to(&destination, y);
        CImageRow from(&source, y);
        std::memcpy(to.Pixels(), from.Pixels(), bytes);
    }
}

// ---- merge kernels

template <class T>
struct MergeSample;
template <>
struct MergeSample<uint8_t> {
    static uint32_t Mix(uint32_t d, uint32_t b, uint32_t m) { return MixUnderMask8(d, b, m); }
};
template <>
struct MergeSample<uint16_t> {
    static uint32_t Mix(uint32_t d, uint32_t b, uint32_t m) { return MixUnderMask16(d, b, m); }
};

constexpr uint8_t kHardMergeThreshold = 128;

// One loop for every merged format: Channels samples of type T, the last one alpha when Alpha.
template <class T, int Channels, bool Alpha>
void MergeRow(uint8_t* destinationRow, const uint8_t* bRow, const uint8_t* maskRow, int32_t width, int32_t kind) {
    for (int32_t j = 0; j < width; ++j) {
        const uint32_t m = maskRow[j];
        T* d = reinterpret_cast<T*>(destinationRow) + std::size_t(j) * Channels;
        const T* b = reinterpret_cast<const T*>(bRow) + std::size_t(j) * Channels;
        if (kind != keMergeWeighted) {
            if (m >= kHardMergeThreshold) std::memcpy(d, b, sizeof(T) * Channels);
            continue;
        }
        if (m == 0) continue;
        constexpr int colours = Alpha ? Channels - 1 : Channels;
        for (int c = 0; c < colours; ++c) d[c] = static_cast<T>(MergeSample<T>::Mix(d[c], b[c], m));
        if constexpr (Alpha) {
            const uint32_t once = MergeSample<T>::Mix(d[colours], b[colours], m);
            d[colours] = static_cast<T>(MergeSample<T>::Mix(once, b[colours], m));
        }
    }
}

using MergeRowKernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t);

MergeRowKernel MergeKernelFor(EFormat format) {
    switch (format) {
        case keFormatGrey: return MergeRow<uint8_t, 1, false>;
        case keFormatGreyA: return MergeRow<uint8_t, 2, true>;
        case keFormatBGR: return MergeRow<uint8_t, 3, false>;
        case keFormatBGRA: return MergeRow<uint8_t, 4, true>;
        case keFormatGrey_u16: return MergeRow<uint16_t, 1, false>;
        case keFormatGreyA_u16: return MergeRow<uint16_t, 2, true>;
        case keFormatBGR_u16: return MergeRow<uint16_t, 3, false>;
        case keFormatBGRA_u16: return MergeRow<uint16_t, 4, true>;
        default: return nullptr;
    }
}

bool Contains(const CImageBuffer& image, const IntRect& rect) {
    return rect.left >= 0 && rect.top >= 0 && rect.right <= image.GetWidth() && rect.bottom <= image.GetHeight();
}

}  // namespace

CErrorResult CopyPixels(CImageBuffer& destination, CImageBuffer& source) {
    if (destination.GetWidth() != source.GetWidth() || destination.GetHeight() != source.GetHeight() ||
        destination.GetAccessFormat() != source.GetAccessFormat() || destination.GetViewRect().IsEmpty())
        return CErrorResult(keErrBadArgument);
    const EFormat format = destination.GetAccessFormat();
    if (StoresWhatItDelivers(destination, format) && StoresWhatItDelivers(source, format))
        CopyByBands(destination, source);
    else
        CopyByRows(destination, source);
    return {};
}

CErrorResult MergeUnderMask(CImageBuffer& a, CImageBuffer& b, CImageBuffer& destination, CImageBuffer& mask,
                            int32_t kind, const PixelPoint* at) {
    const PixelPoint origin = at ? *at : PixelPoint{};
    if (!a.IsAllocated() || !b.IsAllocated() || !mask.IsAllocated() || mask.GetAccessFormat() != keFormatGrey ||
        a.GetAccessFormat() != b.GetAccessFormat())
        return CErrorResult(keErrBadArgument);
    const IntRect area{origin.x, origin.y, origin.x + mask.GetWidth(), origin.y + mask.GetHeight()};
    if (!Contains(a, area) || !Contains(b, area)) return CErrorResult(keErrBadArgument);

    CErrorResult copied = destination.IsAllocated() ? CopyPixels(destination, a) : CreateCopy(destination, a);
    if (copied.GetCode()) return copied;

    const MergeRowKernel kernel = MergeKernelFor(destination.GetAccessFormat());
    if (!kernel) return copied;
    for (int32_t i = 0; i < mask.GetHeight(); ++i) {
        CImageRow maskRow(&mask, i);
        uint8_t* to = destination.GetRowOrThrow(origin.y + i, origin.x, mask.GetWidth());
        uint8_t* from = nullptr;
        try {
            from = b.GetRowOrThrow(origin.y + i, origin.x, mask.GetWidth());
        } catch (...) {
            destination.ReleaseRow(origin.y + i);
            throw;
        }
        kernel(to, from, maskRow.Pixels(), mask.GetWidth(), kind);
        b.ReleaseRow(origin.y + i);
        destination.ReleaseRow(origin.y + i);
    }
    return copied;
}

// ---- mask to alpha

namespace {

struct AlphaCopyLayout {
    int32_t colourSamples;   // samples copied from the source per pixel
    int32_t sourceSamples;   // the source's samples per pixel
    int32_t targetSamples;
    bool sourceAlpha;
};

// Copies the colour part of a run of pixels and gives each the alpha `alphaOf` returns.
template <class T, class AlphaOf>
void CopyRunWithAlpha(uint8_t* to, const uint8_t* from, int32_t width, const AlphaCopyLayout& layout, AlphaOf alphaOf) {
    T* d = reinterpret_cast<T*>(to);
    const T* s = reinterpret_cast<const T*>(from);
    for (int32_t j = 0; j < width; ++j, d += layout.targetSamples, s += layout.sourceSamples) {
        std::memcpy(d, s, sizeof(T) * std::min(layout.colourSamples, layout.sourceSamples));
        d[layout.targetSamples - 1] = static_cast<T>(alphaOf(j, layout.sourceAlpha ? s[layout.sourceSamples - 1] : 0));
    }
}

}  // namespace

CErrorResult CopyWithMaskAlpha(CProgress* progress, CImageBuffer& source, CImageBuffer& destination, EFormat target,
                               CImageBuffer* mask, const uint8_t* alphaTable, bool multiply, const PixelPoint* maskOffset) {
    const CPixelFormat targetFormat(target);
    const bool wide = targetFormat.Is16BitChannels();
    const bool targetHandled = wide ? (target == keFormatGreyA_u16 || target == keFormatBGRA_u16)
                                    : (target == keFormatIndex8A || target == keFormatGreyA || target == keFormatBGRA);
    if (!targetHandled || !source.IsAllocated() || source.GetViewRect().IsEmpty()) return CErrorResult(keErrBadArgument);
    const CPixelFormat sourceFormat(source.GetAccessFormat());
    // Rows are read a whole byte or word per sample, which sub-byte or 8-bit rows cannot feed.
    if (sourceFormat.GetBitsPerPixel() < 8 || (wide && !sourceFormat.Is16BitChannels())) return CErrorResult(keErrBadArgument);
    if (mask && mask->IsAllocated()) {
        const CPixelFormat maskFormat(mask->GetAccessFormat());
        if (maskFormat.GetBitsPerPixel() < 8 || (wide && !maskFormat.Is8BitChannels())) return CErrorResult(keErrBadArgument);
    }

    CProgress tracker(progress);
    tracker.SetStepCount(source.GetHeight());

    const uint32_t* palette = nullptr;
    if (target == keFormatIndex8A) {
        const EFormat access = source.GetAccessFormat();
        palette = access == keFormatGrey || access == keFormatGreyA ? GreyRampPalette.data() : source.GetPalette();
    }
    CErrorResult created = destination.Create(source.GetWidth(), source.GetHeight(), target, palette, -1);
    if (created.GetCode()) return created;
    destination.OffsetViewRect(source.GetViewRect().left, source.GetViewRect().top);

    const bool sourceAlpha = wide ? (source.GetAccessFormat() == keFormatGreyA_u16 || source.GetAccessFormat() == keFormatBGRA_u16)
                                  : (source.GetAccessFormat() == keFormatIndex8A || source.GetAccessFormat() == keFormatGreyA ||
                                     source.GetAccessFormat() == keFormatBGRA);
    if (!sourceAlpha || (!wide && !alphaTable)) multiply = false;

    AlphaCopyLayout layout;
    layout.targetSamples = targetFormat.GetChannelCount();
    layout.colourSamples = layout.targetSamples - 1;
    layout.sourceSamples = sourceFormat.GetChannelCount();
    if (!wide) layout.sourceSamples = std::max(1, sourceFormat.GetBitsPerPixel() / 8);
    layout.sourceAlpha = sourceFormat.HasAlpha();

    const IntRect sourceView = source.GetViewRect();
    IntRect area;
    bool masked = false;
    IntRect maskView;
    if (mask && mask->IsAllocated()) {
        maskView = mask->GetViewRect();
        const PixelPoint offset = maskOffset ? *maskOffset : PixelPoint{};
        maskView = {maskView.left + offset.x, maskView.top + offset.y, maskView.right + offset.x, maskView.bottom + offset.y};
        masked = IntersectIntRects(area, maskView, sourceView);
    }
    if (!masked) area = sourceView;

    const int32_t x = area.left - sourceView.left;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const int32_t row = y - sourceView.top;
        {
            uint8_t* to = destination.GetRowOrThrow(row, x, area.Width());
            CImageRow fromRow(&source, row);
            const uint8_t* from = fromRow.Pixels() + std::size_t(x) * layout.sourceSamples * (wide ? 2 : 1);
            if (!masked) {
                if (wide) CopyRunWithAlpha<uint16_t>(to, from, area.Width(), layout, [](int32_t, uint32_t) { return 0u; });
                else CopyRunWithAlpha<uint8_t>(to, from, area.Width(), layout, [](int32_t, uint32_t) { return 0u; });
            } else {
                const int32_t maskRowIndex = y - maskView.top;
                uint8_t* m = mask->GetRowOrThrow(maskRowIndex, area.left - maskView.left, area.Width());
                if (wide) {
                    CopyRunWithAlpha<uint16_t>(to, from, area.Width(), layout, [&](int32_t j, uint32_t alpha) {
                        return multiply ? MixUnderMask16(0, alpha, m[j]) : m[j] * 257u;
                    });
                } else {
                    CopyRunWithAlpha<uint8_t>(to, from, area.Width(), layout, [&](int32_t j, uint32_t alpha) {
                        return multiply ? uint32_t{alphaTable[alpha * m[j]]} : uint32_t{m[j]};
                    });
                }
                mask->ReleaseRow(maskRowIndex);
            }
            destination.ReleaseRow(row);
        }
        if (tracker.Step(1)) {
            destination.Free();
            return CErrorResult(keErrAborted);
        }
    }
    return {};
}

// ---- byte runs

void ReplicateBytes(uint8_t* destination, const uint8_t* source, std::ptrdiff_t length, std::ptrdiff_t count) {
    if (length <= 0 || count <= 0) return;
    const std::ptrdiff_t total = length * count;
    std::memcpy(destination, source, static_cast<std::size_t>(length));
    for (std::ptrdiff_t done = length; done < total;) {
        const std::ptrdiff_t step = std::min(done, total - done);
        std::memcpy(destination + done, destination, static_cast<std::size_t>(step));
        done += step;
    }
}

void SwapBytes(uint8_t* first, uint8_t* second, std::size_t length) { std::swap_ranges(first, first + length, second); }

void ReverseItems(uint8_t* start, std::size_t itemSize, std::ptrdiff_t count) {
    if (count < 2) return;
    for (std::ptrdiff_t i = 0, j = count - 1; i < j; ++i, --j) SwapBytes(start + i * itemSize, start + j * itemSize, itemSize);
}

void SwapItemsReversed(uint8_t* first, uint8_t* second, std::size_t itemSize, std::ptrdiff_t count) {
    if (count < 2) return;
    for (std::ptrdiff_t k = 0; k < count; ++k) SwapBytes(first + k * itemSize, second + (count - 1 - k) * itemSize, itemSize);
}
