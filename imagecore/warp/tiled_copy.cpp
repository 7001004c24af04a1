#include "imagecore/warp/tiled_copy.h"

#include <algorithm>
#include <cstring>

namespace {

// The target block, addressed by pixel.
struct Block {
    uint8_t* bits;
    std::ptrdiff_t stride;
    int32_t bytesPerPixel;
    uint8_t* At(int32_t x, int32_t y) const { return bits + y * stride + std::ptrdiff_t{x} * bytesPerPixel; }
};

void FillRect(const Block& block, int32_t left, int32_t top, int32_t width, int32_t height, const uint8_t* pixel) {
    for (int32_t j = 0; j < height; ++j) {
        uint8_t* row = block.At(left, top + j);
        for (int32_t i = 0; i < width; ++i) std::memcpy(row + std::ptrdiff_t{i} * block.bytesPerPixel, pixel, block.bytesPerPixel);
    }
}

// Copies `from`, which lies inside the source, to block pixel (left, top) on, tile by tile.
void CopyInside(const Block& block, int32_t left, int32_t top, IPixelSource& source, const IntRect& from,
                const uint8_t* fill) {
    IntRect tiles;
    if (!source.TilesInRect(from, &tiles)) {
        FillRect(block, left, top, from.Width(), from.Height(), fill);
        return;
    }
    for (int32_t tileY = tiles.top; tileY < tiles.bottom; ++tileY) {
        for (int32_t tileX = tiles.left; tileX < tiles.right; ++tileX) {
            const CTileLock lock(source, {tileX, tileY});
            IntRect part;
            if (!IntersectIntRects(part, lock.Rect(), from)) continue;
            const int32_t x = left + part.left - from.left;
            const int32_t y = top + part.top - from.top;
            if (!lock.HasPixels()) {
                FillRect(block, x, y, part.Width(), part.Height(), fill);
                continue;
            }
            const std::size_t bytes = std::size_t(part.Width()) * block.bytesPerPixel;
            for (int32_t j = 0; j < part.Height(); ++j)
                std::memcpy(block.At(x, y + j), lock.PixelAt(part.left, part.top + j, block.bytesPerPixel), bytes);
        }
    }
}

void ReverseColumns(const Block& block, int32_t left, int32_t top, int32_t width, int32_t height) {
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width / 2; ++i)
            std::swap_ranges(block.At(left + i, top + j), block.At(left + i + 1, top + j), block.At(left + width - 1 - i, top + j));
}

void ReverseRows(const Block& block, int32_t left, int32_t top, int32_t width, int32_t height) {
    const std::size_t bytes = std::size_t(width) * block.bytesPerPixel;
    for (int32_t j = 0; j < height / 2; ++j)
        std::swap_ranges(block.At(left, top + j), block.At(left, top + j) + bytes, block.At(left, top + height - 1 - j));
}

void RepeatFirstColumn(const Block& block, int32_t left, int32_t top, int32_t width, int32_t height) {
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 1; i < width; ++i) std::memcpy(block.At(left + i, top + j), block.At(left, top + j), block.bytesPerPixel);
}

void RepeatFirstRow(const Block& block, int32_t left, int32_t top, int32_t width, int32_t height) {
    const std::size_t bytes = std::size_t(width) * block.bytesPerPixel;
    for (int32_t j = 1; j < height; ++j) std::memcpy(block.At(left, top + j), block.At(left, top), bytes);
}

enum class ERunKind {
    kCopy,      // source, source + 1, ...
    kReversed,  // the source run read backwards
    kRepeated,  // the one source pixel, repeated
    kFill,      // the fill pixel
};

// A run of target positions that one rule of the edge mode maps onto the source.
struct AxisRun {
    int32_t offset;  // from the first target position
    int32_t length;
    int32_t source;  // the lowest source position the run reads
    ERunKind kind;
};

int64_t FloorMod(int64_t value, int64_t period) {
    const int64_t rest = value % period;
    return rest < 0 ? rest + period : rest;
}

// Splits positions start .. start + length - 1 of an axis of `size` pixels into runs.
template <class Visit>
void ForEachRun(int32_t start, int32_t length, int32_t size, EEdgeMode mode, Visit&& visit) {
    for (int32_t done = 0; done < length;) {
        const int64_t position = int64_t{start} + done;
        const int64_t rest = length - done;
        int64_t runLength = rest;
        int64_t source = 0;
        ERunKind kind = ERunKind::kCopy;
        if (mode == keEdgeTile) {
            source = FloorMod(position, size);
            runLength = std::min(rest, size - source);
        } else if (mode == keEdgeMirror) {
            const int64_t folded = FloorMod(position, 2 * int64_t{size});
            if (folded < size) {
                source = folded;
                runLength = std::min(rest, size - folded);
            } else {
                runLength = std::min(rest, 2 * int64_t{size} - folded);
                source = 2 * int64_t{size} - folded - runLength;
                kind = ERunKind::kReversed;
            }
        } else if (position >= 0 && position < size) {
            source = position;
            runLength = std::min(rest, size - position);
        } else {
            if (position < 0) runLength = std::min(rest, -position);
            source = position < 0 ? 0 : size - 1;
            kind = mode == keEdgeExtend ? ERunKind::kRepeated : ERunKind::kFill;
        }
        visit(AxisRun{done, static_cast<int32_t>(runLength), static_cast<int32_t>(source), kind});
        done += static_cast<int32_t>(runLength);
    }
}

}  // namespace

int32_t CopyFromTiledSource(const ImageBitsDesc& target, const IntRect& targetRect, IPixelSource& source, int32_t x,
                            int32_t y, EEdgeMode mode, const uint8_t* fill) {
    const EFormat format = source.GetFormat();
    const int32_t bitsPerPixel = CPixelFormat(format).GetBitsPerPixel();
    if (!target.bits || !fill || !IsEdgeMode(mode) || target.format != format || bitsPerPixel < 8 || bitsPerPixel % 8)
        return keErrBadArgument;
    if (targetRect.IsEmpty() || targetRect.left < 0 || targetRect.top < 0 || targetRect.right > target.width ||
        targetRect.bottom > target.height)
        return keErrNone;
    const Block block{target.bits, target.stride, bitsPerPixel / 8};
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    if (width <= 0 || height <= 0) {
        FillRect(block, targetRect.left, targetRect.top, targetRect.Width(), targetRect.Height(), fill);
        return keErrNone;
    }
    // Each pair of a row run and a column run is one rectangle of the target: the source part it
    // reads is copied once, then reversed or repeated in place.
    ForEachRun(y, targetRect.Height(), height, mode, [&](const AxisRun& rows) {
        ForEachRun(x, targetRect.Width(), width, mode, [&](const AxisRun& columns) {
            const int32_t left = targetRect.left + columns.offset;
            const int32_t top = targetRect.top + rows.offset;
            if (rows.kind == ERunKind::kFill || columns.kind == ERunKind::kFill) {
                FillRect(block, left, top, columns.length, rows.length, fill);
                return;
            }
            const int32_t copiedColumns = columns.kind == ERunKind::kRepeated ? 1 : columns.length;
            const int32_t copiedRows = rows.kind == ERunKind::kRepeated ? 1 : rows.length;
            CopyInside(block, left, top, source,
                       {columns.source, rows.source, columns.source + copiedColumns, rows.source + copiedRows}, fill);
            if (columns.kind == ERunKind::kReversed) ReverseColumns(block, left, top, columns.length, copiedRows);
            if (columns.kind == ERunKind::kRepeated) RepeatFirstColumn(block, left, top, columns.length, copiedRows);
            if (rows.kind == ERunKind::kReversed) ReverseRows(block, left, top, columns.length, rows.length);
            if (rows.kind == ERunKind::kRepeated) RepeatFirstRow(block, left, top, columns.length, rows.length);
        });
    });
    return keErrNone;
}
