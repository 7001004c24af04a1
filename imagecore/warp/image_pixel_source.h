// An image-core image as a pixel source: its bands are the tiles (one column of tiles, tile y the
// band), seen in the image's view coordinates and in its stored format. The source holds a share
// of the image's storage, so the pixels stay while it lives whatever becomes of the image object.
// Over an image without pixels it is 0 x 0 and every lock fails with 110.
#pragma once

#include "imagecore/image/image_buffer.h"
#include "imagecore/warp/pixel_source.h"

class CImagePixelSource final : public IPixelSource {
public:
    explicit CImagePixelSource(const CImageBuffer& image);

    int32_t GetWidth() const override { return image_.GetWidth(); }
    int32_t GetHeight() const override { return image_.GetHeight(); }
    EFormat GetFormat() const override { return image_.GetFormat(); }
    CErrorResult LockTile(TileCoord tile, ImageBitsDesc* desc) override;
    void UnlockTile(TileCoord tile) override;
    int32_t GetPaletteCount() const override { return image_.GetPaletteCount(); }
    const uint32_t* GetPalette() const override { return image_.GetPalette(); }
    bool TileAtPoint(int32_t x, int32_t y, TileCoord* tile) const override;
    bool TilesInRect(const IntRect& rect, IntRect* tiles) const override;
    void GetTileRect(TileCoord tile, IntRect* rect) const override;

private:
    CImageBuffer image_;  // a share of the storage, without the image's access format or row cache
};
