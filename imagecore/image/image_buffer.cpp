#include "imagecore/image/image_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imagecore/image/palettes.h"

// Band array and row table. Destroying the bands undoes their mappings and releases their blocks.
struct CImageBuffer::Storage {
    std::unique_ptr<ImageBand[]> bands;
    int32_t bandCount = 0;
    std::vector<uint8_t*> rows;  // one per stored row, top row first
};

namespace {

constexpr int64_t kBlockGranularity = 65536;

int64_t RoundUp(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

// The default palette for an indexed image: chosen by the count, else by the format.
const uint32_t* DefaultPalette(EFormat format, int32_t count) {
    if (count == 2) return BlackWhitePalette.data();
    if (count == 16) return Vga16Palette.data();
    if (count == 256) return ColourCubePalette.data();
    if (format == keFormatIndex1) return BlackWhitePalette.data();
    if (format == keFormatIndex4) return Vga16Palette.data();
    return ColourCubePalette.data();
}

}  // namespace

void ImageBand::Lock() {
    if (lockCount.load() <= 0) {
        void* address = mapping.Lock(block, static_cast<std::size_t>(blockOffset), static_cast<std::size_t>(blockSize));
        uint8_t* start = static_cast<uint8_t*>(address);
        topRow = !start ? nullptr : stride < 0 ? start + int64_t{-stride} * (rows - 1) : start;
        lockCount.store(0);
    }
    if (topRow) ++lockCount;
}

CImageBuffer::CImageBuffer(const CImageBuffer& source) {
    try {
        Assign(source);
    } catch (const CJException&) {
        Free();
    }
}

CImageBuffer& CImageBuffer::operator=(const CImageBuffer& source) {
    Assign(source);
    return *this;
}

CImageBuffer::~CImageBuffer() { Free(); }

CErrorResult CImageBuffer::Create(int32_t width, int32_t height, EFormat format, const uint32_t* palette,
                                  int32_t paletteCount, bool zeroFill) {
    Free();
    if (format < keFormatIndex1 || format > keFormatBGRxA_u16 || width < 1 || height < 1)
        return CErrorResult(keErrBadArgument);

    const CPixelFormat pixelFormat(format);
    const int32_t bitsPerPixel = pixelFormat.GetBitsPerPixel();
    const int64_t paddedWidth = RoundUp(width, kBandColumns);
    const int64_t paddedHeight = RoundUp(height, kBandRows);
    const int64_t rowBytes = bitsPerPixel * paddedWidth / 8;
    const int64_t blockSize = RoundUp(rowBytes * kBandRows, kBlockGranularity);
    if (rowBytes > INT32_MAX || blockSize > INT64_MAX / 2) return CErrorResult(keErrBadArgument);
    const int32_t stride = -static_cast<int32_t>(rowBytes);
    const int32_t bandCount = static_cast<int32_t>(paddedHeight / kBandRows);

    // The palette, for the indexed formats only.
    std::shared_ptr<std::vector<uint32_t>> entries;
    int32_t count = 0;
    std::shared_ptr<Storage> storage;
    try {
        if (pixelFormat.IsIndexed()) {
            const int32_t capacity = 1 << pixelFormat.GetBitsPerChannel();
            count = paletteCount < 0 ? capacity : std::min(paletteCount, capacity);
            const uint32_t* from = palette ? palette : DefaultPalette(format, count);
            entries = std::make_shared<std::vector<uint32_t>>(capacity, 0u);
            std::copy(from, from + count, entries->begin());
        }
        storage = std::make_shared<Storage>();
        storage->bands.reset(new ImageBand[bandCount]);
        storage->bandCount = bandCount;
        storage->rows.assign(static_cast<std::size_t>(height), nullptr);
    } catch (const std::bad_alloc&) {
        return CErrorResult(keErrOutOfMemory);
    }

    for (int32_t b = bandCount - 1; b >= 0; --b) {
        ImageBand& band = storage->bands[b];
        band.block = CreatePageBlock(static_cast<std::size_t>(blockSize), zeroFill, keMemoryVirtual);
        if (!band.block) return CErrorResult(keErrOutOfMemory);
        band.format = format;
        band.width = width;
        band.rows = kBandRows;
        band.stride = stride;
        band.paletteCount = count;
        band.palette = entries ? entries->data() : nullptr;
        band.blockOffset = 0;
        band.blockSize = blockSize;
    }
    if (height % kBandRows != 0) storage->bands[bandCount - 1].rows = height % kBandRows;

    for (int32_t b = 0; b < bandCount; ++b) {
        ImageBand& band = storage->bands[b];
        band.Lock();
        // A band without its mapping would leave a hole in the image.
        if (!band.topRow) return CErrorResult(keErrOutOfMemory);
    }
    for (int32_t r = 0; r < height; ++r)
        storage->rows[r] = storage->bands[r / kBandRows].topRow + int64_t{r % kBandRows} * stride;

    storage_ = std::move(storage);
    palette_ = std::move(entries);
    paletteCount_ = count;
    format_ = format;
    bitsPerPixel_ = bitsPerPixel;
    bandGrid_ = {0, 0, 1, bandCount};
    storedWidth_ = width;
    storedHeight_ = height;
    view_ = {0, 0, width, height};
    originX_ = originY_ = 0;
    accessFormat_ = format;
    channelView_ = kNoChannelView;
    channelByteOffset_ = 0;
    accessMode_ = keAccessReadWrite;
    userWord_ = 0;
    return {};
}

void CImageBuffer::DropRowCache() {
    if (!rowCache_) return;
    FlushRowCache();
    rowCache_.reset();
    rowCacheCount_ = 0;
}

void CImageBuffer::Free() {
    DropRowCache();
    FreeStorage();
}

void CImageBuffer::ResetAccess() {
    accessFormat_ = format_;
    channelView_ = kNoChannelView;
    channelByteOffset_ = 0;
    accessMode_ = keAccessReadWrite;
    readConverter_ = writeConverter_ = nullptr;
    userWord_ = 0;
}

void CImageBuffer::FreeStorage() {
    format_ = keFormatNone;
    bandGrid_ = {};
    storedWidth_ = storedHeight_ = 0;
    view_ = {};
    originX_ = originY_ = 0;
    bitsPerPixel_ = 0;
    ResetAccess();
    storage_.reset();
    palette_.reset();
    paletteCount_ = 0;
}

void CImageBuffer::CopyStorageFields(const CImageBuffer& source) {
    storage_ = source.storage_;
    palette_ = source.palette_;
    format_ = source.format_;
    bandGrid_ = source.bandGrid_;
    paletteCount_ = source.paletteCount_;
    storedWidth_ = source.storedWidth_;
    storedHeight_ = source.storedHeight_;
    view_ = source.view_;
    originX_ = source.originX_;
    originY_ = source.originY_;
    bitsPerPixel_ = source.bitsPerPixel_;
}

void CImageBuffer::ShareFrom(const CImageBuffer& source) {
    DropRowCache();
    if (&source != this) CopyStorageFields(source);
    ResetAccess();
}

void CImageBuffer::CreateView(const CImageBuffer& source, const IntRect& rect) {
    const int32_t originX = source.originX_ + (rect.left - source.view_.left);
    const int32_t originY = source.originY_ + (rect.top - source.view_.top);
    ShareFrom(source);
    view_ = rect;
    originX_ = originX;
    originY_ = originY;
}

void CImageBuffer::TakeFrom(CImageBuffer& source) {
    if (&source == this) return;
    DropRowCache();
    CopyStorageFields(source);
    ResetAccess();
    source.Free();
}

void CImageBuffer::Assign(const CImageBuffer& source) {
    if (&source == this) return;
    Free();
    if (!source.IsAllocated()) return;
    ShareFrom(source);
    if (source.readConverter_ || source.writeConverter_) {
        SetAccessLayout(source.accessFormat_, source.channelView_, source.channelByteOffset_);
        // Left unread on purpose: a failure is thrown when the result goes.
        CErrorResult rebuilt = InstallRowConverters(source.readConverter_, source.writeConverter_, source.accessMode_);
    } else {
        SetAccessLayout(source.accessFormat_, source.channelView_, source.channelByteOffset_);
        accessMode_ = source.accessMode_;
    }
    userWord_ = source.userWord_;
}

void CImageBuffer::SetAccessLayout(EFormat accessFormat, int32_t channelView, int32_t channelByteOffset) {
    accessFormat_ = accessFormat;
    channelView_ = channelView;
    channelByteOffset_ = channelByteOffset;
}

// ---- rows

CErrorResult CImageBuffer::GetRowAddress(int32_t y, uint8_t** address) const {
    if (address) *address = nullptr;
    if (!IsAllocated()) return CErrorResult(keErrNotAllocated);
    const int64_t storedRow = int64_t{originY_} + y;
    // The stored-size checks keep a view cut outside its source from reaching foreign memory.
    if (y < 0 || y >= GetHeight() || storedRow < 0 || storedRow >= storedHeight_ || originX_ < 0 ||
        int64_t{originX_} + GetWidth() > storedWidth_)
        return CErrorResult(keErrBadArgument);
    if (address) *address = storage_->rows[static_cast<std::size_t>(storedRow)] + StoredByteOffset(originX_);
    return {};
}

CErrorResult CImageBuffer::GetRowEx(int32_t y, int32_t x, int32_t width, uint8_t** row) {
    if (row) *row = nullptr;
    if (width == -1) width = GetWidth() - x;
    if (!IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (y < 0 || y >= GetHeight() || x < 0 || width <= 0 || int64_t{x} + width > GetWidth())
        return CErrorResult(keErrBadArgument);
    uint8_t* stored = nullptr;
    if (const int32_t code = GetRowAddress(y, &stored).GetCode()) return CErrorResult(code);

    uint8_t* result = nullptr;
    const int32_t byteOffset = StoredByteOffset(x);
    if (!rowCache_) {
        result = stored + byteOffset;
    } else {
        RowCacheEntry& entry = rowCache_[y];
        if (entry.buffer) {
            if (entry.byteOffset != byteOffset || entry.width != width) return CErrorResult(keErrBadArgument);
            ++entry.useCount;
            result = entry.buffer.get();
        } else {
            RowCacheEntry& spare = rowCache_[rowCacheCount_ - 1];
            if (spare.buffer && spare.width >= width) {
                entry.buffer = std::move(spare.buffer);
                spare = {};
            } else {
                const int64_t bytes = (int64_t{width} * CPixelFormat(accessFormat_).GetBitsPerPixel() + 7) / 8;
                entry.buffer.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(std::max<int64_t>(bytes, 1))]);
                if (!entry.buffer) return CErrorResult(keErrOutOfMemory);
            }
            entry.byteOffset = byteOffset;
            entry.width = width;
            entry.useCount = 1;
            if (readConverter_) readConverter_(*this, entry.buffer.get(), stored + byteOffset, width);
            result = entry.buffer.get();
        }
    }
    if (!result) return CErrorResult(keErrOutOfMemory);
    if (row) *row = result;
    return {};
}

uint8_t* CImageBuffer::GetRowOrThrow(int32_t y, int32_t x, int32_t width) {
    uint8_t* row = nullptr;
    {
        CErrorResult unread = GetRowEx(y, x, width, &row);  // a failure is thrown as it goes
    }
    return row;
}

void CImageBuffer::ReleaseRow(int32_t y) {
    if (y < 0 || y >= GetHeight() || !rowCache_ || y >= rowCacheCount_ - 1) return;
    RowCacheEntry& entry = rowCache_[y];
    if (!entry.buffer) return;
    if (--entry.useCount > 0) return;
    if (writeConverter_) {
        uint8_t* stored = nullptr;
        if (GetRowAddress(y, &stored).GetCode() == 0)
            writeConverter_(*this, stored + entry.byteOffset, entry.buffer.get(), entry.width);
    }
    RowCacheEntry& spare = rowCache_[rowCacheCount_ - 1];
    if (!spare.buffer || spare.width < entry.width) spare = std::move(entry);
    entry = {};
}

void CImageBuffer::FlushRowCache() {
    if (!rowCache_) return;
    for (int32_t y = 0; y < rowCacheCount_ - 1; ++y) {
        if (!rowCache_[y].buffer) continue;
        rowCache_[y].useCount = 1;
        ReleaseRow(y);
    }
    rowCache_[rowCacheCount_ - 1] = {};
}

CErrorResult CImageBuffer::InstallRowConverters(RowConverter read, RowConverter writeBack, int32_t accessMode) {
    if (accessMode == keAccessRead) writeBack = nullptr;
    if (accessMode == keAccessWrite) read = nullptr;
    std::unique_ptr<RowCacheEntry[]> cache;
    const int32_t count = GetHeight() + 1;
    if (read || writeBack) {
        cache.reset(new (std::nothrow) RowCacheEntry[static_cast<std::size_t>(count)]);
        if (!cache) return CErrorResult(keErrOutOfMemory);
    }
    DropRowCache();
    readConverter_ = read;
    writeConverter_ = writeBack;
    rowCache_ = std::move(cache);
    rowCacheCount_ = rowCache_ ? count : 0;
    accessMode_ = accessMode;
    return {};
}

CErrorResult CImageBuffer::SetAccessMode(int32_t mode) {
    accessMode_ = mode;
    return {};
}

// ---- bands

bool CImageBuffer::InBandGrid(int32_t bandX, int32_t bandY) const {
    return bandX >= bandGrid_.left && bandX < bandGrid_.right && bandY >= bandGrid_.top && bandY < bandGrid_.bottom;
}

ImageBand& CImageBuffer::Band(int32_t bandY) const { return storage_->bands[bandY]; }

CErrorResult CImageBuffer::PointToBand(int32_t x, int32_t y, int32_t* bandX, int32_t* bandY) const {
    if (bandX) *bandX = INT32_MIN;
    if (bandY) *bandY = INT32_MIN;
    if (!IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight()) return CErrorResult(keErrBadArgument);
    if (bandX) *bandX = 0;
    if (bandY) *bandY = (originY_ + y) / kBandRows;
    return {};
}

CErrorResult CImageBuffer::GetBandRect(int32_t bandX, int32_t bandY, IntRect* rect) const {
    if (rect) *rect = {};
    if (!IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (!InBandGrid(bandX, bandY)) return CErrorResult(keErrBadArgument);
    const IntRect bandRows{originX_, bandY * kBandRows, originX_ + GetWidth(), (bandY + 1) * kBandRows};
    const IntRect viewInStore{originX_, originY_, originX_ + GetWidth(), originY_ + GetHeight()};
    IntRect part;
    if (!IntersectIntRects(part, bandRows, viewInStore)) return CErrorResult(keErrBadArgument);
    if (rect) *rect = {part.left - originX_, part.top - originY_, part.right - originX_, part.bottom - originY_};
    return {};
}

CErrorResult CImageBuffer::RectToBands(const IntRect& rect, IntRect* bands) const {
    IntRect first, last;
    if (const int32_t code = PointToBand(rect.left, rect.top, &first.left, &first.top).GetCode()) return CErrorResult(code);
    if (const int32_t code = PointToBand(rect.right - 1, rect.bottom - 1, &last.left, &last.top).GetCode())
        return CErrorResult(code);
    if (bands) *bands = {first.left, first.top, last.left + 1, last.top + 1};
    return {};
}

CErrorResult CImageBuffer::LockBand(int32_t bandX, int32_t bandY, ImageBitsDesc* desc) {
    if (!IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (!InBandGrid(bandX, bandY)) return CErrorResult(keErrBadArgument);
    if (desc) *desc = {};
    IntRect part;
    if (const int32_t code = GetBandRect(bandX, bandY, &part).GetCode()) return CErrorResult(code);
    ImageBand& band = Band(bandY);
    if (!band.format || !band.width || !band.rows || !band.topRow || !band.stride)
        return CErrorResult(keErrNotAllocated);
    band.Lock();
    if (desc) {
        desc->format = band.format;
        desc->stride = band.stride;
        desc->width = part.Width();
        desc->height = part.Height();
        desc->bits = band.topRow + int64_t{(originY_ + part.top) % kBandRows} * band.stride + StoredByteOffset(originX_);
        const bool indexed = CPixelFormat(format_).IsIndexed();
        desc->paletteCount = indexed ? GetPaletteCount() : band.paletteCount;
        desc->palette = indexed ? GetPalette() : band.palette;
    }
    return {};
}

CErrorResult CImageBuffer::UnlockBand(int32_t bandX, int32_t bandY) {
    if (!IsAllocated() || !InBandGrid(bandX, bandY)) return CErrorResult(keErrBadArgument);
    // The lock taken at creation belongs to the storage: it ends only when the storage goes.
    std::atomic<int32_t>& count = Band(bandY).lockCount;
    int32_t current = count.load();
    do {
        if (current <= 1) return CErrorResult(keErrBadArgument);
    } while (!count.compare_exchange_weak(current, current - 1));
    return {};
}

// ---- palettes

int32_t CImageBuffer::GetPaletteCount() const {
    if (accessFormat_ == keFormatGrey || accessFormat_ == keFormatGreyA) return static_cast<int32_t>(GreyRampPalette.size());
    return paletteCount_;
}

const uint32_t* CImageBuffer::GetPalette() const {
    if (accessFormat_ == keFormatGrey || accessFormat_ == keFormatGreyA) return GreyRampPalette.data();
    return palette_ ? palette_->data() : nullptr;
}

// ---- the scoped row

CImageRow::CImageRow(CImageBuffer* image, int32_t y) : y_(y), image_(nullptr) {
    if (!image || y < 0 || y >= image->GetHeight()) return;
    {
        CErrorResult unread = image->GetRow(y, &row_);  // a failure is thrown as it goes
    }
    image_ = image;
}

CImageRow::~CImageRow() {
    if (image_) image_->ReleaseRow(y_);
}
