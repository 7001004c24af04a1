#include "imagecore/kernels/channel_kernels.h"

#include <cstring>

#include "imagecore/colour/palette_match.h"
#include "imagecore/convert/conversion_kernels.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/vector/vector_ops.h"

namespace {

uint16_t LoadWord(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void StoreWord(uint8_t* p, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

uint32_t LumaGrey(uint32_t colour) {
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    return (77 * red + 151 * green + 28 * blue) >> 8;
}

uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }

std::size_t Count(const RowOpArgs& args) { return args.destination.width > 0 ? std::size_t(args.destination.width) : 0; }

// ---- channel get: one element of each source pixel into a grey row

template <int Bytes, int Channels>
void GetChannel(const CRowOp& op, const RowOpArgs& args) {
    const auto& get = static_cast<const CChannelGet&>(op);
    const CPixelFormat source(args.source.format);
    const std::size_t n = Count(args);
    if (get.Channel() == keChannelNumberAlpha && !source.HasAlpha()) {
        if constexpr (Bytes == 1) FillBytes(args.destination.row, 255, n);
        else FillWords(args.destination.row, 65535, n);
        return;
    }
    const std::size_t element = std::size_t(source.GetChannelIndex(get.Channel()));
    if constexpr (Bytes == 1) StridedCopy8(args.destination.row, 1, args.source.row + element, Channels, n);
    else StridedCopy16(args.destination.row, 1, args.source.row + 2 * element, Channels, n);
}

void GetChannelCopy(const CRowOp&, const RowOpArgs& args) { std::memmove(args.destination.row, args.source.row, Count(args)); }

void GetChannelPremultiplied(const CRowOp& op, const RowOpArgs& args) {
    const auto& get = static_cast<const CChannelGet&>(op);
    if (get.Raw() || get.Channel() == keChannelNumberAlpha) return GetChannel<1, 4>(op, args);
    const uint8_t* table = GetUnpremultiplyTable();
    if (!table) return;
    const std::size_t element = std::size_t(CPixelFormat(keFormatBGRxA).GetChannelIndex(get.Channel()));
    const uint8_t* p = args.source.row;
    for (std::size_t i = 0; i < Count(args); ++i, p += 4) args.destination.row[i] = table[p[3] * 256 + p[element]];
}

// clang-format off
constexpr RowKernelEntry kChannelGetTable[] = {
    {keFormatGrey, keFormatGrey, keVariantPlain, GetChannelCopy},
    {keFormatGrey, keFormatGreyA, keVariantPlain, GetChannel<1, 2>},
    {keFormatGrey, keFormatIndex8A, keVariantPlain, GetChannel<1, 2>},
    {keFormatGrey, keFormatBGR, keVariantPlain, GetChannel<1, 3>},
    {keFormatGrey, keFormatBGRA, keVariantPlain, GetChannel<1, 4>},
    {keFormatGrey, keFormatBGRxA, keVariantPlain, GetChannelPremultiplied},
    {keFormatGrey_u16, keFormatGrey_u16, keVariantPlain, GetChannel<2, 1>},
    {keFormatGrey_u16, keFormatGreyA_u16, keVariantPlain, GetChannel<2, 2>},
    {keFormatGrey_u16, keFormatBGR_u16, keVariantPlain, GetChannel<2, 3>},
    {keFormatGrey_u16, keFormatBGRA_u16, keVariantPlain, GetChannel<2, 4>},
};
// clang-format on

// ---- channel set: a grey row into one element of each destination pixel

template <int Bytes, int Channels>
void SetChannel(const CRowOp& op, const RowOpArgs& args) {
    const auto& set = static_cast<const CChannelSet&>(op);
    const CPixelFormat destination(args.destination.format);
    if (set.Channel() == keChannelNumberAlpha && !destination.HasAlpha()) return;
    const std::size_t element = std::size_t(destination.GetChannelIndex(set.Channel()));
    if constexpr (Bytes == 1) StridedCopy8(args.destination.row + element, Channels, args.source.row, 1, Count(args));
    else StridedCopy16(args.destination.row + 2 * element, Channels, args.source.row, 1, Count(args));
}

template <int Bytes>
void SetChannelCopy(const CRowOp&, const RowOpArgs& args) {
    std::memmove(args.destination.row, args.source.row, Count(args) * Bytes);
}

void SetChannelPremultiplied(const CRowOp& op, const RowOpArgs& args) {
    const auto& set = static_cast<const CChannelSet&>(op);
    if (set.Raw() || set.Channel() == keChannelNumberAlpha) return SetChannel<1, 4>(op, args);
    UnpremultiplyBGRARow(args);
    SetChannel<1, 4>(op, args);
    PremultiplyBGRARow(args);
}

// clang-format off
constexpr RowKernelEntry kChannelSetTable[] = {
    {keFormatGrey, keFormatGrey, keVariantPlain, SetChannelCopy<1>},
    {keFormatGrey_u16, keFormatGrey_u16, keVariantPlain, SetChannelCopy<2>},
    {keFormatGreyA, keFormatGrey, keVariantPlain, SetChannel<1, 2>},
    {keFormatIndex8A, keFormatGrey, keVariantPlain, SetChannel<1, 2>},
    {keFormatBGR, keFormatGrey, keVariantPlain, SetChannel<1, 3>},
    {keFormatBGRA, keFormatGrey, keVariantPlain, SetChannel<1, 4>},
    {keFormatBGRxA, keFormatGrey, keVariantPlain, SetChannelPremultiplied},
    {keFormatGreyA_u16, keFormatGrey_u16, keVariantPlain, SetChannel<2, 2>},
    {keFormatBGR_u16, keFormatGrey_u16, keVariantPlain, SetChannel<2, 3>},
    {keFormatBGRA_u16, keFormatGrey_u16, keVariantPlain, SetChannel<2, 4>},
};
// clang-format on

// ---- fills

// The palette index of a fill into an indexed row: the fill's own, else the nearest entry.
uint32_t FillIndex(const CRowFill& fill, const RowOpArgs& args) {
    if (fill.Index() >= 0) return static_cast<uint32_t>(fill.Index());
    const uint32_t c = fill.Colour();
    const int32_t found = NearestPaletteIndex(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, args.destination.palette,
                                              args.destination.paletteCount);
    return found < 0 ? 0 : static_cast<uint32_t>(found);
}

const CRowFill& AsFill(const CRowOp& op) { return static_cast<const CRowFill&>(op); }

void FillIndex1(const CRowOp& op, const RowOpArgs& args) {
    const std::size_t first = std::size_t(args.destination.x & 7);
    const std::size_t n = Count(args);
    const std::size_t capacity = (first + n + 7) / 8;
    if (FillIndex(AsFill(op), args) == 0) ClearBits(args.destination.row, first, capacity, n);
    else SetBits(args.destination.row, first, capacity, n);
}

void FillIndex4(const CRowOp& op, const RowOpArgs& args) {
    FillNibbles(FillIndex(AsFill(op), args), args.destination.row, (args.destination.x & 1) != 0, Count(args));
}

void FillIndex8(const CRowOp& op, const RowOpArgs& args) {
    FillBytes(args.destination.row, static_cast<uint8_t>(FillIndex(AsFill(op), args)), Count(args));
}

void FillIndex8A(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t index = FillIndex(AsFill(op), args) & 0xFF;
    FillWords(args.destination.row, static_cast<uint16_t>(index + 256 * AlphaOf(AsFill(op).Colour())), Count(args));
}

void FillGrey(const CRowOp& op, const RowOpArgs& args) {
    FillBytes(args.destination.row, static_cast<uint8_t>(LumaGrey(AsFill(op).Colour())), Count(args));
}

void FillGreyA(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t c = AsFill(op).Colour();
    FillWords(args.destination.row, static_cast<uint16_t>(LumaGrey(c) + 256 * AlphaOf(c)), Count(args));
}

void FillGrey16(const CRowOp& op, const RowOpArgs& args) {
    FillWords(args.destination.row, static_cast<uint16_t>(LumaGrey(AsFill(op).Colour()) * 257), Count(args));
}

// Pixels of several 16-bit words, each word an 8-bit value times 257.
template <int Channels>
void FillWide(uint8_t* row, const uint32_t (&values)[Channels], std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < Channels; ++c) StoreWord(row + (i * Channels + c) * 2, values[c] * 257);
}

void FillGreyA16(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t c = AsFill(op).Colour();
    FillWide<2>(args.destination.row, {LumaGrey(c), AlphaOf(c)}, Count(args));
}

void FillBGR(const CRowOp& op, const RowOpArgs& args) { FillBGR24(args.destination.row, AsFill(op).Colour(), Count(args)); }

void FillBGRFast(const CRowOp& op, const RowOpArgs& args) {
    FillBGR24Aligned(args.destination.row, AsFill(op).Colour(), Count(args));
}

void FillBGR16(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t c = AsFill(op).Colour();
    FillWide<3>(args.destination.row, {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}, Count(args));
}

void FillBGRA(const CRowOp& op, const RowOpArgs& args) { FillBGRA32(args.destination.row, AsFill(op).Colour(), Count(args)); }

void FillBGRA16(const CRowOp& op, const RowOpArgs& args) {
    const uint32_t c = AsFill(op).Colour();
    FillWide<4>(args.destination.row, {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, AlphaOf(c)}, Count(args));
}

void FillBGRxA(const CRowOp& op, const RowOpArgs& args) { FillBGRxA32(args.destination.row, AsFill(op).Colour(), Count(args)); }

// clang-format off
constexpr RowKernelEntry kFillTable[] = {
    {keFormatIndex1, keFormatNone, keVariantPlain, FillIndex1},
    {keFormatIndex4, keFormatNone, keVariantPlain, FillIndex4},
    {keFormatIndex8, keFormatNone, keVariantPlain, FillIndex8},
    {keFormatIndex8A, keFormatNone, keVariantPlain, FillIndex8A},
    {keFormatGrey, keFormatNone, keVariantPlain, FillGrey},
    {keFormatGreyA, keFormatNone, keVariantPlain, FillGreyA},
    {keFormatGrey_u16, keFormatNone, keVariantPlain, FillGrey16},
    {keFormatGreyA_u16, keFormatNone, keVariantPlain, FillGreyA16},
    {keFormatBGR, keFormatNone, keVariantPlain, FillBGR},
    {keFormatBGR, keFormatNone, keVariantFast, FillBGRFast},
    {keFormatBGR_u16, keFormatNone, keVariantPlain, FillBGR16},
    {keFormatBGRA, keFormatNone, keVariantPlain, FillBGRA},
    {keFormatBGRA_u16, keFormatNone, keVariantPlain, FillBGRA16},
    {keFormatBGRxA, keFormatNone, keVariantPlain, FillBGRxA},
};
// clang-format on

// ---- mask

struct MaskSide {
    std::size_t bytes = 0;  // 1 or 2
    std::size_t step = 0;   // in elements
    std::size_t element = 0;
};

bool DescribeMaskSide(EFormat format, MaskSide& side) {
    const CPixelFormat f(format);
    if (!f.Is8BitChannels() && !f.Is16BitChannels()) return false;
    side.bytes = f.Is16BitChannels() ? 2 : 1;
    side.step = std::size_t(f.GetChannelCount());
    side.element = f.HasAlpha() ? std::size_t(f.GetChannelIndex(keChannelNumberAlpha)) : 0;
    return side.step > 0;
}

template <std::size_t DestinationBytes, std::size_t MaskBytes>
void MaskElements(const CRowMask& mask, const RowOpArgs& args, const MaskSide& d, const MaskSide& m) {
    constexpr uint32_t full = MaskBytes == 2 ? 65535 : 255;
    const uint32_t opacity = mask.Opacity();
    uint8_t* dp = args.destination.row + d.element * DestinationBytes;
    const uint8_t* mp = args.source.row + m.element * MaskBytes;
    for (std::size_t i = 0; i < Count(args); ++i, dp += d.step * DestinationBytes, mp += m.step * MaskBytes) {
        uint32_t w = MaskBytes == 2 ? LoadWord(mp) : *mp;
        if (mask.Invert()) w = full - w;
        if (opacity != 255) w = Mix8(w, opacity);
        const uint32_t value = DestinationBytes == 2 ? LoadWord(dp) : *dp;
        // The 8-bit rounding is exact only for 8-bit products: a 16-bit element takes its 8-bit
        // weight widened, so that a full weight keeps the element.
        uint32_t mixed;
        if constexpr (MaskBytes == 2) mixed = Mix16(value, w);
        else if constexpr (DestinationBytes == 2) mixed = Mix16(value, w * 257);
        else mixed = Mix8(value, w);
        if constexpr (DestinationBytes == 2) StoreWord(dp, mixed);
        else *dp = static_cast<uint8_t>(mixed);
    }
}

void MaskRow(const CRowOp& op, const RowOpArgs& args) {
    MaskSide d, m;
    if (!DescribeMaskSide(args.destination.format, d) || !DescribeMaskSide(args.source.format, m)) return;
    const auto& mask = static_cast<const CRowMask&>(op);
    if (d.bytes == 1 && m.bytes == 1) MaskElements<1, 1>(mask, args, d, m);
    else if (d.bytes == 1) MaskElements<1, 2>(mask, args, d, m);
    else if (m.bytes == 1) MaskElements<2, 1>(mask, args, d, m);
    else MaskElements<2, 2>(mask, args, d, m);
}

// ---- gathers

template <std::size_t Bytes>
void GatherPixels(const CRowOp& op, const RowOpArgs& args) {
    const int32_t* positions = static_cast<const CRowCopyIndexed&>(op).Positions();
    if (!positions) return;
    for (std::size_t i = 0; i < Count(args); ++i)
        std::memcpy(args.destination.row + i * Bytes, args.source.row + std::size_t(positions[i]) * Bytes, Bytes);
}

// 1- and 4-bit rows: Bits bits a pixel, the first pixel at the high end of a byte.
template <int Bits>
void GatherPacked(const CRowOp& op, const RowOpArgs& args) {
    const int32_t* positions = static_cast<const CRowCopyIndexed&>(op).Positions();
    if (!positions) return;
    constexpr int32_t perByte = 8 / Bits;
    constexpr uint32_t valueMask = (1u << Bits) - 1;
    const int32_t start = args.destination.x % perByte;
    for (std::size_t i = 0; i < Count(args); ++i) {
        const int32_t p = positions[i];
        const int32_t sourceShift = 8 - Bits * (p % perByte + 1);
        const uint32_t value = (args.source.row[p / perByte] >> sourceShift) & valueMask;
        const std::size_t q = std::size_t(start) + i;
        const int32_t shift = 8 - Bits * int32_t(q % perByte + 1);
        uint8_t& byte = args.destination.row[q / perByte];
        byte = static_cast<uint8_t>((byte & ~(valueMask << shift)) | (value << shift));
    }
}

// clang-format off
constexpr RowKernelEntry kGatherTable[] = {
    {keFormatIndex1, keFormatIndex1, keVariantPlain, GatherPacked<1>},
    {keFormatIndex4, keFormatIndex4, keVariantPlain, GatherPacked<4>},
    {keFormatIndex8, keFormatIndex8, keVariantPlain, GatherPixels<1>},
    {keFormatGrey, keFormatGrey, keVariantPlain, GatherPixels<1>},
    {keFormatIndex8A, keFormatIndex8A, keVariantPlain, GatherPixels<2>},
    {keFormatGreyA, keFormatGreyA, keVariantPlain, GatherPixels<2>},
    {keFormatGrey_u16, keFormatGrey_u16, keVariantPlain, GatherPixels<2>},
    {keFormatBGR, keFormatBGR, keVariantPlain, GatherPixels<3>},
    {keFormatGreyA_u16, keFormatGreyA_u16, keVariantPlain, GatherPixels<4>},
    {keFormatGrey_f32, keFormatGrey_f32, keVariantPlain, GatherPixels<4>},
    {keFormatBGRA, keFormatBGRA, keVariantPlain, GatherPixels<4>},
    {keFormatBGRxA, keFormatBGRxA, keVariantPlain, GatherPixels<4>},
    {keFormatBGR_u16, keFormatBGR_u16, keVariantPlain, GatherPixels<6>},
    {keFormatBGRA_u16, keFormatBGRA_u16, keVariantPlain, GatherPixels<8>},
    {keFormatBGRxA_u16, keFormatBGRxA_u16, keVariantPlain, GatherPixels<8>},
};
// clang-format on

}  // namespace

RowKernel CChannelGet::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kChannelGetTable, destination, source, mode);
}

RowKernel CChannelSet::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kChannelSetTable, destination, source, mode);
}

RowKernel CRowFill::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kFillTable, destination, source, mode);
}

std::unique_ptr<CRowOp> CRowMask::Clone() const {
    auto clone = std::make_unique<CRowMask>();
    clone->opacity_ = opacity_;
    clone->invert_ = invert_;
    return clone;
}

RowKernel CRowMask::FindKernel(EFormat, EFormat, int32_t, int32_t) const { return MaskRow; }

RowKernel CRowCopyIndexed::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(kGatherTable, destination, source, mode);
}

// ---- routines

void FillBytes(uint8_t* destination, uint8_t value, std::size_t count) {
    const uint32_t word = value * 0x01010101u;
    for (; count >= 4; count -= 4, destination += 4) std::memcpy(destination, &word, 4);
    for (; count; --count) *destination++ = value;
}

void FillWords(uint8_t* destination, uint16_t value, std::size_t count) {
    // Rows of 8-bit images need not be 2-byte aligned, so a misaligned row is filled bytewise.
    static const auto fill = GetU16VectorOps().fillWord;
    if (reinterpret_cast<std::uintptr_t>(destination) % alignof(uint16_t) == 0) {
        fill(reinterpret_cast<uint16_t*>(destination), value, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) StoreWord(destination + 2 * i, value);
}

void FillBGR24(uint8_t* destination, uint32_t colour, std::size_t count) {
    const uint8_t blue = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, red = colour & 0xFF;
    const uint8_t pattern[12] = {blue, green, red, blue, green, red, blue, green, red, blue, green, red};
    for (; count >= 4; count -= 4, destination += 12) std::memcpy(destination, pattern, 12);
    for (; count; --count, destination += 3) {
        destination[0] = blue;
        destination[1] = green;
        destination[2] = red;
    }
}

void FillBGR24Aligned(uint8_t* destination, uint32_t colour, std::size_t count) {
    // 27 pattern bytes: a copy that starts at any phase 0..2 still has 24 bytes behind it.
    uint8_t pattern[27];
    FillBGR24(pattern, colour, 9);
    std::size_t head, body, tail;
    SplitAlignedRun(destination, count * 3, 8, 24, head, body, tail);
    std::memcpy(destination, pattern, head);
    const uint8_t* phased = pattern + head % 3;
    uint8_t* p = destination + head;
    for (std::size_t done = 0; done < body; done += 24, p += 24) {
        uint64_t words[3];
        std::memcpy(words, phased, 24);
        std::memcpy(p, words, 24);
    }
    std::memcpy(p, phased, tail);
}

void FillBGRA32(uint8_t* destination, uint32_t colour, std::size_t count) {
    const uint32_t pixel = SwapRedBlue(colour);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(destination + 4 * i, &pixel, 4);
}

void FillBGRxA32(uint8_t* destination, uint32_t colour, std::size_t count) {
    FillBGRA32(destination, PremultiplyPackedColour(colour), count);
}

namespace {

std::size_t FillBitRun(uint8_t* row, std::size_t first, std::size_t capacity, std::size_t count, bool set) {
    const std::size_t needed = (first + count + 7) / 8;
    if (capacity < needed) return needed;
    for (std::size_t i = first; i < first + count; ++i) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (i & 7));
        row[i / 8] = set ? row[i / 8] | bit : row[i / 8] & ~bit;
    }
    return 0;
}

}  // namespace

std::size_t ClearBits(uint8_t* row, std::size_t first, std::size_t capacity, std::size_t count) {
    return FillBitRun(row, first, capacity, count, false);
}

std::size_t SetBits(uint8_t* row, std::size_t first, std::size_t capacity, std::size_t count) {
    return FillBitRun(row, first, capacity, count, true);
}

void FillNibbles(uint32_t value, uint8_t* row, bool oddStart, std::size_t count) {
    const uint8_t nibble = value & 0x0F;
    if (count == 0) return;
    if (oddStart) {
        *row = static_cast<uint8_t>((*row & 0xF0) | nibble);
        ++row;
        --count;
    }
    FillBytes(row, static_cast<uint8_t>(nibble * 17), count / 2);
    if (count & 1) row[count / 2] = static_cast<uint8_t>((row[count / 2] & 0x0F) | (nibble << 4));
}

void StridedCopy8(uint8_t* destination, std::size_t destinationStep, const uint8_t* source, std::size_t sourceStep,
                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) destination[i * destinationStep] = source[i * sourceStep];
}

void StridedCopy16(uint8_t* destination, std::size_t destinationStep, const uint8_t* source, std::size_t sourceStep,
                   std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) std::memcpy(destination + 2 * i * destinationStep, source + 2 * i * sourceStep, 2);
}
