// The image of the image core. Pixels of one EFormat are stored in bands of 128 rows, each band one
// page-store block of virtual memory, rows bottom-up within a band and all rows reachable through a
// row table. Band array, row table and palette are shared between an image and its views (objects
// that address a sub-rectangle of the same pixels); the storage lives while any holder does, and
// every band stays mapped from Create until the last holder lets go.
// Row and band coordinates are relative to the view's top-left pixel. When row converters are
// installed, rows pass through a row cache: every GetRow/GetRowEx that succeeds is matched by one
// ReleaseRow, which writes a converted row back once its last use ends. Rows obtained through the
// cache are released before the image is freed or given another view.
// A CImageBuffer object belongs to one thread at a time; threads may share storage through views of
// their own. Operations that can fail return a CErrorResult (101, 102 or 110).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagecore/error/error_result.h"
#include "imagecore/format/pixel_format.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/memory/page_store.h"

inline constexpr int32_t kBandRows = 128;
inline constexpr int32_t kBandColumns = 128;  // stored widths are padded to a multiple of this
inline constexpr int32_t kNoChannelView = -2;

enum EAccessMode : int32_t {
    keAccessRead = 0,
    keAccessWrite = 1,
    keAccessReadWrite = 2,
};

// A block of pixels in memory, handed between operations.
struct ImageBitsDesc {
    EFormat format = keFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* bits = nullptr;  // first pixel of the top row
    int32_t stride = 0;       // bytes from a row to the row below; negative for bottom-up data
    int32_t paletteCount = 0;
    const uint32_t* palette = nullptr;
};

// One band of 128 stored rows in one page-store block. Its lock count is shared by every view of
// the storage, and may be changed from several threads.
struct ImageBand {
    CPageBlockPtr block;
    CPageLock mapping;
    EFormat format = keFormatNone;
    int32_t width = 0;
    int32_t rows = 0;
    uint8_t* topRow = nullptr;
    int32_t stride = 0;
    int32_t paletteCount = 0;
    const uint32_t* palette = nullptr;
    int64_t blockOffset = 0;
    int64_t blockSize = 0;
    std::atomic<int32_t> lockCount{0};

    // Maps the block on the first lock; a failed mapping leaves topRow null and the count at 0.
    void Lock();
};

class CImageBuffer;

// Converts pixelCount pixels between the stored format and the access format.
using RowConverter = void (*)(const CImageBuffer& image, uint8_t* destination, const uint8_t* source,
                              int32_t pixelCount);

class CImageBuffer {
public:
    CImageBuffer() = default;
    // Shares the source as Assign does; a failure leaves this image empty.
    CImageBuffer(const CImageBuffer& source);
    // Assign; a failure to rebuild the source's row converters is raised as CJException.
    CImageBuffer& operator=(const CImageBuffer& source);
    ~CImageBuffer();

    bool IsAllocated() const { return storage_ != nullptr; }

    // New zero-filled storage (zeroFill false leaves the pixels for a fill to write). Formats
    // outside keFormatIndex1..keFormatBGRxA_u16, sizes below 1 and sizes whose rows or bands do not
    // fit 32 bits fail with 101; no block fails with 102. Either way the image is left empty.
    // palette: entries for the indexed formats (null: a default); paletteCount -1 means capacity.
    CErrorResult Create(int32_t width, int32_t height, EFormat format, const uint32_t* palette = nullptr,
                        int32_t paletteCount = -1, bool zeroFill = true);
    // Flushes and drops the row cache, then the storage; the object stays usable.
    void Free();
    void FreeStorage();

    void ShareFrom(const CImageBuffer& source);
    // True while another image or view holds this image's storage too.
    bool IsStorageShared() const { return storage_.use_count() > 1; }
    // A view of `rect`, given in the source's view coordinates and lying inside its view.
    void CreateView(const CImageBuffer& source, const IntRect& rect);
    void TakeFrom(CImageBuffer& source);
    void Assign(const CImageBuffer& source);

    // Rows.
    CErrorResult GetRowAddress(int32_t y, uint8_t** address) const;
    CErrorResult GetRowEx(int32_t y, int32_t x, int32_t width, uint8_t** row);
    CErrorResult GetRow(int32_t y, uint8_t** row) { return GetRowEx(y, 0, -1, row); }
    uint8_t* GetRowOrThrow(int32_t y, int32_t x = 0, int32_t width = -1);
    void ReleaseRow(int32_t y);
    void FlushRowCache();
    CErrorResult InstallRowConverters(RowConverter read, RowConverter writeBack, int32_t accessMode);
    CErrorResult SetAccessMode(int32_t mode);

    // Bands.
    CErrorResult PointToBand(int32_t x, int32_t y, int32_t* bandX, int32_t* bandY) const;
    CErrorResult GetBandRect(int32_t bandX, int32_t bandY, IntRect* rect) const;
    CErrorResult RectToBands(const IntRect& rect, IntRect* bands) const;
    CErrorResult LockBand(int32_t bandX, int32_t bandY, ImageBitsDesc* desc);
    // Ends a lock taken by LockBand; an unlock without one fails with 101 and leaves the band mapped.
    CErrorResult UnlockBand(int32_t bandX, int32_t bandY);

    // Palettes: a grey access format reads through the grey ramp.
    int32_t GetPaletteCount() const;
    const uint32_t* GetPalette() const;

    EFormat GetFormat() const { return format_; }
    EFormat GetAccessFormat() const { return accessFormat_; }
    int32_t GetChannelView() const { return channelView_; }
    int32_t GetChannelByteOffset() const { return channelByteOffset_; }
    int32_t GetAccessMode() const { return accessMode_; }
    int32_t GetBitsPerPixel() const { return bitsPerPixel_; }
    int32_t GetWidth() const { return view_.Width(); }
    int32_t GetHeight() const { return view_.Height(); }
    const IntRect& GetViewRect() const { return view_; }
    int32_t GetOriginX() const { return originX_; }
    int32_t GetOriginY() const { return originY_; }
    int32_t GetStoredWidth() const { return storedWidth_; }
    int32_t GetStoredHeight() const { return storedHeight_; }
    const IntRect& GetBandGrid() const { return bandGrid_; }
    bool HasRowCache() const { return rowCache_ != nullptr; }
    int32_t GetUserWord() const { return userWord_; }
    void SetUserWord(int32_t word) { userWord_ = word; }
    // Moves the view rectangle into another coordinate space; the pixels it shows stay.
    void OffsetViewRect(int32_t dx, int32_t dy) { view_ = {view_.left + dx, view_.top + dy, view_.right + dx, view_.bottom + dy}; }
    // For the access-format and channel views, which install the matching converters.
    void SetAccessLayout(EFormat accessFormat, int32_t channelView, int32_t channelByteOffset);

private:
    struct Storage;
    struct RowCacheEntry {
        std::unique_ptr<uint8_t[]> buffer;
        int32_t byteOffset = 0;
        int32_t width = 0;
        int32_t useCount = 0;
    };

    void DropRowCache();
    void ResetAccess();
    void CopyStorageFields(const CImageBuffer& source);
    bool InBandGrid(int32_t bandX, int32_t bandY) const;
    ImageBand& Band(int32_t bandY) const;
    int32_t StoredByteOffset(int32_t x) const { return static_cast<int32_t>(int64_t{x} * bitsPerPixel_ / 8); }

    EFormat format_ = keFormatNone;
    IntRect bandGrid_;
    std::shared_ptr<Storage> storage_;  // band array and row table, always shared together
    std::shared_ptr<std::vector<uint32_t>> palette_;
    int32_t paletteCount_ = 0;
    int32_t storedWidth_ = 0;
    int32_t storedHeight_ = 0;
    RowConverter readConverter_ = nullptr;
    RowConverter writeConverter_ = nullptr;
    IntRect view_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t bitsPerPixel_ = 0;
    int32_t accessMode_ = keAccessReadWrite;
    int32_t channelView_ = kNoChannelView;
    EFormat accessFormat_ = keFormatNone;
    std::unique_ptr<RowCacheEntry[]> rowCache_;  // view height + 1 records; the last is the spare
    int32_t rowCacheCount_ = 0;
    int32_t userWord_ = 0;
    int32_t channelByteOffset_ = 0;
};

// A row held for the accessor's lifetime; a failure to get it is raised as CJException.
class CImageRow {
public:
    CImageRow(CImageBuffer* image, int32_t y);
    CImageRow(const CImageRow&) = delete;
    CImageRow& operator=(const CImageRow&) = delete;
    ~CImageRow();
    uint8_t* Pixels() const { return row_; }

private:
    uint8_t* row_ = nullptr;
    int32_t y_;
    CImageBuffer* image_;
};

// Part of a row (x, width as in GetRowEx) held for the length of a scope, without raising: Row() is
// null when the image refused it.
class CHeldRow {
public:
    CHeldRow(CImageBuffer& image, int32_t y, int32_t x, int32_t width) : image_(image), y_(y) {
        CErrorResult result = image.GetRowEx(y, x, width, &row_);
        if (result.GetCode() != 0) row_ = nullptr;
    }
    CHeldRow(const CHeldRow&) = delete;
    CHeldRow& operator=(const CHeldRow&) = delete;
    ~CHeldRow() {
        if (row_) image_.ReleaseRow(y_);
    }
    uint8_t* Row() const { return row_; }

private:
    CImageBuffer& image_;
    int32_t y_;
    uint8_t* row_ = nullptr;
};
