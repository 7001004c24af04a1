#include "imagecore/warp/image_pixel_source.h"

CImagePixelSource::CImagePixelSource(const CImageBuffer& image) {
    if (image.IsAllocated()) image_.ShareFrom(image);
}

CErrorResult CImagePixelSource::LockTile(TileCoord tile, ImageBitsDesc* desc) {
    return image_.LockBand(tile.x, tile.y, desc);
}

void CImagePixelSource::UnlockTile(TileCoord tile) {
    // Locks and unlocks come in pairs (CTileLock); a stray unlock is refused by the image and ignored.
    (void)image_.UnlockBand(tile.x, tile.y).GetCode();
}

bool CImagePixelSource::TileAtPoint(int32_t x, int32_t y, TileCoord* tile) const {
    TileCoord found;
    const bool inside = image_.PointToBand(x, y, &found.x, &found.y).GetCode() == 0;
    if (tile) *tile = inside ? found : TileCoord{};
    return inside;
}

bool CImagePixelSource::TilesInRect(const IntRect& rect, IntRect* tiles) const {
    IntRect found;
    const bool inside = !rect.IsEmpty() && rect.left >= 0 && rect.top >= 0 && rect.right <= GetWidth() &&
                        rect.bottom <= GetHeight() && image_.RectToBands(rect, &found).GetCode() == 0;
    if (tiles) *tiles = inside ? found : IntRect{};
    return inside;
}

void CImagePixelSource::GetTileRect(TileCoord tile, IntRect* rect) const {
    IntRect found;
    if (image_.GetBandRect(tile.x, tile.y, &found).GetCode() != 0) found = {};
    if (rect) *rect = found;
}
