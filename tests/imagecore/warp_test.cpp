#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "imagecore/geometry/matrix3.h"
#include "imagecore/warp/bicubic_warp.h"
#include "imagecore/warp/image_pixel_source.h"
#include "sample_images.h"

namespace {

constexpr EEdgeMode kEdgeModes[] = {keEdgeTile, keEdgeExtend, keEdgeColor, keEdgeMirror};
constexpr EFormat kWarpFormats[] = {keFormatGrey,     keFormatGreyA,     keFormatBGR,     keFormatBGRA,     keFormatBGRxA,
                                    keFormatGrey_u16, keFormatGreyA_u16, keFormatBGR_u16, keFormatBGRA_u16, keFormatBGRxA_u16};
constexpr int32_t kFillMarker = -1;

int32_t BytesPerPixel(EFormat format) { return CPixelFormat(format).GetBitsPerPixel() / 8; }

bool HasStraightAlpha(EFormat format) {
    return format == keFormatGreyA || format == keFormatBGRA || format == keFormatGreyA_u16 || format == keFormatBGRA_u16;
}

// The source index a position reads under an edge mode, kFillMarker for the fill pixel; written
// position by position from the modes' definitions.
int32_t MapPosition(int32_t p, int32_t size, EEdgeMode mode) {
    if (p >= 0 && p < size) return p;
    switch (mode) {
    case keEdgeTile: return ((p % size) + size) % size;
    case keEdgeExtend: return p < 0 ? 0 : size - 1;
    case keEdgeColor: return kFillMarker;
    case keEdgeMirror: {
        const int32_t folded = ((p % (2 * size)) + 2 * size) % (2 * size);
        return folded < size ? folded : 2 * size - 1 - folded;
    }
    }
    return kFillMarker;
}

// Pixel bytes that differ from pixel to pixel.
uint8_t PatternByte(std::size_t b, int32_t y) { return static_cast<uint8_t>(b * 7 + y * 31 + 3); }

// An image's pixels as plain bytes, for reference look-ups.
struct Pixels {
    int32_t width, height, bytes;
    std::vector<uint8_t> data;
    const uint8_t* At(int32_t x, int32_t y) const { return data.data() + (std::size_t(y) * width + x) * bytes; }
};

Pixels PixelsOf(CImageBuffer& image) {
    return {image.GetWidth(), image.GetHeight(), BytesPerPixel(image.GetFormat()), BytesOf(image)};
}

// Pixels seen as tiles of tileWidth x tileHeight, each tile in a buffer of its own, so that a read
// past a tile's edge shows. Tiles in `holes` lock without pixels, tiles in `failing` refuse to
// lock; the lock counts show that every lock is ended.
class CGridSource final : public IPixelSource {
public:
    CGridSource(Pixels pixels, EFormat format, int32_t tileWidth, int32_t tileHeight)
        : pixels_(std::move(pixels)), format_(format), tileWidth_(tileWidth), tileHeight_(tileHeight) {
        for (int32_t ty = 0; ty * tileHeight_ < pixels_.height; ++ty) {
            for (int32_t tx = 0; tx * tileWidth_ < pixels_.width; ++tx) {
                IntRect rect;
                GetTileRect({tx, ty}, &rect);
                std::vector<uint8_t>& tile = tiles_[{tx, ty}];
                for (int32_t y = rect.top; y < rect.bottom; ++y)
                    tile.insert(tile.end(), pixels_.At(rect.left, y), pixels_.At(rect.right - 1, y) + pixels_.bytes);
            }
        }
    }

    std::set<std::pair<int32_t, int32_t>> holes, failing;
    std::map<std::pair<int32_t, int32_t>, int32_t> locks;
    int32_t lockCalls = 0;

    int32_t GetWidth() const override { return pixels_.width; }
    int32_t GetHeight() const override { return pixels_.height; }
    EFormat GetFormat() const override { return format_; }
    CErrorResult LockTile(TileCoord tile, ImageBitsDesc* desc) override {
        ++lockCalls;
        *desc = {};
        if (failing.count({tile.x, tile.y})) return CErrorResult(keErrNotAllocated);
        ++locks[{tile.x, tile.y}];
        IntRect rect;
        GetTileRect(tile, &rect);
        desc->format = format_;
        desc->width = rect.Width();
        desc->height = rect.Height();
        desc->stride = rect.Width() * pixels_.bytes;
        if (!holes.count({tile.x, tile.y})) desc->bits = tiles_.at({tile.x, tile.y}).data();
        return {};
    }
    void UnlockTile(TileCoord tile) override {
        const int32_t count = --locks[{tile.x, tile.y}];
        EXPECT_GE(count, 0) << tile.x << "," << tile.y;
    }
    int32_t GetPaletteCount() const override { return 0; }
    const uint32_t* GetPalette() const override { return nullptr; }
    bool TileAtPoint(int32_t x, int32_t y, TileCoord* tile) const override {
        *tile = {x / tileWidth_, y / tileHeight_};
        return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
    }
    bool TilesInRect(const IntRect& rect, IntRect* tiles) const override {
        *tiles = {};
        if (rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > GetWidth() || rect.bottom > GetHeight())
            return false;
        *tiles = {rect.left / tileWidth_, rect.top / tileHeight_, (rect.right - 1) / tileWidth_ + 1,
                  (rect.bottom - 1) / tileHeight_ + 1};
        return true;
    }
    void GetTileRect(TileCoord tile, IntRect* rect) const override {
        *rect = {tile.x * tileWidth_, tile.y * tileHeight_, std::min(GetWidth(), (tile.x + 1) * tileWidth_),
                 std::min(GetHeight(), (tile.y + 1) * tileHeight_)};
    }
    bool AllUnlocked() const {
        for (const auto& [tile, count] : locks)
            if (count != 0) return false;
        return true;
    }

private:
    Pixels pixels_;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> tiles_;
    EFormat format_;
    int32_t tileWidth_, tileHeight_;
};

// A block of pixels in memory, every byte first set to a sentinel.
struct Block {
    static constexpr uint8_t kSentinel = 0xA5;
    Block(EFormat format, int32_t width, int32_t height)
        : bytes(std::size_t(width) * height * BytesPerPixel(format), kSentinel),
          desc{format, width, height, nullptr, width * BytesPerPixel(format), 0, nullptr} {
        desc.bits = bytes.data();
    }
    const uint8_t* At(int32_t x, int32_t y) const { return bytes.data() + y * desc.stride + x * BytesPerPixel(desc.format); }
    bool Untouched() const { return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == kSentinel; }); }
    std::vector<uint8_t> bytes;
    ImageBitsDesc desc;
};

std::vector<uint8_t> FillPixelOf(EFormat format, uint32_t packed) {
    std::vector<uint8_t> pixel(BytesPerPixel(format));
    CPixelFormat(format).WritePixel(pixel.data(), packed);
    return pixel;
}

// Expects target pixel (left + i, top + j) to be the source pixel the edge mode maps (x + i, y + j) to.
void ExpectEdgeCopy(const Block& block, const IntRect& target, const Pixels& source, int32_t x, int32_t y, EEdgeMode mode,
                    const std::vector<uint8_t>& fill) {
    for (int32_t j = 0; j < target.Height(); ++j) {
        for (int32_t i = 0; i < target.Width(); ++i) {
            const int32_t sx = MapPosition(x + i, source.width, mode);
            const int32_t sy = MapPosition(y + j, source.height, mode);
            const uint8_t* expected = sx == kFillMarker || sy == kFillMarker ? fill.data() : source.At(sx, sy);
            const uint8_t* got = block.At(target.left + i, target.top + j);
            ASSERT_TRUE(std::equal(got, got + source.bytes, expected))
                << "mode " << mode << " position (" << x + i << ", " << y + j << ")";
        }
    }
}

// Output pixel (x, y) samples the source at outputToSource (x, y), rounded to 24.8.
std::vector<FixedPoint> Positions(const CMatrix3& outputToSource, int32_t width, int32_t height) {
    std::vector<FixedPoint> positions;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            DoublePoint point{double(x), double(y)};
            CMatrix3::TransformPoint(&outputToSource, point);
            positions.push_back({int32_t(std::lround(point.x * kFixedOne)), int32_t(std::lround(point.y * kFixedOne))});
        }
    }
    return positions;
}

CMatrix3 Translation(double dx, double dy) {
    CMatrix3 matrix;
    CMatrix3::Translate(&matrix, dx, dy);
    return matrix;
}

// Pattern pixels; straight alpha made opaque, so that colours pass the warp unrounded.
CImageBuffer PatternImage(int32_t width, int32_t height, EFormat format) {
    CImageBuffer image = MakeImage(width, height, format);
    const int32_t bytes = BytesPerPixel(format);
    const int32_t sampleBytes = CPixelFormat(format).Is16BitChannels() ? 2 : 1;
    FillBytesBy(image, [&](std::size_t b, int32_t y) {
        const bool alphaByte = HasStraightAlpha(format) && int32_t(b % bytes) >= bytes - sampleBytes;
        return alphaByte ? uint8_t{0xFF} : PatternByte(b, y);
    });
    return image;
}

Block WarpBlock(IPixelSource& source, EFormat format, const std::vector<FixedPoint>& positions, int32_t width,
                int32_t height, EEdgeMode mode, uint32_t fill) {
    Block block(format, width, height);
    const auto resampler = CreateBicubicResampler(format, mode, fill);
    EXPECT_EQ(resampler->Resample(block.desc, positions, source), 0);
    return block;
}

Block Warp(CImageBuffer& image, const CMatrix3& outputToSource, int32_t width, int32_t height, EEdgeMode mode,
           uint32_t fill = 0xFF000000u) {
    CImagePixelSource source(image);
    return WarpBlock(source, image.GetFormat(), Positions(outputToSource, width, height), width, height, mode, fill);
}

}  // namespace

// ---- weights and the cursor

TEST(WarpWeights, CubicConvolutionTable) {
    const auto& table = GetWarpWeights();
    EXPECT_EQ(table[0], (WarpWeights{0, 256, 0, 0}));
    EXPECT_EQ(table[64], (WarpWeights{-36, 228, 76, -12}));
    EXPECT_EQ(table[128], (WarpWeights{-32, 160, 160, -32}));
    EXPECT_EQ(table[192], (WarpWeights{-12, 76, 228, -36}));
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(table[k][0] + table[k][1] + table[k][2] + table[k][3], 256) << k;
        EXPECT_LE(table[k][0], 0);
        EXPECT_LE(table[k][3], 0);
    }
}

TEST(SampleCursor, ValidWhereTheFootprintReachesTheImage) {
    // A 4 x 3 image: the bicubic taps of x reach column 0 from x = -2 on and column 3 until x < 5.
    struct Case {
        FixedPoint position;
        bool valid;
    } cases[] = {
        {{0, 0}, true},          {{-512, 0}, true},     {{-513, 0}, false},   {{-768, 0}, false},
        {{5 * 256 - 1, 0}, true}, {{5 * 256, 0}, false}, {{0, -512}, true},    {{0, -513}, false},
        {{0, 4 * 256 - 1}, true}, {{0, 4 * 256}, false}, {{-600, -600}, false}, {{1000, 700}, true},
    };
    for (const Case& c : cases) {
        CSampleCursor cursor;
        cursor.Init(&c.position, 1, 4, 3, kBicubicFootprint);
        bool valid = !c.valid;
        EXPECT_EQ(cursor.Next(valid), c.position);
        EXPECT_EQ(valid, c.valid) << c.position.x << ", " << c.position.y;
        EXPECT_TRUE(cursor.AtEnd());
    }
    CSampleCursor empty;
    const FixedPoint origin{0, 0};
    empty.Init(&origin, 1, 0, 0, kBicubicFootprint);
    EXPECT_FALSE(empty.IsValid(origin));
}

// ---- copying out of a tiled source

TEST(CopyFromTiledSource, EveryEdgeModeOnEveryTiling) {
    struct Window {
        int32_t x, y, width, height;
    } windows[] = {{-9, -7, 26, 20}, {0, 0, 7, 5}, {-1, -1, 4, 4}, {5, 3, 4, 4}, {-20, 2, 3, 2}, {13, 11, 6, 1}};
    struct Tiling {
        int32_t width, height;
    } tilings[] = {{7, 5}, {3, 2}, {1, 1}, {7, 1}};
    for (EFormat format : {keFormatGrey, keFormatBGR, keFormatBGRA_u16}) {
        CImageBuffer image = MakeImage(7, 5, format);
        FillBytesBy(image, PatternByte);
        const Pixels pixels = PixelsOf(image);
        const std::vector<uint8_t> fill = FillPixelOf(format, 0x80402010u);
        for (const Tiling& tiling : tilings) {
            for (EEdgeMode mode : kEdgeModes) {
                for (const Window& w : windows) {
                    CGridSource source(pixels, format, tiling.width, tiling.height);
                    Block block(format, w.width + 3, w.height + 2);
                    const IntRect target{2, 1, 2 + w.width, 1 + w.height};
                    ASSERT_EQ(CopyFromTiledSource(block.desc, target, source, w.x, w.y, mode, fill.data()), 0);
                    ExpectEdgeCopy(block, target, pixels, w.x, w.y, mode, fill);
                    EXPECT_TRUE(source.AllUnlocked());
                    // Outside the target rectangle the block keeps its bytes.
                    for (int32_t y = 0; y < block.desc.height; ++y) {
                        for (int32_t x = 0; x < block.desc.width; ++x) {
                            const bool outside = x < target.left || x >= target.right || y < target.top || y >= target.bottom;
                            if (outside) {
                                ASSERT_EQ(*block.At(x, y), Block::kSentinel);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(CopyFromTiledSource, ImageBandsAndViews) {
    CImageBuffer image = MakeImage(9, 300, keFormatBGRA);
    FillBytesBy(image, PatternByte);
    CImageBuffer view;
    view.CreateView(image, {2, 100, 8, 270});
    for (CImageBuffer* source : {&image, &view}) {
        const Pixels pixels = PixelsOf(*source);
        CImagePixelSource tiles(*source);
        const std::vector<uint8_t> fill = FillPixelOf(keFormatBGRA, 0xFF00FF00u);
        for (EEdgeMode mode : kEdgeModes) {
            for (const auto& [x, y, width, height] : {std::array{-3, 120, 14, 20}, {-2, -2, 5, 300}, {4, 250, 9, 70}}) {
                Block block(keFormatBGRA, width, height);
                const IntRect target{0, 0, width, height};
                ASSERT_EQ(CopyFromTiledSource(block.desc, target, tiles, x, y, mode, fill.data()), 0);
                ExpectEdgeCopy(block, target, pixels, x, y, mode, fill);
            }
        }
    }
}

TEST(CopyFromTiledSource, TilesWithoutPixelsGiveTheFill) {
    CImageBuffer image = MakeImage(6, 4, keFormatGrey);
    FillBytesBy(image, PatternByte);
    const Pixels pixels = PixelsOf(image);
    const uint8_t fill = 0xEE;
    for (EEdgeMode mode : kEdgeModes) {
        CGridSource source(pixels, keFormatGrey, 3, 2);
        source.holes = {{1, 0}};    // columns 3..5, rows 0..1
        source.failing = {{0, 1}};  // columns 0..2, rows 2..3
        Block block(keFormatGrey, 12, 8);
        ASSERT_EQ(CopyFromTiledSource(block.desc, {0, 0, 12, 8}, source, -3, -2, mode, &fill), 0);
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t i = 0; i < 12; ++i) {
                const int32_t sx = MapPosition(i - 3, 6, mode), sy = MapPosition(j - 2, 4, mode);
                const bool hole = sx != kFillMarker && sy != kFillMarker && ((sx >= 3 && sy < 2) || (sx < 3 && sy >= 2));
                const uint8_t expected = sx == kFillMarker || sy == kFillMarker || hole ? fill : *pixels.At(sx, sy);
                ASSERT_EQ(*block.At(i, j), expected) << "mode " << mode << " at " << i << ", " << j;
            }
        }
        EXPECT_TRUE(source.AllUnlocked());
    }
}

TEST(CopyFromTiledSource, SourceWithoutPixelsGivesTheFill) {
    const uint8_t fill = 0x42;
    for (EEdgeMode mode : kEdgeModes) {
        CGridSource source({0, 0, 1, {}}, keFormatGrey, 1, 1);
        Block block(keFormatGrey, 3, 2);
        ASSERT_EQ(CopyFromTiledSource(block.desc, {0, 0, 3, 2}, source, -1, 5, mode, &fill), 0);
        EXPECT_EQ(block.bytes, std::vector<uint8_t>(6, fill));
    }
}

TEST(CopyFromTiledSource, EmptyOrOutsideTargetsWriteNothing) {
    CImageBuffer image = MakeImage(4, 4, keFormatGrey);
    CImagePixelSource source(image);
    const uint8_t fill = 0;
    for (const IntRect& target : {IntRect{0, 0, 0, 3}, IntRect{2, 2, 1, 3}, IntRect{-1, 0, 2, 2}, IntRect{0, 0, 5, 2},
                                  IntRect{0, 2, 3, 5}}) {
        Block block(keFormatGrey, 4, 4);
        EXPECT_EQ(CopyFromTiledSource(block.desc, target, source, 0, 0, keEdgeExtend, &fill), 0);
        EXPECT_TRUE(block.Untouched());
    }
}

TEST(CopyFromTiledSource, RefusesWhatItCannotCopy) {
    CImageBuffer grey = MakeImage(4, 4, keFormatGrey);
    CImageBuffer index4 = MakeImage(4, 4, keFormatIndex4);
    CImagePixelSource greySource(grey), index4Source(index4);
    const uint8_t fill[8] = {};
    struct Case {
        const char* what;
        IPixelSource* source;
        EFormat blockFormat;
        bool nullBits, nullFill;
        int32_t mode;
    } cases[] = {
        {"another format", &greySource, keFormatBGR, false, false, keEdgeTile},
        {"no block pixels", &greySource, keFormatGrey, true, false, keEdgeTile},
        {"no fill pixel", &greySource, keFormatGrey, false, true, keEdgeTile},
        {"no such edge mode", &greySource, keFormatGrey, false, false, 4},
        {"a format narrower than a byte", &index4Source, keFormatIndex4, false, false, keEdgeTile},
    };
    for (const Case& c : cases) {
        Block block(c.blockFormat, 4, 4);
        ImageBitsDesc desc = block.desc;
        if (c.nullBits) desc.bits = nullptr;
        EXPECT_EQ(CopyFromTiledSource(desc, {0, 0, 4, 4}, *c.source, -1, -1, EEdgeMode(c.mode), c.nullFill ? nullptr : fill),
                  keErrBadArgument)
            << c.what;
        EXPECT_TRUE(block.Untouched()) << c.what;
    }
}

// ---- the image as a pixel source

TEST(ImagePixelSource, BandsAreTheTiles) {
    CImageBuffer image = MakeImage(10, 300, keFormatBGR);
    CImageBuffer view;
    view.CreateView(image, {1, 100, 9, 290});
    CImagePixelSource source(view);
    EXPECT_EQ(source.GetWidth(), 8);
    EXPECT_EQ(source.GetHeight(), 190);
    EXPECT_EQ(source.GetFormat(), keFormatBGR);
    // View row 0 is stored row 100: band 0 holds view rows 0..27, band 1 rows 28..155, band 2 the rest.
    TileCoord tile;
    EXPECT_TRUE(source.TileAtPoint(3, 27, &tile));
    EXPECT_EQ(tile, (TileCoord{0, 0}));
    EXPECT_TRUE(source.TileAtPoint(3, 28, &tile));
    EXPECT_EQ(tile, (TileCoord{0, 1}));
    EXPECT_FALSE(source.TileAtPoint(8, 0, &tile));
    IntRect rect;
    source.GetTileRect({0, 1}, &rect);
    EXPECT_EQ(rect, (IntRect{0, 28, 8, 156}));
    source.GetTileRect({0, 2}, &rect);
    EXPECT_EQ(rect, (IntRect{0, 156, 8, 190}));
    source.GetTileRect({0, 3}, &rect);
    EXPECT_TRUE(rect.IsEmpty());
    IntRect tiles;
    EXPECT_TRUE(source.TilesInRect({2, 20, 6, 160}, &tiles));
    EXPECT_EQ(tiles, (IntRect{0, 0, 1, 3}));
    EXPECT_FALSE(source.TilesInRect({2, 20, 9, 30}, &tiles));
    EXPECT_FALSE(source.TilesInRect({2, 20, 2, 30}, &tiles));
    ImageBitsDesc desc;
    ASSERT_EQ(source.LockTile({0, 1}, &desc).GetCode(), 0);
    uint8_t* row28 = nullptr;
    ASSERT_EQ(view.GetRowAddress(28, &row28).GetCode(), 0);
    EXPECT_EQ(desc.bits, row28);
    EXPECT_EQ(desc.height, 128);
    source.UnlockTile({0, 1});
    EXPECT_EQ(source.LockTile({0, 7}, &desc).GetCode(), keErrBadArgument);
}

TEST(ImagePixelSource, KeepsThePixelsWhenTheImageGoes) {
    auto image = std::make_unique<CImageBuffer>(MakeImage(5, 5, keFormatGrey));
    FillPixel(*image, {77});
    CImagePixelSource source(*image);
    image.reset();
    const uint8_t fill = 0;
    Block block(keFormatGrey, 2, 2);
    ASSERT_EQ(CopyFromTiledSource(block.desc, {0, 0, 2, 2}, source, 1, 1, keEdgeTile, &fill), 0);
    EXPECT_EQ(block.bytes, std::vector<uint8_t>(4, 77));
}

// ---- the bicubic warp

TEST(BicubicWarp, IdentityReturnsTheImage) {
    // 300 rows span three bands; the neighbourhoods around rows 127/128 and 255/256 straddle two.
    for (EFormat format : kWarpFormats) {
        CImageBuffer image = PatternImage(13, 300, format);
        CImageBuffer view;
        view.CreateView(image, {3, 60, 13, 200});
        for (CImageBuffer* source : {&image, &view}) {
            const std::vector<uint8_t> expected = BytesOf(*source);
            for (EEdgeMode mode : kEdgeModes) {
                const Block block = Warp(*source, CMatrix3::kIdentity, source->GetWidth(), source->GetHeight(), mode);
                EXPECT_EQ(block.bytes, expected) << CPixelFormat(format).GetName() << " mode " << mode;
            }
        }
    }
}

TEST(BicubicWarp, TranslationByWholePixelsMovesTheImage) {
    const uint32_t opaqueFill = 0xFF123456u;
    for (EFormat format : kWarpFormats) {
        CImageBuffer image = PatternImage(6, 5, format);
        const Pixels pixels = PixelsOf(image);
        const std::vector<uint8_t> fill = FillPixelOf(format, opaqueFill);
        for (EEdgeMode mode : kEdgeModes) {
            for (const auto& [dx, dy] : {std::pair{2, 1}, {-3, 0}, {0, -4}, {-7, -6}, {5, 4}}) {
                // Output pixel (x, y) shows source pixel (x + dx, y + dy), read by the edge mode outside.
                const Block block = Warp(image, Translation(dx, dy), 20, 16, mode, opaqueFill);
                ExpectEdgeCopy(block, {0, 0, 20, 16}, pixels, dx, dy, mode, fill);
            }
        }
    }
}

TEST(BicubicWarp, EdgeModesAtTheBordersOfAFourPixelRow) {
    CImageBuffer image = MakeImage(4, 4, keFormatGrey);
    FillBytesBy(image, [](std::size_t x, int32_t) { return uint8_t(10 * (x + 1)); });  // columns read 10, 20, 30, 40
    struct Case {
        EEdgeMode mode;
        int32_t x;
        uint8_t expected;
    } cases[] = {
        {keEdgeTile, -1, 40},   {keEdgeTile, 4, 10},    {keEdgeTile, -5, 40},   {keEdgeTile, 9, 20},
        {keEdgeMirror, -1, 10}, {keEdgeMirror, 4, 40},  {keEdgeMirror, -2, 20}, {keEdgeMirror, 5, 30},
        {keEdgeMirror, 8, 10},  {keEdgeExtend, -1, 10}, {keEdgeExtend, -9, 10}, {keEdgeExtend, 6, 40},
        {keEdgeColor, -1, 99},  {keEdgeColor, -3, 99},  {keEdgeColor, 4, 99},   {keEdgeColor, 0, 10},
    };
    for (const Case& c : cases) {
        CImagePixelSource source(image);
        const std::vector<FixedPoint> position{{c.x * kFixedOne, kFixedOne}};
        const Block block = WarpBlock(source, keFormatGrey, position, 1, 1, c.mode, 0xFF636363u);  // grey 99
        EXPECT_EQ(block.bytes[0], c.expected) << "mode " << c.mode << " x " << c.x;
    }
}

TEST(BicubicWarp, FlatImageStaysFlat) {
    // Scaled and turned, so that every position has fractional phases; straight alpha is opaque.
    CMatrix3 turn;
    CMatrix3::Scale(&turn, 0.73, 0.81);
    CMatrix3::Rotate(&turn, 0.5);
    CMatrix3::Translate(&turn, 0.37, 0.61);
    CMatrix3 far = turn;
    CMatrix3::Translate(&far, -40, 25);
    for (EFormat format : kWarpFormats) {
        CImageBuffer image = MakeImage(9, 140, format);
        const std::vector<uint8_t> pixel = FillPixelOf(format, 0xFF4080C0u);
        FillPixel(image, pixel);
        const Block inside = Warp(image, turn, 8, 60, keEdgeTile);
        const Block outside = Warp(image, far, 8, 60, keEdgeExtend);
        for (const Block* block : {&inside, &outside})
            for (std::size_t b = 0; b < block->bytes.size(); ++b)
                ASSERT_EQ(block->bytes[b], pixel[b % pixel.size()]) << CPixelFormat(format).GetName() << " byte " << b;
    }
}

TEST(BicubicWarp, ColourModeBeyondTheFootprintGivesTheFill) {
    CImageBuffer image = MakeImage(6, 6, keFormatBGRA);
    FillPixel(image, {10, 20, 30, 255});
    const uint32_t halfFill = 0x80C83264u;  // red 100, green 50, blue 200, alpha 128
    const std::vector<uint8_t> fill = FillPixelOf(keFormatBGRA, halfFill);
    // More than two pixels left of (or above) the image no tap reaches it.
    const std::vector<FixedPoint> positions{{-513, 512}, {-600, 512}, {-767, 300}, {-5000, 512}, {512, -513}, {512, -700},
                                            {6 * 256 + 256, 512}, {512, 7 * 256}};
    CImagePixelSource source(image);
    const Block block = WarpBlock(source, keFormatBGRA, positions, int32_t(positions.size()), 1, keEdgeColor, halfFill);
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_TRUE(std::equal(fill.begin(), fill.end(), block.At(int32_t(i), 0))) << "position " << i;
}

TEST(BicubicWarp, ColourModeBlendsTheFillNearTheImage) {
    CImageBuffer image = MakeImage(6, 6, keFormatGrey);
    FillPixel(image, {200});
    struct Case {
        FixedPoint position;
        uint8_t expected;
    } cases[] = {
        {{-128, 512}, 150},  // taps fill, fill, 200, 200 at (-32, 160, 160, -32)
        {{-256, 512}, 100},  // on the first outside pixel
        {{0, 512}, 200},
        {{-384, 512}, 87},   // taps fill, fill, fill, 200: 22400 >> 8
    };
    for (const Case& c : cases) {
        CImagePixelSource source(image);
        const std::vector<FixedPoint> position{c.position};
        const Block block = WarpBlock(source, keFormatGrey, position, 1, 1, keEdgeColor, 0xFF646464u);  // grey 100
        EXPECT_EQ(block.bytes[0], c.expected) << c.position.x;
    }
}

TEST(BicubicWarp, TransparentNeighbourhoodIsTransparentBlack) {
    CMatrix3 shift = Translation(0.3, 0.55);
    for (EFormat format : {keFormatBGRA, keFormatGreyA, keFormatBGRA_u16, keFormatGreyA_u16}) {
        CImageBuffer image = MakeImage(7, 7, format);
        const int32_t bytes = BytesPerPixel(format);
        const int32_t alphaBytes = CPixelFormat(format).Is16BitChannels() ? 2 : 1;
        FillBytesBy(image, [&](std::size_t b, int32_t y) {
            return int32_t(b % bytes) >= bytes - alphaBytes ? uint8_t{0} : PatternByte(b, y);
        });
        // Every position reaches the image, so in edge mode keEdgeColor the transparent white fill
        // only joins the neighbourhood.
        for (EEdgeMode mode : kEdgeModes) {
            const Block block = Warp(image, shift, 7, 7, mode, 0x00FFFFFFu);
            EXPECT_TRUE(std::all_of(block.bytes.begin(), block.bytes.end(), [](uint8_t b) { return b == 0; }))
                << CPixelFormat(format).GetName() << " mode " << mode;
        }
    }
}

TEST(BicubicWarp, StraightAlphaInterpolatesPremultiplied) {
    struct Case {
        const char* what;
        EFormat format;
        std::vector<uint8_t> left, right;  // columns 0..1 and 2..3
        int32_t x;
        std::vector<uint8_t> expected;
    } cases[] = {
        // On a pixel centre a half-transparent colour rounds once through its alpha: 100 at 128 gives 99.
        {"centre, 8 bits", keFormatBGRA, {100, 100, 100, 128}, {100, 100, 100, 128}, 256, {99, 99, 99, 128}},
        {"centre, premultiplied rounds to nearest", keFormatGreyA, {100, 130}, {100, 130}, 256, {100, 130}},
        {"centre, 16 bits", keFormatBGRA_u16, {0x64, 0x64, 0, 0, 0, 0, 0x80, 0x80}, {0x64, 0x64, 0, 0, 0, 0, 0x80, 0x80},
         256, {0x63, 0x64, 0, 0, 0, 0, 0x80, 0x80}},  // 25,700 at 32,896 gives 25,699
        // 16 bits: each column's premultiplied term is shifted before the terms are summed.
        {"16 bits between two alphas", keFormatGreyA_u16, {0xE8, 0x03, 0x30, 0x75}, {0x50, 0xC3, 0x40, 0x9C}, 384,
         {0x42, 0x71, 0xB8, 0x88}},  // (1,000 at 30,000 | 50,000 at 40,000) gives 28,994 at 35,000
        // Half-way between opaque red and transparent green the colour stays red.
        {"no colour from a transparent neighbour", keFormatBGRA, {0, 0, 255, 255}, {0, 255, 0, 0}, 384, {0, 0, 255, 127}},
        {"opaque", keFormatBGRA, {0, 0, 200, 255}, {0, 100, 0, 255}, 384, {0, 50, 100, 255}},
    };
    for (const Case& c : cases) {
        CImageBuffer image = MakeImage(4, 4, c.format);
        const std::size_t bytes = c.left.size();
        FillBytesBy(image, [&](std::size_t b, int32_t) { return (b / bytes < 2 ? c.left : c.right)[b % bytes]; });
        CImagePixelSource source(image);
        const std::vector<FixedPoint> position{{c.x, 256}};
        const Block block = WarpBlock(source, c.format, position, 1, 1, keEdgeExtend, 0);
        EXPECT_EQ(block.bytes, c.expected) << c.what;
    }
}

TEST(BicubicWarp, OvershootIsClamped) {
    // Taps 0, max, max, max at phase 64 overshoot to 290 / 256 of max; max, 0, 0, 0 undershoot below 0.
    struct Case {
        EFormat format;
        bool risingEdge;
        std::vector<uint8_t> expected;
    } cases[] = {
        {keFormatGrey, true, {255}},
        {keFormatGrey, false, {0}},
        {keFormatGrey_u16, true, {0xFF, 0xFF}},
        {keFormatGrey_u16, false, {0, 0}},
        {keFormatBGRA, true, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        CImageBuffer image = MakeImage(8, 4, c.format);
        const std::size_t bytes = BytesPerPixel(c.format);
        FillBytesBy(image, [&](std::size_t b, int32_t) { return uint8_t((b / bytes >= 4) == c.risingEdge ? 0xFF : 0); });
        CImagePixelSource source(image);
        const std::vector<FixedPoint> position{{4 * 256 + 64, 256}};  // taps at columns 3..6
        const Block block = WarpBlock(source, c.format, position, 1, 1, keEdgeExtend, 0);
        EXPECT_EQ(block.bytes, c.expected) << CPixelFormat(c.format).GetName() << (c.risingEdge ? " rising" : " falling");
    }
    // Across every phase a sharp edge stays inside the range: no value wraps around.
    CImageBuffer image = MakeImage(8, 4, keFormatGrey);
    FillBytesBy(image, [](std::size_t x, int32_t) { return uint8_t(x >= 4 ? 255 : 0); });
    CImagePixelSource source(image);
    std::vector<FixedPoint> sweep;
    for (int32_t x = 2 * 256; x < 6 * 256; ++x) sweep.push_back({x, 256});
    const Block block = WarpBlock(source, keFormatGrey, sweep, int32_t(sweep.size()), 1, keEdgeExtend, 0);
    EXPECT_TRUE(std::is_sorted(block.bytes.begin(), block.bytes.begin() + 2 * 256 + 128));
}

TEST(BicubicWarp, TilesAreHeldAndEnded) {
    CImageBuffer image = PatternImage(24, 24, keFormatBGR);
    const Pixels pixels = PixelsOf(image);
    const CMatrix3 shift = Translation(-2.4, 1.7);
    const std::vector<FixedPoint> positions = Positions(shift, 26, 22);
    CImagePixelSource whole(image);
    const Block reference = WarpBlock(whole, keFormatBGR, positions, 26, 22, keEdgeMirror, 0);
    // Small tiles: the neighbourhoods that straddle them go through the edge copy, with the same result.
    CGridSource tiled(pixels, keFormatBGR, 8, 8);
    const Block block = WarpBlock(tiled, keFormatBGR, positions, 26, 22, keEdgeMirror, 0);
    EXPECT_EQ(block.bytes, reference.bytes);
    EXPECT_TRUE(tiled.AllUnlocked());
    // A neighbourhood one pixel across the held tile's left or top edge is not read from that tile.
    const std::vector<FixedPoint> acrossTheEdge{{12 * 256, 12 * 256}, {8 * 256 + 128, 12 * 256}, {12 * 256, 12 * 256},
                                                {12 * 256, 8 * 256 + 128}};
    CGridSource held(pixels, keFormatBGR, 8, 8);
    EXPECT_EQ(WarpBlock(held, keFormatBGR, acrossTheEdge, 4, 1, keEdgeTile, 0).bytes,
              WarpBlock(whole, keFormatBGR, acrossTheEdge, 4, 1, keEdgeTile, 0).bytes);
    // Neighbourhoods inside one tile, one after another, lock it once.
    CGridSource inOneTile(pixels, keFormatBGR, 16, 16);
    std::vector<FixedPoint> inside;
    for (int32_t i = 0; i < 40; ++i) inside.push_back({2 * 256 + i * 20, 3 * 256 + i * 15});
    WarpBlock(inOneTile, keFormatBGR, inside, 40, 1, keEdgeMirror, 0);
    EXPECT_EQ(inOneTile.lockCalls, 1);
    EXPECT_TRUE(inOneTile.AllUnlocked());
}

TEST(BicubicWarp, TileWithoutPixelsGivesTheFill) {
    CImageBuffer image = PatternImage(24, 24, keFormatGrey);
    const uint32_t fill = 0xFF111111u;  // grey 17
    for (bool failing : {false, true}) {
        CGridSource source(PixelsOf(image), keFormatGrey, 8, 8);
        (failing ? source.failing : source.holes) = {{1, 1}};
        // (12, 12) reads columns and rows 11..14, all in the tile at 8..15; (8, 12) reads column 7 too.
        const std::vector<FixedPoint> positions{{12 * 256 + 100, 12 * 256 + 30}, {8 * 256, 12 * 256}, {12 * 256, 8 * 256}};
        const Block block = WarpBlock(source, keFormatGrey, positions, 3, 1, keEdgeExtend, fill);
        EXPECT_EQ(block.bytes[0], 17);
        EXPECT_EQ(block.bytes[1], 17);  // on a pixel centre of the tile: only the tile's pixel weighs
        EXPECT_EQ(block.bytes[2], 17);
        EXPECT_TRUE(source.AllUnlocked());
    }
}

TEST(BicubicWarp, OtherFormatsWriteNothing) {
    for (EFormat format : {keFormatIndex1, keFormatIndex8, keFormatIndex8A, keFormatGrey_f32, keFormatBGRA_f32}) {
        CGridSource source({4, 4, BytesPerPixel(format), std::vector<uint8_t>(16 * 16)}, format, 4, 4);
        Block block(format, 2, 2);
        const std::vector<FixedPoint> positions(4);
        const auto resampler = CreateBicubicResampler(format, keEdgeTile, 0);
        ASSERT_TRUE(resampler);
        EXPECT_EQ(resampler->Resample(block.desc, positions, source), 0) << CPixelFormat(format).GetName();
        EXPECT_TRUE(block.Untouched());
    }
}

TEST(BicubicWarp, RefusesMismatchedBlocksAndSources) {
    CImageBuffer grey = MakeImage(4, 4, keFormatGrey);
    CImageBuffer bgr = MakeImage(4, 4, keFormatBGR);
    CImageBuffer empty;
    CImagePixelSource greySource(grey), bgrSource(bgr), emptySource(empty);
    struct Case {
        const char* what;
        IPixelSource* source;
        EFormat blockFormat;
        int32_t width, height, positions;
        bool nullBits;
        int32_t mode;
    } cases[] = {
        {"a block of another format", &greySource, keFormatBGR, 2, 2, 4, false, keEdgeTile},
        {"a source of another format", &bgrSource, keFormatGrey, 2, 2, 4, false, keEdgeTile},
        {"a source without pixels", &emptySource, keFormatGrey, 2, 2, 4, false, keEdgeTile},
        {"fewer positions than pixels", &greySource, keFormatGrey, 2, 2, 3, false, keEdgeTile},
        {"a negative size", &greySource, keFormatGrey, -2, 2, 4, false, keEdgeTile},
        {"no block pixels", &greySource, keFormatGrey, 2, 2, 4, true, keEdgeTile},
        {"no such edge mode", &greySource, keFormatGrey, 2, 2, 4, false, 9},
    };
    for (const Case& c : cases) {
        Block block(c.blockFormat, 2, 2);
        ImageBitsDesc desc = block.desc;
        desc.width = c.width;
        desc.height = c.height;
        if (c.nullBits) desc.bits = nullptr;
        const std::vector<FixedPoint> positions(c.positions);
        CBicubicResampler resampler(keFormatGrey, EEdgeMode(c.mode), 0);
        EXPECT_EQ(resampler.Resample(desc, positions, *c.source), keErrBadArgument) << c.what;
        EXPECT_TRUE(block.Untouched()) << c.what;
    }
    // An empty block is no error and reads no position.
    Block block(keFormatGrey, 2, 2);
    ImageBitsDesc desc = block.desc;
    desc.height = 0;
    EXPECT_EQ(CBicubicResampler(keFormatGrey, keEdgeTile, 0).Resample(desc, {}, greySource), 0);
    EXPECT_TRUE(block.Untouched());
}

TEST(BicubicWarp, CreateKeepsItsSettings) {
    const auto resampler = CreateBicubicResampler(keFormatBGRA_u16, keEdgeMirror, 0x11223344u);
    ASSERT_TRUE(resampler);
    EXPECT_EQ(resampler->GetFormat(), keFormatBGRA_u16);
    EXPECT_EQ(resampler->GetEdgeMode(), keEdgeMirror);
    EXPECT_EQ(resampler->GetFillColour(), 0x11223344u);
}
