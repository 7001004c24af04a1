#include "imagecore/create/image_create.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagecore/copy/copy_pixels.h"
#include "imagecore/image/palettes.h"
#include "imagecore/view/access_views.h"

namespace {

void ThrowIfFailed(const CErrorResult& result) {
    if (const int32_t code = result.GetCode()) throw CJException(code);
}

bool IsGreyAccess(EFormat format) { return format == keFormatGrey || format == keFormatGreyA; }

// The palette a copy or a compatible image takes from its model.
void ModelPalette(const CImageBuffer& model, const uint32_t*& palette, int32_t& count) {
    if (IsGreyAccess(model.GetAccessFormat())) {
        palette = GreyRampPalette.data();
        count = static_cast<int32_t>(GreyRampPalette.size());
    } else {
        palette = model.GetPalette();
        count = model.GetPaletteCount();
    }
}

EFormat FormatOfBitCount(int32_t bitCount, const uint32_t* palette, uint32_t paletteEntries) {
    const bool greyRamp =
        paletteEntries == GreyRampPalette.size() && std::equal(GreyRampPalette.begin(), GreyRampPalette.end(), palette);
    switch (bitCount) {
        case 1: return keFormatIndex1;
        case 4: return keFormatIndex4;
        case 8: return greyRamp ? keFormatGrey : keFormatIndex8;
        case 16: return greyRamp ? keFormatGreyA : keFormatIndex8A;
        case 24: return keFormatBGR;
        case 32: return keFormatBGRA;
        default: return keFormatNone;
    }
}

// The fill value of one pixel of `format`, in at most 8 bytes.
struct FillPixel {
    uint8_t bytes[8] = {};
    int32_t size = 0;
};

template <class T>
void PutWords(FillPixel& pixel, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        const T v = static_cast<T>(w);
        std::memcpy(pixel.bytes + pixel.size, &v, sizeof(T));
        pixel.size += sizeof(T);
    }
}

FillPixel MakeFillPixel(const CImageBuffer& image, const CColorRef& colour) {
    FillPixel pixel;
    const EFormat format = image.GetAccessFormat();
    const int32_t count = image.GetPaletteCount();
    const uint32_t* palette = image.GetPalette();
    uint32_t r, g, b, a;
    colour.Get16BitRGBA(r, g, b, a);
    uint8_t* p = pixel.bytes;
    CErrorResult read;
    switch (format) {
        case keFormatIndex1:
        case keFormatIndex4:
        case keFormatIndex8: read = colour.GetIndex(p[0], count, palette); pixel.size = 1; break;
        case keFormatIndex8A: read = colour.GetIndexAlpha(p[0], p[1], count, palette); pixel.size = 2; break;
        case keFormatGrey: read = colour.GetGrey(p[0]); pixel.size = 1; break;
        case keFormatGreyA: read = colour.ToGreyAPixel(p); pixel.size = 2; break;
        case keFormatBGR: read = colour.ToBGRPixel(p); pixel.size = 3; break;
        case keFormatBGRA:
        case keFormatBGRxA: read = colour.ToBGRAPixel(p); pixel.size = 4; break;
        case keFormatGrey_u16: PutWords<uint16_t>(pixel, {colour.GetGrey16()}); break;
        case keFormatGreyA_u16: PutWords<uint16_t>(pixel, {colour.GetGrey16(), a}); break;
        case keFormatBGR_u16: PutWords<uint16_t>(pixel, {b, g, r}); break;
        case keFormatBGRA_u16:
        case keFormatBGRxA_u16: PutWords<uint16_t>(pixel, {b, g, r, a}); break;
        default: break;
    }
    if (read.GetCode()) std::fill(std::begin(pixel.bytes), std::end(pixel.bytes), uint8_t{0});
    if (format == keFormatIndex1) p[0] = p[0] ? 0xFF : 0x00;
    if (format == keFormatIndex4) p[0] = static_cast<uint8_t>((p[0] & 0x0F) * 0x11);
    return pixel;
}

CErrorResult MakeOrRefill(CImageBuffer& image, int32_t width, int32_t height, EFormat format, const CColorRef* colour,
                          const CColorRef& defaultColour) {
    if (image.IsAllocated() && image.GetAccessFormat() == format && image.GetWidth() == width &&
        image.GetHeight() == height) {
        Fill(image, colour ? *colour : defaultColour);
        return {};
    }
    image.Free();
    return CreateImage(image, width, height, format, colour);
}

}  // namespace

CErrorResult CreateImage(CImageBuffer& image, int32_t width, int32_t height, EFormat format, const CColorRef* colour,
                         const uint32_t* palette, int32_t paletteCount) {
    CErrorResult result = image.Create(width, height, format, palette, paletteCount, colour == nullptr);
    if (result.GetCode()) return result;
    if (colour) Fill(image, *colour);
    return result;
}

CErrorResult CreateFromMemory(CImageBuffer& image, const ImageBitsDesc& desc) {
    if (desc.format == keFormatNone || desc.format == keFormatCustom || desc.width <= 0 || desc.height <= 0 || !desc.bits ||
        desc.stride == 0)
        return CErrorResult(keErrBadArgument);
    const CPixelFormat format(desc.format);
    const std::size_t rowBytes = static_cast<std::size_t>((int64_t{format.GetBitsPerPixel()} * desc.width + 7) / 8);
    const bool indexed = format.IsIndexed();
    CErrorResult created = image.Create(desc.width, desc.height, desc.format, indexed ? desc.palette : nullptr,
                                        indexed ? desc.paletteCount : -1, true);
    if (created.GetCode()) return created;
    for (int32_t y = 0; y < desc.height; ++y) {
        uint8_t* row = nullptr;
        CErrorResult got = image.GetRow(y, &row);
        if (got.GetCode()) {
            image.Free();
            return got;
        }
        if (!row) break;
        std::memcpy(row, desc.bits + int64_t{y} * desc.stride, rowBytes);
        image.ReleaseRow(y);
    }
    return {};
}

CErrorResult CreateFromPackedDIB(CImageBuffer& image, const void* dib, EFormat format) {
    if (!dib) return CErrorResult(keErrBadArgument);
    const uint8_t* bytes = static_cast<const uint8_t*>(dib);
    DibHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const uint8_t* paletteBytes = bytes + header.biSize;
    const int32_t bitCount = header.biBitCount;
    // The colour table of an indexed bitmap holds biClrUsed entries, or all the bits can address.
    const bool tabled = bitCount <= 8 || bitCount == 16;
    const uint32_t addressable = bitCount <= 8 ? (1u << bitCount) : 256u;
    const uint32_t paletteEntries = tabled ? (header.biClrUsed ? header.biClrUsed : addressable) : 0;
    std::vector<uint32_t> palette(paletteEntries);
    if (paletteEntries) std::memcpy(palette.data(), paletteBytes, paletteEntries * 4);

    if (format == keFormatNone) format = FormatOfBitCount(bitCount, palette.data(), paletteEntries);
    if (format == keFormatNone || format == keFormatCustom || CPixelFormat(format).GetBitsPerPixel() != bitCount)
        return CErrorResult(keErrBadArgument);

    const uint8_t* pixels = paletteBytes + std::size_t(paletteEntries) * 4;
    const int32_t rowBytes = static_cast<int32_t>((int64_t{bitCount} * header.biWidth + 31) / 32 * 4);
    ImageBitsDesc desc;
    desc.format = format;
    std::vector<uint8_t> emptyRow;
    if (header.biWidth == 0 || header.biHeight == 0) {
        emptyRow.assign(4, 0);
        desc.width = desc.height = 1;
        desc.bits = emptyRow.data();
        desc.stride = 4;
    } else {
        desc.width = header.biWidth;
        const bool bottomUp = header.biHeight > 0;
        desc.height = bottomUp ? header.biHeight : -header.biHeight;
        desc.bits = const_cast<uint8_t*>(bottomUp ? pixels + int64_t{desc.height - 1} * rowBytes : pixels);
        desc.stride = bottomUp ? -rowBytes : rowBytes;
    }
    if (CPixelFormat(format).IsIndexed()) {
        desc.paletteCount = static_cast<int32_t>(paletteEntries);
        desc.palette = palette.data();
    }
    return CreateFromMemory(image, desc);
}

CErrorResult CreateFromPageBlock(CImageBuffer& image, CPageBlockPtr block, EFormat format) {
    if (!block) return CErrorResult(keErrBadArgument);
    CPageLock mapping;
    const void* address = mapping.Lock(block);
    if (!address) return CErrorResult(keErrOutOfMemory);
    CErrorResult result = CreateFromPackedDIB(image, address, format);
    mapping.Unlock();
    block.Reset();
    return result;
}

CErrorResult CreateBGRA(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour) {
    return MakeOrRefill(image, width, height, keFormatBGRA, colour, CColorRef(0, 0, 0, 0));
}
CErrorResult CreateBGR(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour) {
    return MakeOrRefill(image, width, height, keFormatBGR, colour, CColorRef(0, 0, 0, 255));
}
CErrorResult CreateGrey(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour) {
    return MakeOrRefill(image, width, height, keFormatGrey, colour, CColorRef(0, 0, 0, 255));
}
CErrorResult CreateGreyA(CImageBuffer& image, int32_t width, int32_t height, const CColorRef* colour) {
    return MakeOrRefill(image, width, height, keFormatGreyA, colour, CColorRef(0, 0, 0, 0));
}

CErrorResult CreateCompatible(CImageBuffer& image, int32_t width, int32_t height, const CImageBuffer& model,
                              int32_t mode, const CColorRef* colour) {
    const uint32_t* palette;
    int32_t count;
    ModelPalette(model, palette, count);
    // The model may be this image: its setting is read before the storage goes.
    const EFormat stored = model.GetFormat();
    const EFormat access = model.GetAccessFormat();
    const int32_t channelView = model.GetChannelView();
    const IntRect modelView = model.GetViewRect();
    std::vector<uint32_t> paletteCopy;
    if (palette) paletteCopy.assign(palette, palette + std::max(count, 0));
    ThrowIfFailed(CreateImage(image, width, height, stored, colour, palette ? paletteCopy.data() : nullptr, count));
    if (channelView != kChannelViewNone) ThrowIfFailed(SetChannelView(image, channelView, mode));
    else if (access != stored) ThrowIfFailed(SetAccessFormat(image, access, mode));
    image.OffsetViewRect(modelView.left, modelView.top);
    return {};
}

CErrorResult CreateCopy(CImageBuffer& image, CImageBuffer& source) {
    if (&image == &source && image.IsAllocated()) return {};
    try {
        const uint32_t* palette;
        int32_t count;
        ModelPalette(source, palette, count);
        CErrorResult created =
            image.Create(source.GetWidth(), source.GetHeight(), source.GetAccessFormat(), palette, count, true);
        if (created.GetCode()) return created;
        CErrorResult copied = CopyPixels(image, source);
        if (copied.GetCode()) return copied;
        image.OffsetViewRect(source.GetViewRect().left, source.GetViewRect().top);
        return {};
    } catch (const CJException& failure) {
        return CErrorResult(failure.Code());
    }
}

CErrorResult CreateCopy(CImageBuffer& image, CImageBuffer& source, IRowSlicer& slicer) {
    const bool copiesAsBytes = !CPixelFormat(source.GetFormat()).IsIndexed() &&
                               source.GetAccessFormat() == source.GetFormat() &&
                               source.GetChannelView() == kNoChannelView && source.GetBitsPerPixel() % 8 == 0;
    if (&image == &source || !source.IsAllocated() || !copiesAsBytes) return CreateCopy(image, source);
    try {
        const int32_t height = source.GetHeight();
        CErrorResult created = image.Create(source.GetWidth(), height, source.GetFormat(), nullptr, -1, false);
        if (created.GetCode()) return created;
        const std::size_t rowBytes = std::size_t(source.GetWidth()) * std::size_t(source.GetBitsPerPixel() / 8);
        const auto row = [](const CImageBuffer& of, int32_t y) {
            uint8_t* address = nullptr;
            ThrowIfFailed(of.GetRowAddress(y, &address));
            return address;
        };
        slicer.ForSlices(height, rowBytes, [&](int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y) std::memcpy(row(image, y), row(source, y), rowBytes);
        });
        image.OffsetViewRect(source.GetViewRect().left, source.GetViewRect().top);
        return {};
    } catch (const CJException& failure) {
        return CErrorResult(failure.Code());
    }
}

CErrorResult CopyRect(CImageBuffer& image, CImageBuffer& source, const IntRect& sourceRect, const IntRect& destinationRect) {
    const auto inside = [](const CImageBuffer& of, const IntRect& r) {
        return !r.IsEmpty() && r.left >= 0 && r.top >= 0 && r.right <= of.GetWidth() && r.bottom <= of.GetHeight();
    };
    if (!SameRectSize(sourceRect, destinationRect) || !inside(image, destinationRect) || !inside(source, sourceRect))
        return CErrorResult(keErrBadArgument);
    const IntRect& to = image.GetViewRect();
    const IntRect& from = source.GetViewRect();
    CImageBuffer destinationView, sourceView;
    destinationView.CreateView(image, {destinationRect.left + to.left, destinationRect.top + to.top,
                                       destinationRect.right + to.left, destinationRect.bottom + to.top});
    sourceView.CreateView(source, {sourceRect.left + from.left, sourceRect.top + from.top, sourceRect.right + from.left,
                                   sourceRect.bottom + from.top});
    return CopyPixels(destinationView, sourceView);
}

void Fill(CImageBuffer& image, const CColorRef& colour) {
    if (!image.IsAllocated() || image.GetViewRect().IsEmpty()) return;
    const FillPixel pixel = MakeFillPixel(image, colour);
    const int32_t bitsPerPixel = CPixelFormat(image.GetAccessFormat()).GetBitsPerPixel();
    const int64_t bits = int64_t{bitsPerPixel} * image.GetWidth();
    const std::size_t wholeBytes = static_cast<std::size_t>(bits / 8);
    const int32_t restBits = static_cast<int32_t>(bits % 8);
    // A run of 1- or 4-bit pixels ending inside a byte keeps that byte's other bits.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> restBits);

    uint8_t* first = image.GetRowOrThrow(0, 0, -1);
    if (bitsPerPixel < 8) {
        std::memset(first, pixel.bytes[0], wholeBytes);
        if (restBits) first[wholeBytes] = static_cast<uint8_t>((first[wholeBytes] & ~lastMask) | (pixel.bytes[0] & lastMask));
    } else {
        const std::size_t size = static_cast<std::size_t>(pixel.size);
        for (std::size_t offset = 0; offset < wholeBytes; offset += size) std::memcpy(first + offset, pixel.bytes, size);
    }
    for (int32_t y = 1; y < image.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        try {
            row = image.GetRowOrThrow(y, 0, -1);
        } catch (...) {
            image.ReleaseRow(0);
            throw;
        }
        std::memcpy(row, first, wholeBytes);
        if (restBits) row[wholeBytes] = static_cast<uint8_t>((row[wholeBytes] & ~lastMask) | (first[wholeBytes] & lastMask));
        image.ReleaseRow(y);
    }
    image.ReleaseRow(0);
}
