#include "drawing/paint/span_kernels.h"

#include <array>

#include "imagecore/colour/palette_match.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/rowops/core_tables.h"

namespace {

struct Colour {
    uint32_t r, g, b, a;
};

Colour Unpack(uint32_t word) {
    return {word & 255, (word >> 8) & 255, (word >> 16) & 255, word >> 24};
}

uint32_t Luma(const Colour& c) { return (77 * c.r + 151 * c.g + 28 * c.b) >> 8; }

uint32_t OpColour(const CRowOp& op) { return static_cast<const CRowBlendSolid&>(op).Colour(); }

// Straight-alpha "over" of one solid colour: the new alpha, and the 16.16 weight of the colour in
// each channel (colour alpha over the new alpha).
struct StraightOver {
    uint32_t alpha;
    int32_t weight;
};

StraightOver OverStraight(uint32_t destinationAlpha, uint32_t colourAlpha) {
    const uint8_t* mulDiv = GetMulDiv255Table();
    const uint32_t* reciprocal = GetReciprocalTable();
    const uint32_t alpha = destinationAlpha + mulDiv[(255 - destinationAlpha) * colourAlpha];
    return {alpha, static_cast<int32_t>(reciprocal[colourAlpha * 256 + alpha])};
}

uint8_t MoveToward(uint32_t c, uint32_t target, int32_t weight) {
    const int32_t step = (weight * (static_cast<int32_t>(target) - static_cast<int32_t>(c)) + 0x8000) >> 16;
    return static_cast<uint8_t>(static_cast<int32_t>(c) + step);
}

// One destination row and the colour laid over it.
struct SolidRow {
    uint32_t word;
    Colour c;
    uint8_t* row;
    int32_t width;
    const uint32_t* palette;
    int32_t paletteCount;
    std::size_t Count() const { return static_cast<std::size_t>(width); }
};

// The frame every kernel shares: nothing for alpha 0 or an empty row, the format's fill for alpha
// 255, else its blend formula.
template <void (*Fill)(const SolidRow&), void (*Blend)(const SolidRow&)>
void SolidKernel(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const SolidRow r{word, Unpack(word), args.destination.row, args.destination.width, args.destination.palette,
                     args.destination.paletteCount};
    if (r.c.a == 0 || r.width <= 0 || !r.row) return;
    if (r.c.a == 255) return Fill(r);
    Blend(r);
}

void FillGrey(const SolidRow& r) { FillBytes(r.row, static_cast<uint8_t>(Luma(r.c)), r.Count()); }
void FillGreyA(const SolidRow& r) { FillWords(r.row, static_cast<uint16_t>(Luma(r.c) | 0xFF00), r.Count()); }
void FillBGR(const SolidRow& r) { FillBGR24(r.row, r.word, r.Count()); }
void FillBGRA(const SolidRow& r) { FillBGRA32(r.row, r.word, r.Count()); }
void FillBGRxA(const SolidRow& r) { FillBGRxA32(r.row, r.word, r.Count()); }

int32_t NearestIndex(const SolidRow& r, uint32_t red, uint32_t green, uint32_t blue) {
    return NearestPaletteIndex(static_cast<int32_t>(red), static_cast<int32_t>(green), static_cast<int32_t>(blue),
                               r.palette, r.paletteCount);
}

void FillIndex8(const SolidRow& r) {
    const int32_t index = NearestIndex(r, r.c.r, r.c.g, r.c.b);
    if (index >= 0) FillBytes(r.row, static_cast<uint8_t>(index), r.Count());
}

void BlendGrey(const SolidRow& r) {
    const uint32_t part = ScaleDiv255(Luma(r.c) * r.c.a);
    for (int32_t i = 0; i < r.width; ++i) r.row[i] = static_cast<uint8_t>(part + ScaleDiv255(r.row[i] * (255 - r.c.a)));
}

// Grey with alpha is straight alpha, as BGRA is: the grey moves toward the colour's luma by the
// colour's share of the new alpha.
void BlendGreyA(const SolidRow& r) {
    const uint32_t luma = Luma(r.c);
    for (int32_t i = 0; i < r.width; ++i) {
        uint8_t* p = r.row + 2 * i;
        const StraightOver over = OverStraight(p[1], r.c.a);
        p[0] = MoveToward(p[0], luma, over.weight);
        p[1] = static_cast<uint8_t>(over.alpha);
    }
}

void BlendBGR(const SolidRow& r) {
    const uint32_t parts[3] = {ScaleDiv255(r.c.b * r.c.a), ScaleDiv255(r.c.g * r.c.a), ScaleDiv255(r.c.r * r.c.a)};
    for (int32_t i = 0; i < r.width; ++i)
        for (int k = 0; k < 3; ++k) {
            uint8_t& d = r.row[3 * i + k];
            d = static_cast<uint8_t>(parts[k] + ScaleDiv255(d * (255 - r.c.a)));
        }
}

// Rows shorter than this many bytes take the plain kernel: the fast one works in 8-byte steps over
// a 24-byte colour pattern.
constexpr int32_t kFastBGRMinimumBytes = 24;

void BlendBGRFast(const SolidRow& r) {
    const int32_t bytes = 3 * r.width;
    if (bytes < kFastBGRMinimumBytes) return BlendBGR(r);
    // The colour term A * C of every byte position, three pixels (24 bytes) long so that an 8-byte
    // step always starts at a pattern position that is a multiple of 8.
    std::array<uint16_t, kFastBGRMinimumBytes> pattern;
    for (int32_t k = 0; k < kFastBGRMinimumBytes; ++k) {
        const uint32_t channel = (k % 3 == 0) ? r.c.b : (k % 3 == 1) ? r.c.g : r.c.r;
        pattern[static_cast<std::size_t>(k)] = static_cast<uint16_t>(r.c.a * channel);
    }
    const uint32_t inverse = 255 - r.c.a;
    uint8_t* row = r.row;
    int32_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        const uint16_t* term = &pattern[static_cast<std::size_t>(at % kFastBGRMinimumBytes)];
        for (int k = 0; k < 8; ++k) row[at + k] = static_cast<uint8_t>((term[k] + inverse * row[at + k] + 128) >> 8);
    }
    for (; at < bytes; ++at)
        row[at] = static_cast<uint8_t>((pattern[static_cast<std::size_t>(at % kFastBGRMinimumBytes)] + inverse * row[at] + 128) >> 8);
}

void BlendBGRA(const SolidRow& r) {
    for (int32_t i = 0; i < r.width; ++i) {
        uint8_t* p = r.row + 4 * i;
        const StraightOver over = OverStraight(p[3], r.c.a);
        p[0] = MoveToward(p[0], r.c.b, over.weight);
        p[1] = MoveToward(p[1], r.c.g, over.weight);
        p[2] = MoveToward(p[2], r.c.r, over.weight);
        p[3] = static_cast<uint8_t>(over.alpha);
    }
}

void BlendBGRxA(const SolidRow& r) {
    const Colour pre = Unpack(PremultiplyPackedColour(r.word));
    const uint32_t terms[3] = {pre.b, pre.g, pre.r};
    for (int32_t i = 0; i < r.width; ++i) {
        uint8_t* p = r.row + 4 * i;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(terms[k] + ScaleDiv255(p[k] * (255 - r.c.a)));
        p[3] = static_cast<uint8_t>(p[3] + r.c.a - ScaleDiv255(p[3] * r.c.a));
    }
}

uint8_t FastPremultipliedChannel(uint32_t term, uint32_t d, uint32_t inverse) {
    const uint32_t t = d * inverse;
    const uint32_t v = term + ((t + (t >> 8) + 128) >> 8);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

void BlendBGRxAFast(const SolidRow& r) {
    const Colour pre = Unpack(PremultiplyPackedColour(r.word));
    const uint32_t terms[4] = {pre.b, pre.g, pre.r, r.c.a};
    const uint32_t inverse = 255 - r.c.a;
    for (int32_t i = 0; i < r.width; ++i) {
        uint8_t* p = r.row + 4 * i;
        for (int k = 0; k < 4; ++k) p[k] = FastPremultipliedChannel(terms[k], p[k], inverse);
    }
}

void BlendIndex8(const SolidRow& r) {
    if (!r.palette || r.paletteCount <= 0) return;
    const auto mix = [&](uint32_t colour, uint32_t own) { return ScaleDiv255(r.c.a * colour + (255 - r.c.a) * own); };
    int32_t lastInput = -1;
    uint8_t lastResult = 0;
    for (int32_t i = 0; i < r.width; ++i) {
        if (r.row[i] != lastInput) {
            lastInput = r.row[i];
            // Entries past the palette's end read as black.
            const uint32_t entry = lastInput < r.paletteCount ? r.palette[lastInput] : 0;
            const int32_t index =
                NearestIndex(r, mix(r.c.r, (entry >> 16) & 255), mix(r.c.g, (entry >> 8) & 255), mix(r.c.b, entry & 255));
            lastResult = static_cast<uint8_t>(index < 0 ? lastInput : index);
        }
        r.row[i] = lastResult;
    }
}

constexpr RowKernelEntry kBlendSolidTable[] = {
    {keFormatGrey, keFormatNone, keVariantPlain, SolidKernel<FillGrey, BlendGrey>},
    {keFormatGreyA, keFormatNone, keVariantPlain, SolidKernel<FillGreyA, BlendGreyA>},
    {keFormatIndex8, keFormatNone, keVariantPlain, SolidKernel<FillIndex8, BlendIndex8>},
    {keFormatBGR, keFormatNone, keVariantPlain, SolidKernel<FillBGR, BlendBGR>},
    {keFormatBGRA, keFormatNone, keVariantPlain, SolidKernel<FillBGRA, BlendBGRA>},
    {keFormatBGRxA, keFormatNone, keVariantPlain, SolidKernel<FillBGRxA, BlendBGRxA>},
    {keFormatBGRxA, keFormatNone, keVariantFast, SolidKernel<FillBGRxA, BlendBGRxAFast>},
    {keFormatBGR, keFormatNone, keVariantFast, SolidKernel<FillBGR, BlendBGRFast>},
};

// Lookup-table kernels.
const CRowChannelLUT& LutOp(const CRowOp& op) { return static_cast<const CRowChannelLUT&>(op); }

void LutGreyInPlace(const CRowOp& op, const RowOpArgs& args) {
    const uint8_t* table = LutOp(op).Table();
    if (!table) return;
    uint8_t* row = args.destination.row;
    for (int32_t i = 0; i < args.destination.width; ++i) row[i] = table[row[i]];
}

void LutGreyFromGrey(const CRowOp& op, const RowOpArgs& args) {
    const uint8_t* table = LutOp(op).Table();
    if (!table) return;
    for (int32_t i = 0; i < args.destination.width; ++i) args.destination.row[i] = table[args.source.row[i]];
}

template <EFormat Format>
void LutChannel(const CRowOp& op, const RowOpArgs& args) {
    const CRowChannelLUT& lut = LutOp(op);
    const uint8_t* table = lut.Table();
    const int channel = ChannelIdFromSelector(lut.Selector());
    if (!table || channel < 0) return;
    const CPixelFormat format(Format);
    const int step = format.GetBitsPerPixel() / 8;
    const int at = format.GetChannelIndex(channel);
    for (int32_t i = 0; i < args.destination.width; ++i)
        args.destination.row[step * i + at] = table[args.source.row[step * i + at]];
}

constexpr RowKernelEntry kChannelLutTable[] = {
    {keFormatGrey, keFormatNone, keVariantPlain, LutGreyInPlace},
    {keFormatGrey, keFormatGrey, keVariantPlain, LutGreyFromGrey},
    {keFormatBGR, keFormatBGR, keVariantPlain, LutChannel<keFormatBGR>},
    {keFormatBGRA, keFormatBGRA, keVariantPlain, LutChannel<keFormatBGRA>},
    {keFormatBGRxA, keFormatBGRxA, keVariantPlain, LutChannel<keFormatBGRxA>},
    {keFormatBGR, keFormatBGR, keVariantFast, LutChannel<keFormatBGR>},
    {keFormatBGRA, keFormatBGRA, keVariantFast, LutChannel<keFormatBGRA>},
};

}  // namespace

std::span<const RowKernelEntry> BlendSolidKernelTable() { return kBlendSolidTable; }

RowKernel CRowBlendSolid::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kBlendSolidTable, destination, source, mode);
}

RowKernel CRowChannelLUT::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kChannelLutTable, destination, source, mode);
}
