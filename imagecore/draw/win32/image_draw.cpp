#include "imagecore/draw/win32/image_draw.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "imagecore/create/image_create.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/image/palettes.h"

namespace {

constexpr int kDrawPaletteEntries = 256;
constexpr LONG kPixelsPerMeter = 3600;

struct DrawBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kDrawPaletteEntries];
};

bool Drawable(EFormat format) {
    return format == keFormatIndex1 || format == keFormatIndex4 || format == keFormatIndex8 || format == keFormatGrey ||
           format == keFormatBGR || format == keFormatBGRA;
}

class CBandLock {
public:
    CBandLock(CImageBuffer& image, int32_t band, ImageBitsDesc& desc) : image_(image), band_(band) {
        locked_ = image.LockBand(0, band, &desc).GetCode() == 0;
    }
    ~CBandLock() {
        if (locked_) image_.UnlockBand(0, band_).GetCode();
    }
    bool Locked() const { return locked_; }

private:
    CImageBuffer& image_;
    int32_t band_;
    bool locked_;
};

// The screen's context with a palette selected and realised while it lives.
class CScreenPalette {
public:
    explicit CScreenPalette(HPALETTE palette) : dc_(GetDC(nullptr)) {
        if (dc_ && palette) {
            previous_ = SelectPalette(dc_, palette, FALSE);
            RealizePalette(dc_);
        }
    }
    ~CScreenPalette() {
        if (!dc_) return;
        if (previous_) SelectPalette(dc_, previous_, FALSE);
        ReleaseDC(nullptr, dc_);
    }
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HPALETTE previous_ = nullptr;
};

struct PaletteDeleter {
    void operator()(HPALETTE palette) const { DeleteObject(palette); }
};
using COwnedPalette = std::unique_ptr<std::remove_pointer_t<HPALETTE>, PaletteDeleter>;

// On a palette device, the current system palette; elsewhere none (the stock palette serves).
COwnedPalette SystemPalette() {
    HDC screen = GetDC(nullptr);
    if (!screen) return nullptr;
    const bool paletteDevice = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) && GetDeviceCaps(screen, SIZEPALETTE) == 256;
    COwnedPalette palette;
    if (paletteDevice) {
        struct {
            WORD version;
            WORD count;
            PALETTEENTRY entries[256];
        } logical{};
        logical.version = 0x300;
        logical.count = 256;
        GetSystemPaletteEntries(screen, 0, 256, logical.entries);
        palette.reset(CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical)));
    }
    ReleaseDC(nullptr, screen);
    return palette;
}

}  // namespace

CErrorResult StretchDraw(CImageBuffer& image, HDC dc, const IntRect& destination, const IntRect& source, DWORD rop) {
    if (!image.IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (destination.IsEmpty() || source.IsEmpty()) return CErrorResult(keErrBadArgument);
    const EFormat format = image.GetFormat();
    if (!Drawable(format)) return CErrorResult(keErrNotAllocated);

    std::unique_ptr<DrawBitmapInfo> info(new (std::nothrow) DrawBitmapInfo{});
    if (!info) return CErrorResult(keErrOutOfMemory);
    const int32_t bitsPerPixel = image.GetBitsPerPixel();
    const uint32_t* palette = format == keFormatGrey ? GreyRampPalette.data() : image.GetPalette();
    const int32_t paletteCount = format == keFormatGrey ? kDrawPaletteEntries : CPixelFormat(format).IsIndexed() ? image.GetPaletteCount() : 0;
    info->header.biSize = sizeof(BITMAPINFOHEADER);
    info->header.biPlanes = 1;
    info->header.biBitCount = static_cast<WORD>(bitsPerPixel);
    info->header.biCompression = BI_RGB;
    info->header.biXPelsPerMeter = info->header.biYPelsPerMeter = kPixelsPerMeter;
    info->header.biClrUsed = info->header.biClrImportant = static_cast<DWORD>(paletteCount);
    if (palette && paletteCount > 0) std::memcpy(info->colours, palette, std::size_t(std::min(paletteCount, kDrawPaletteEntries)) * 4);

    const double scaleX = double(destination.Width()) / source.Width();
    const double scaleY = double(destination.Height()) / source.Height();
    IntRect bands;
    if (const int32_t code = image.RectToBands(source, &bands).GetCode()) throw CJException(code);
    for (int32_t band = bands.top; band < bands.bottom; ++band) {
        IntRect part, q;
        if (const int32_t code = image.GetBandRect(0, band, &part).GetCode()) throw CJException(code);
        if (!IntersectIntRects(q, part, source)) continue;
        const int left = int(std::floor((q.left - source.left) * scaleX + destination.left + kGeometryTolerance));
        const int top = int(std::floor((q.top - source.top) * scaleY + destination.top + kGeometryTolerance));
        const int right = int(std::ceil((q.right - source.left) * scaleX + destination.left - kGeometryTolerance));
        const int bottom = int(std::ceil((q.bottom - source.top) * scaleY + destination.top - kGeometryTolerance));

        ImageBitsDesc desc;
        CBandLock lock(image, band, desc);
        if (!lock.Locked()) throw CJException(keErrNotAllocated);
        const int32_t h = part.Height();
        const int32_t rowBytes = desc.stride < 0 ? -desc.stride : desc.stride;
        info->header.biWidth = rowBytes * 8 / bitsPerPixel;
        info->header.biHeight = h;
        // The declared width is the stored row's: hand over the row start, and reach the view's
        // first column through the source x.
        const int32_t originBytes = static_cast<int32_t>(int64_t{image.GetOriginX()} * bitsPerPixel / 8);
        const uint8_t* lowest = desc.stride < 0 ? desc.bits + int64_t{desc.stride} * (h - 1) : desc.bits;
        StretchDIBits(dc, left, top, right - left, bottom - top, q.left + image.GetOriginX(), h - (q.bottom - part.top),
                      q.Width(), q.Height(), lowest - originBytes, reinterpret_cast<BITMAPINFO*>(info.get()),
                      DIB_RGB_COLORS, rop);
    }
    return {};
}

CErrorResult Draw(CImageBuffer& image, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight) {
    if (!width) width = image.GetWidth();
    if (!height) height = image.GetHeight();
    if (!sourceWidth) sourceWidth = image.GetWidth();
    if (!sourceHeight) sourceHeight = image.GetHeight();
    return StretchDraw(image, dc, {x, y, x + width, y + height},
                       {sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight}, SRCCOPY);
}

CErrorResult CreateFromHBITMAP(CImageBuffer& image, HBITMAP bitmap, HPALETTE palette) {
    if (!bitmap) return CErrorResult(keErrBadArgument);
    COwnedPalette built;
    if (!palette) {
        built = SystemPalette();
        palette = built ? built.get() : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    }

    BITMAP description{};
    if (!GetObject(bitmap, sizeof description, &description)) return CErrorResult(keErrBadArgument);
    const int deviceBits = description.bmPlanes * description.bmBitsPixel;
    const WORD bitCount = static_cast<WORD>(deviceBits <= 8 || deviceBits == 24 ? deviceBits : 32);
    const DWORD colours = bitCount <= 8 ? DWORD{1} << bitCount : 0;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(description.bmHeight * ((description.bmWidth * bitCount + 31) / 32) * 4);
    header.biClrUsed = header.biClrImportant = colours;

    const std::size_t size = sizeof header + 4 * std::size_t(colours) + header.biSizeImage;
    CPageBlockPtr block = CreatePageBlock(size, true, keMemoryAutomatic);
    if (!block) return CErrorResult(keErrOutOfMemory);
    {
        CPageLock mapping;
        uint8_t* address = static_cast<uint8_t*>(mapping.Lock(block));
        if (!address) return CErrorResult(keErrOutOfMemory);
        std::memcpy(address, &header, sizeof header);
        CScreenPalette screen(palette);
        if (!screen.Get()) return CErrorResult(keErrDeviceBitmap);
        const int rows = GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(description.bmHeight),
                                   address + sizeof header + 4 * std::size_t(colours),
                                   reinterpret_cast<BITMAPINFO*>(address), DIB_RGB_COLORS);
        // The system may rewrite the header; the image is read by the one asked for.
        std::memcpy(address, &header, sizeof header);
        if (rows == 0) return CErrorResult(keErrDeviceBitmap);
    }
    return CreateFromPageBlock(image, std::move(block));
}
