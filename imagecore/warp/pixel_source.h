// What every resampler reads through: a source of pixels seen as a grid of tiles (an image-core
// image's bands serve as tiles), a scoped lock on one tile, positions in 24.8 fixed point, and the
// cursor that walks a resampler's list of positions and tells which ones reach the image at all.
// Every LockTile that succeeds is matched by one UnlockTile, whether or not the tile gave pixels;
// CTileLock keeps that pairing. A source is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "imagecore/error/error_result.h"
#include "imagecore/format/pixel_format.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"

inline constexpr int32_t kFixedOne = 256;  // one pixel in 24.8 fixed point
inline constexpr int32_t kFixedShift = 8;

// A source position in 24.8 fixed point; pixel centres lie on whole pixels.
struct FixedPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const FixedPoint&, const FixedPoint&) = default;
};

struct TileCoord {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const TileCoord&, const TileCoord&) = default;
};

class IPixelSource {
public:
    virtual ~IPixelSource() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual EFormat GetFormat() const = 0;
    // The tile's pixels from the top-left of its rectangle on; bits stay null for a tile without
    // pixels. A failure leaves no lock to end.
    virtual CErrorResult LockTile(TileCoord tile, ImageBitsDesc* desc) = 0;
    virtual void UnlockTile(TileCoord tile) = 0;
    virtual int32_t GetPaletteCount() const = 0;
    virtual const uint32_t* GetPalette() const = 0;
    // false for a point outside the source.
    virtual bool TileAtPoint(int32_t x, int32_t y, TileCoord* tile) const = 0;
    // The tiles that cover a non-empty rectangle inside the source, as {first x, first y, end x,
    // end y}, ends exclusive; false and an empty range for any other rectangle.
    virtual bool TilesInRect(const IntRect& rect, IntRect* tiles) const = 0;
    // The tile's rectangle in source coordinates; empty for a tile that is not there.
    virtual void GetTileRect(TileCoord tile, IntRect* rect) const = 0;
};

// At most one tile of a source held at a time; the destructor ends the lock.
class CTileLock {
public:
    explicit CTileLock(IPixelSource& source) : source_(source) {}
    CTileLock(IPixelSource& source, TileCoord tile) : source_(source) { Hold(tile); }
    CTileLock(const CTileLock&) = delete;
    CTileLock& operator=(const CTileLock&) = delete;
    ~CTileLock() { Release(); }

    // Locks the tile unless it is the one already held, ending the lock on the previous one.
    void Hold(TileCoord tile);
    void Release();
    bool IsHolding(TileCoord tile) const { return tile_ == tile; }
    bool HasPixels() const { return desc_.bits != nullptr; }
    // The held tile's rectangle in source coordinates.
    const IntRect& Rect() const { return rect_; }
    std::ptrdiff_t Stride() const { return desc_.stride; }
    // Source pixel (x, y) of the held tile, which must have pixels and contain the point.
    const uint8_t* PixelAt(int32_t x, int32_t y, int32_t bytesPerPixel) const {
        return desc_.bits + std::ptrdiff_t{y - rect_.top} * desc_.stride + std::ptrdiff_t{x - rect_.left} * bytesPerPixel;
    }

private:
    IPixelSource& source_;
    std::optional<TileCoord> tile_;
    bool locked_ = false;
    ImageBitsDesc desc_;
    IntRect rect_;
};

// Walks a list of positions. A position is valid when some pixel of the kernel's footprint around
// it lies in the image; the footprint gives the tap columns and rows relative to the whole pixel
// at or before the position (its 24.8 value shifted right by 8), right and bottom exclusive. Over
// an image without pixels no position is valid.
class CSampleCursor {
public:
    void Init(const FixedPoint* coordinates, int64_t count, int32_t width, int32_t height, const IntRect& footprint);
    bool AtEnd() const { return next_ >= count_; }
    bool IsValid(FixedPoint point) const {
        return point.x >= validXFrom_ && point.x < validXTo_ && point.y >= validYFrom_ && point.y < validYTo_;
    }
    // The next position; call only while not AtEnd.
    FixedPoint Next(bool& valid) {
        const FixedPoint point = coordinates_[next_++];
        valid = IsValid(point);
        return point;
    }

private:
    const FixedPoint* coordinates_ = nullptr;
    int64_t count_ = 0;
    int64_t next_ = 0;
    // Bounds in 24.8, "to" exclusive; 64 bits so that sizes near the 24.8 range cannot overflow.
    int64_t validXFrom_ = 0;
    int64_t validYFrom_ = 0;
    int64_t validXTo_ = 0;
    int64_t validYTo_ = 0;
};
