// The row operations that move single channels, fill, mask and gather: CChannelGet (one channel
// of a pixel row into a grey row), CChannelSet (a grey row into one channel), CRowFill (one
// colour over a row), CRowMask (the alpha, or only, element of a row times a mask row) and
// CRowCopyIndexed (destination pixel i := source pixel positions[i], same format on both sides).
// Also the fill and strided-copy routines they run on, which the drawing engine calls directly.
// Mixing an 8-bit value d by an 8-bit weight w rounds d * w / 255 as (t + (t >> 8)) >> 8 with
// t = w * d + 128; a 16-bit weight W rounds d * W / 65,535 as (t + (t >> 16)) >> 16 with
// t = W * d + 32,768. A 16-bit element under an 8-bit weight w takes the 16-bit mix with w * 257.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagecore/rowops/row_op.h"

// d * w / 255 and d * w / 65,535 rounded, for the products that fit the rounding.
constexpr uint32_t Mix8(uint32_t d, uint32_t w) {
    const uint32_t t = w * d + 128;
    return (t + (t >> 8)) >> 8;
}
constexpr uint32_t Mix16(uint32_t d, uint32_t w) {
    const uint32_t t = w * d + 32768;
    return (t + (t >> 16)) >> 16;
}

// Channel numbers as the channel operations take them (the element follows GetChannelIndex).
enum EChannelNumber : int32_t {
    keChannelNumberBlue = 0,
    keChannelNumberGreen = 1,
    keChannelNumberRed = 2,
    keChannelNumberAlpha = 3,
    keChannelNumberGrey = 4,
};

// The parameters both channel operations carry. raw: for keFormatBGRxA, the stored
// (premultiplied) bytes as they are.
class CChannelOp : public CRowOp {
public:
    int32_t Channel() const { return channel_; }
    bool Raw() const { return raw_; }

protected:
    CChannelOp(ERowOp type, int32_t channel, bool raw) : CRowOp(type), channel_(channel), raw_(raw) {}

private:
    int32_t channel_;
    bool raw_;
};

class CChannelGet final : public CChannelOp {
public:
    explicit CChannelGet(int32_t channel, bool raw = false) : CChannelOp(keRoChannelGet, channel, raw) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CChannelGet>(Channel(), Raw()); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
};

class CChannelSet final : public CChannelOp {
public:
    explicit CChannelSet(int32_t channel, bool raw = false) : CChannelOp(keRoChannelSet, channel, raw) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CChannelSet>(Channel(), Raw()); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
};

inline constexpr int32_t kFindPaletteIndex = -1;

class CRowFill final : public CRowOp {
public:
    // colour: a COLORREF word with alpha in bits 24-31. index: the palette index for indexed
    // destinations, or kFindPaletteIndex to take the entry nearest the colour on every row.
    explicit CRowFill(uint32_t colour, int32_t index = kFindPaletteIndex)
        : CRowOp(keRoRowFill), colour_(colour), index_(index) {}
    // A clone keeps the colour and looks its index up again.
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowFill>(colour_); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    uint32_t Colour() const { return colour_; }
    int32_t Index() const { return index_; }

private:
    uint32_t colour_;
    int32_t index_;
};

// The element masked on each side is alpha when the format has it, else the pixel's first one.
// 8- and 16-bit formats only: a row of 1- or 4-bit pixels, or of floats, is left alone.
class CRowMask final : public CRowOp {
public:
    CRowMask() : CRowOp(keRoRowMask) {}
    std::unique_ptr<CRowOp> Clone() const override;
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    void SetOpacity(uint8_t opacity) { opacity_ = opacity; }
    void SetInvert(bool invert) { invert_ = invert; }
    uint8_t Opacity() const { return opacity_; }
    bool Invert() const { return invert_; }

private:
    uint8_t opacity_ = 255;
    bool invert_ = false;
};

// The positions count pixels from the source row pointer (bits and nibbles for 1- and 4-bit rows);
// there is one per destination pixel, and every one must lie inside the source row.
class CRowCopyIndexed final : public CRowOp {
public:
    explicit CRowCopyIndexed(const int32_t* positions) : CRowOp(keRoRowCopyIndexed), positions_(positions) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowCopyIndexed>(positions_); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    const int32_t* Positions() const { return positions_; }

private:
    const int32_t* positions_;
};

// Fill and copy routines. Colour words are COLORREF order with alpha on top.
void FillBytes(uint8_t* destination, uint8_t value, std::size_t count);
void FillWords(uint8_t* destination, uint16_t value, std::size_t count);
void FillBGR24(uint8_t* destination, uint32_t colour, std::size_t count);
// The same bytes as FillBGR24, written with 8-byte stores on an 8-byte aligned body.
void FillBGR24Aligned(uint8_t* destination, uint32_t colour, std::size_t count);
void FillBGRA32(uint8_t* destination, uint32_t colour, std::size_t count);
void FillBGRxA32(uint8_t* destination, uint32_t colour, std::size_t count);
// count bits from bit position `first` (most significant bit first). When `capacity` bytes do not
// hold them, nothing is written and the bytes needed are returned; else 0.
std::size_t ClearBits(uint8_t* row, std::size_t first, std::size_t capacity, std::size_t count);
std::size_t SetBits(uint8_t* row, std::size_t first, std::size_t capacity, std::size_t count);
// count nibbles of value's low 4 bits; an odd start fills the low nibble of the first byte first.
void FillNibbles(uint32_t value, uint8_t* row, bool oddStart, std::size_t count);
// Steps count elements, not bytes.
void StridedCopy8(uint8_t* destination, std::size_t destinationStep, const uint8_t* source, std::size_t sourceStep,
                  std::size_t count);
void StridedCopy16(uint8_t* destination, std::size_t destinationStep, const uint8_t* source, std::size_t sourceStep,
                   std::size_t count);
