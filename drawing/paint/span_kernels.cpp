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

void BlendGrey(const CRowOp& op, const RowOpArgs& args) {
    const Colour c = Unpack(OpColour(op));
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    const uint32_t luma = Luma(c);
    if (c.a == 255) return FillBytes(row, static_cast<uint8_t>(luma), static_cast<std::size_t>(width));
    const uint32_t part = ScaleDiv255(luma * c.a);
    for (int32_t i = 0; i < width; ++i) row[i] = static_cast<uint8_t>(part + ScaleDiv255(row[i] * (255 - c.a)));
}

// Grey with alpha is straight alpha, as BGRA is: the grey moves toward the colour's luma by the
// colour's share of the new alpha.
void BlendGreyA(const CRowOp& op, const RowOpArgs& args) {
    const Colour c = Unpack(OpColour(op));
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    const uint32_t luma = Luma(c);
    if (c.a == 255) return FillWords(row, static_cast<uint16_t>(luma | 0xFF00), static_cast<std::size_t>(width));
    for (int32_t i = 0; i < width; ++i) {
        uint8_t* p = row + 2 * i;
        const StraightOver over = OverStraight(p[1], c.a);
        p[0] = MoveToward(p[0], luma, over.weight);
        p[1] = static_cast<uint8_t>(over.alpha);
    }
}

void BlendBGR(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const Colour c = Unpack(word);
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    if (c.a == 255) return FillBGR24(row, word, static_cast<std::size_t>(width));
    const uint32_t parts[3] = {ScaleDiv255(c.b * c.a), ScaleDiv255(c.g * c.a), ScaleDiv255(c.r * c.a)};
    for (int32_t i = 0; i < width; ++i)
        for (int k = 0; k < 3; ++k) {
            uint8_t& d = row[3 * i + k];
            d = static_cast<uint8_t>(parts[k] + ScaleDiv255(d * (255 - c.a)));
        }
}

// Rows shorter than this many bytes take the plain kernel: the fast one works in 8-byte steps over
// a 24-byte colour pattern.
constexpr int32_t kFastBGRMinimumBytes = 24;

void BlendBGRFast(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const Colour c = Unpack(word);
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    if (c.a == 255) return FillBGR24(row, word, static_cast<std::size_t>(width));
    const int32_t bytes = 3 * width;
    if (bytes < kFastBGRMinimumBytes) return BlendBGR(op, args);
    // The colour term A * C of every byte position, three pixels (24 bytes) long so that an 8-byte
    // step always starts at a pattern position that is a multiple of 8.
    std::array<uint16_t, kFastBGRMinimumBytes> pattern;
    for (int32_t k = 0; k < kFastBGRMinimumBytes; ++k) {
        const uint32_t channel = (k % 3 == 0) ? c.b : (k % 3 == 1) ? c.g : c.r;
        pattern[k] = static_cast<uint16_t>(c.a * channel);
    }
    const uint32_t inverse = 255 - c.a;
    int32_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        const uint16_t* term = &pattern[at % kFastBGRMinimumBytes];
        for (int k = 0; k < 8; ++k) row[at + k] = static_cast<uint8_t>((term[k] + inverse * row[at + k] + 128) >> 8);
    }
    for (; at < bytes; ++at)
        row[at] = static_cast<uint8_t>((pattern[at % kFastBGRMinimumBytes] + inverse * row[at] + 128) >> 8);
}

void BlendBGRA(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const Colour c = Unpack(word);
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    if (c.a == 255) return FillBGRA32(row, word, static_cast<std::size_t>(width));
    for (int32_t i = 0; i < width; ++i) {
        uint8_t* p = row + 4 * i;
        const StraightOver over = OverStraight(p[3], c.a);
        p[0] = MoveToward(p[0], c.b, over.weight);
        p[1] = MoveToward(p[1], c.g, over.weight);
        p[2] = MoveToward(p[2], c.r, over.weight);
        p[3] = static_cast<uint8_t>(over.alpha);
    }
}

void BlendBGRxA(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const Colour c = Unpack(word);
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    if (c.a == 255) return FillBGRxA32(row, word, static_cast<std::size_t>(width));
    const Colour pre = Unpack(PremultiplyPackedColour(word));
    const uint32_t terms[3] = {pre.b, pre.g, pre.r};
    for (int32_t i = 0; i < width; ++i) {
        uint8_t* p = row + 4 * i;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(terms[k] + ScaleDiv255(p[k] * (255 - c.a)));
        p[3] = static_cast<uint8_t>(p[3] + c.a - ScaleDiv255(p[3] * c.a));
    }
}

uint8_t FastPremultipliedChannel(uint32_t term, uint32_t d, uint32_t inverse) {
    const uint32_t t = d * inverse;
    const uint32_t v = term + ((t + (t >> 8) + 128) >> 8);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

void BlendBGRxAFast(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t word = OpColour(op);
    const Colour c = Unpack(word);
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    if (c.a == 0 || width <= 0) return;
    if (c.a == 255) return FillBGRxA32(row, word, static_cast<std::size_t>(width));
    const Colour pre = Unpack(PremultiplyPackedColour(word));
    const uint32_t terms[4] = {pre.b, pre.g, pre.r, c.a};
    const uint32_t inverse = 255 - c.a;
    for (int32_t i = 0; i < width; ++i) {
        uint8_t* p = row + 4 * i;
        for (int k = 0; k < 4; ++k) p[k] = FastPremultipliedChannel(terms[k], p[k], inverse);
    }
}

void BlendIndex8(const CRowOp& op, const RowOpArgs& args) {
    const Colour c = Unpack(OpColour(op));
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    const uint32_t* palette = args.destination.palette;
    const int32_t count = args.destination.paletteCount;
    if (c.a == 0 || width <= 0 || !palette || count <= 0) return;
    if (c.a == 255) {
        const int32_t index = NearestPaletteIndex(static_cast<int32_t>(c.r), static_cast<int32_t>(c.g),
                                                  static_cast<int32_t>(c.b), palette, count);
        if (index >= 0) FillBytes(row, static_cast<uint8_t>(index), static_cast<std::size_t>(width));
        return;
    }
    int32_t lastInput = -1;
    uint8_t lastResult = 0;
    for (int32_t i = 0; i < width; ++i) {
        if (row[i] != lastInput) {
            lastInput = row[i];
            // Entries past the palette's end read as black.
            const uint32_t entry = lastInput < count ? palette[lastInput] : 0;
            const auto mix = [&](uint32_t colour, uint32_t own) { return ScaleDiv255(c.a * colour + (255 - c.a) * own); };
            const int32_t index =
                NearestPaletteIndex(static_cast<int32_t>(mix(c.r, (entry >> 16) & 255)),
                                    static_cast<int32_t>(mix(c.g, (entry >> 8) & 255)),
                                    static_cast<int32_t>(mix(c.b, entry & 255)), palette, count);
            lastResult = static_cast<uint8_t>(index < 0 ? lastInput : index);
        }
        row[i] = lastResult;
    }
}

constexpr RowKernelEntry kBlendSolidTable[] = {
    {keFormatGrey, keFormatNone, keVariantPlain, BlendGrey},
    {keFormatGreyA, keFormatNone, keVariantPlain, BlendGreyA},
    {keFormatIndex8, keFormatNone, keVariantPlain, BlendIndex8},
    {keFormatBGR, keFormatNone, keVariantPlain, BlendBGR},
    {keFormatBGRA, keFormatNone, keVariantPlain, BlendBGRA},
    {keFormatBGRxA, keFormatNone, keVariantPlain, BlendBGRxA},
    {keFormatBGRxA, keFormatNone, keVariantFast, BlendBGRxAFast},
    {keFormatBGR, keFormatNone, keVariantFast, BlendBGRFast},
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
