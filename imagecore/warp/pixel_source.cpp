#include "imagecore/warp/pixel_source.h"

void CTileLock::Hold(TileCoord tile) {
    if (IsHolding(tile)) return;
    Release();
    tile_ = tile;
    CErrorResult result = source_.LockTile(tile, &desc_);
    locked_ = result.GetCode() == 0;
    if (!locked_) desc_ = {};
    source_.GetTileRect(tile, &rect_);
}

void CTileLock::Release() {
    if (locked_) source_.UnlockTile(*tile_);
    locked_ = false;
    tile_.reset();
    desc_ = {};
    rect_ = {};
}

void CSampleCursor::Init(const FixedPoint* coordinates, int64_t count, int32_t width, int32_t height,
                         const IntRect& footprint) {
    coordinates_ = coordinates;
    count_ = count;
    next_ = 0;
    // The footprint's last column is right - 1: a position whose pixel lies 1 - right columns left
    // of the image still reaches column 0, one further left reaches nothing.
    validXFrom_ = int64_t{1 - footprint.right} * kFixedOne;
    validXTo_ = (int64_t{width} - footprint.left) * kFixedOne;
    validYFrom_ = int64_t{1 - footprint.bottom} * kFixedOne;
    validYTo_ = (int64_t{height} - footprint.top) * kFixedOne;
    if (width <= 0 || height <= 0) validXTo_ = validXFrom_;
}
