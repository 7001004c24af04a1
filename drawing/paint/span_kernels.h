// The per-pixel kernels under the paints: CRowBlendSolid, which lays one packed colour over
// destination-only rows of every 8-bit format, and CRowChannelLUT, which maps one channel of a row
// through a 256-entry table. Both are row operations of the image core and bind through its
// kernel tables; a colour with alpha 0 leaves the row alone and alpha 255 fills it.
// The blend weighs with ScaleDiv255, (t + t / 256 + 128) >> 8, about t / 255 rounded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imagecore/rowops/row_op.h"

constexpr uint32_t ScaleDiv255(uint32_t t) { return (t + t / 256 + 128) >> 8; }

// a scaled by an 8-bit opacity o: 255 leaves a, 0 gives 0.
constexpr uint8_t ScaleAlpha(uint32_t a, uint32_t o) { return static_cast<uint8_t>(ScaleDiv255(a * o)); }

class CRowBlendSolid final : public CRowOp {
public:
    // colour: 0xAABBGGRR, red in the low byte.
    explicit CRowBlendSolid(uint32_t colour) : CRowOp(keRoRowBlendSolid), colour_(colour) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowBlendSolid>(colour_); }
    // The source format must be keFormatNone.
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    uint32_t Colour() const { return colour_; }
    void SetColour(uint32_t colour) { colour_ = colour; }

private:
    uint32_t colour_;
};

// The kernel table of CRowBlendSolid: plain kernels for Grey, GreyA, Index8, BGR, BGRA and BGRxA,
// fast ones for BGRxA and BGR.
std::span<const RowKernelEntry> BlendSolidKernelTable();

// destination channel := table[source channel] for the channel the selector names
// (ChannelIdFromSelector); grey rows map their one channel, in place or from a grey source.
class CRowChannelLUT final : public CRowOp {
public:
    // The table is only pointed to; null makes every kernel a no-op.
    CRowChannelLUT(const uint8_t* table, int32_t selector) : CRowOp(keRoChannelLUT), table_(table), selector_(selector) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowChannelLUT>(table_, selector_); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    const uint8_t* Table() const { return table_; }
    int32_t Selector() const { return selector_; }

private:
    const uint8_t* table_;
    int32_t selector_;
};
