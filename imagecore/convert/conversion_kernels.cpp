#include "imagecore/convert/conversion_kernels.h"

#include <cstring>

#include "imagecore/colour/palette_match.h"
#include "imagecore/rowops/row_samples_p.h"

namespace {

enum class EKind { Index, Grey, Colour };

// What a kernel needs to know of a format, at compile time.
template <EFormat F>
struct Format;

template <EKind K, class Sample, int Channels, bool Alpha, bool Premultiplied = false, int IndexBits = 8>
struct FormatTraits {
    static constexpr EKind kind = K;
    using T = Sample;
    static constexpr int channels = Channels;
    static constexpr bool alpha = Alpha;
    static constexpr bool premultiplied = Premultiplied;
    static constexpr int indexBits = IndexBits;
    static constexpr bool wide = sizeof(Sample) == 2;
    static constexpr uint32_t max = wide ? 65535 : 255;
};

// clang-format off
template <> struct Format<keFormatIndex1> : FormatTraits<EKind::Index, uint8_t, 1, false, false, 1> {};
template <> struct Format<keFormatIndex4> : FormatTraits<EKind::Index, uint8_t, 1, false, false, 4> {};
template <> struct Format<keFormatIndex8> : FormatTraits<EKind::Index, uint8_t, 1, false> {};
template <> struct Format<keFormatIndex8A> : FormatTraits<EKind::Index, uint8_t, 2, true> {};
template <> struct Format<keFormatGrey> : FormatTraits<EKind::Grey, uint8_t, 1, false> {};
template <> struct Format<keFormatGreyA> : FormatTraits<EKind::Grey, uint8_t, 2, true> {};
template <> struct Format<keFormatBGR> : FormatTraits<EKind::Colour, uint8_t, 3, false> {};
template <> struct Format<keFormatBGRA> : FormatTraits<EKind::Colour, uint8_t, 4, true> {};
template <> struct Format<keFormatBGRxA> : FormatTraits<EKind::Colour, uint8_t, 4, true, true> {};
template <> struct Format<keFormatGrey_u16> : FormatTraits<EKind::Grey, uint16_t, 1, false> {};
template <> struct Format<keFormatGreyA_u16> : FormatTraits<EKind::Grey, uint16_t, 2, true> {};
template <> struct Format<keFormatBGR_u16> : FormatTraits<EKind::Colour, uint16_t, 3, false> {};
template <> struct Format<keFormatBGRA_u16> : FormatTraits<EKind::Colour, uint16_t, 4, true> {};
template <> struct Format<keFormatBGRxA_u16> : FormatTraits<EKind::Colour, uint16_t, 4, true, true> {};
// clang-format on

// A channel value carried from a source depth to a destination depth.
template <bool ToWide, bool FromWide>
constexpr uint32_t Depth(uint32_t v) {
    if constexpr (ToWide == FromWide) return v;
    else if constexpr (ToWide) return v * 257;
    else return v >> 8;
}

// Pixel i of a 1-, 4- or 8-bit index row whose first pixel sits at position x.
template <int Bits>
uint32_t ReadIndex(const uint8_t* row, int32_t x, int32_t i) {
    if constexpr (Bits == 8) {
        return row[i];
    } else if constexpr (Bits == 4) {
        const int32_t p = (x & 1) + i;
        const uint8_t byte = row[p >> 1];
        return (p & 1) ? byte & 0x0F : byte >> 4;
    } else {
        const int32_t p = (x & 7) + i;
        return (row[p >> 3] >> (7 - (p & 7))) & 1;
    }
}

template <int Bits>
void WriteIndex(uint8_t* row, int32_t x, int32_t i, uint32_t index) {
    if constexpr (Bits == 8) {
        row[i] = static_cast<uint8_t>(index);
    } else if constexpr (Bits == 4) {
        const int32_t p = (x & 1) + i;
        uint8_t& byte = row[p >> 1];
        byte = (p & 1) ? static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F))
                       : static_cast<uint8_t>((byte & 0x0F) | ((index & 0x0F) << 4));
    } else {
        const int32_t p = (x & 7) + i;
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (p & 7));
        uint8_t& byte = row[p >> 3];
        byte = (index & 1) ? byte | bit : byte & ~bit;
    }
}

// The index of source pixel i of an index format.
template <EFormat S>
uint32_t SourceIndex(const RowOpSide<const uint8_t*>& source, int32_t i) {
    using SF = Format<S>;
    if constexpr (SF::alpha) return source.row[2 * i];
    else return ReadIndex<SF::indexBits>(source.row, source.x, i);
}

// A palette entry, read as black when the index lies outside the palette.
uint32_t PaletteEntry(const RowOpSide<const uint8_t*>& side, uint32_t index) {
    return side.palette && index < static_cast<uint32_t>(side.paletteCount) ? side.palette[index] : 0;
}

struct Colour {
    uint32_t blue, green, red, alpha;
};

template <class T>
void Premultiply(Colour& c) {
    constexpr uint32_t max = sizeof(T) == 2 ? 65535 : 255;
    if (c.alpha == max) return;
    if (c.alpha == 0) {
        c = {0, 0, 0, 0};
        return;
    }
    for (uint32_t* v : {&c.blue, &c.green, &c.red}) {
        if constexpr (sizeof(T) == 2) {
            const uint32_t t = c.alpha * *v + 32768;
            *v = (t + (t >> 16)) >> 16;
        } else {
            const uint32_t t = c.alpha * *v + 128;
            *v = (t + t / 256) >> 8;
        }
    }
}

template <class T>
void Unpremultiply(Colour& c) {
    constexpr uint32_t max = sizeof(T) == 2 ? 65535 : 255;
    if (c.alpha == max) return;
    if (c.alpha == 0) {
        c = {0, 0, 0, 0};
        return;
    }
    for (uint32_t* v : {&c.blue, &c.green, &c.red}) *v = *v < c.alpha ? *v * max / c.alpha : max;
}

// Source pixel i as a colour at the source's depth; premultiplied sources stay premultiplied.
template <EFormat S>
Colour ReadColour(const RowOpSide<const uint8_t*>& source, int32_t i) {
    using SF = Format<S>;
    using T = typename SF::T;
    const uint8_t* row = source.row;
    if constexpr (SF::kind == EKind::Index) {
        const uint32_t entry = PaletteEntry(source, SourceIndex<S>(source, i));
        const uint32_t alpha = SF::alpha ? row[2 * i + 1] : 255;
        return {entry & 0xFF, (entry >> 8) & 0xFF, (entry >> 16) & 0xFF, alpha};
    } else if constexpr (SF::kind == EKind::Grey) {
        const uint32_t grey = LoadSample<T>(row, std::size_t(i) * SF::channels);
        const uint32_t alpha = SF::alpha ? LoadSample<T>(row, std::size_t(i) * SF::channels + 1) : SF::max;
        return {grey, grey, grey, alpha};
    } else {
        const std::size_t e = std::size_t(i) * SF::channels;
        return {LoadSample<T>(row, e), LoadSample<T>(row, e + 1), LoadSample<T>(row, e + 2), SF::alpha ? LoadSample<T>(row, e + 3) : SF::max};
    }
}

template <EFormat D, EFormat S>
void ConvertSameFormat(const RowOpArgs& args) {
    using F = Format<D>;
    const int32_t width = args.destination.width;
    if (width <= 0) return;
    if constexpr (F::kind == EKind::Index && F::indexBits < 8) {
        constexpr int bits = F::indexBits;
        const int32_t perByte = 8 / bits;
        CopyBits(args.destination.row, std::size_t(args.destination.x % perByte) * bits, args.source.row,
                 std::size_t(args.source.x % perByte) * bits, std::size_t(width) * bits);
    } else {
        std::memmove(args.destination.row, args.source.row, std::size_t(width) * F::channels * sizeof(typename F::T));
    }
}

// Colour rows into palette rows: the nearest entry, searched once per run of equal colours.
template <EFormat D, EFormat S>
void ConvertToPalette(const RowOpArgs& args) {
    using DF = Format<D>;
    using SF = Format<S>;
    const RowOpSide<uint8_t*>& destination = args.destination;
    bool cached = false;
    uint32_t cachedColour = 0;
    uint32_t cachedIndex = 0;
    for (int32_t i = 0; i < destination.width; ++i) {
        Colour c = ReadColour<S>(args.source, i);
        const uint32_t blue = Depth<false, SF::wide>(c.blue);
        const uint32_t green = Depth<false, SF::wide>(c.green);
        const uint32_t red = Depth<false, SF::wide>(c.red);
        const uint32_t key = blue | green << 8 | red << 16;
        if (!cached || key != cachedColour) {
            const int32_t found = NearestPaletteIndex(red, green, blue, destination.palette, destination.paletteCount);
            cachedIndex = found < 0 ? 0 : static_cast<uint32_t>(found);
            cachedColour = key;
            cached = true;
        }
        if constexpr (DF::alpha) {
            destination.row[2 * i] = static_cast<uint8_t>(cachedIndex);
            destination.row[2 * i + 1] = static_cast<uint8_t>(Depth<false, SF::wide>(c.alpha));
        } else {
            WriteIndex<DF::indexBits>(destination.row, destination.x, i, cachedIndex);
        }
    }
}

template <EFormat D, EFormat S>
void ConvertPixels(const RowOpArgs& args) {
    using DF = Format<D>;
    using SF = Format<S>;
    using T = typename DF::T;
    uint8_t* row = args.destination.row;
    const int32_t width = args.destination.width;
    for (int32_t i = 0; i < width; ++i) {
        const std::size_t e = std::size_t(i) * DF::channels;
        if constexpr (DF::kind == EKind::Index) {
            // Index8 and Index8A into each other.
            const uint32_t index = SourceIndex<S>(args.source, i);
            row[e] = static_cast<uint8_t>(index);
            if constexpr (DF::alpha) row[e + 1] = SF::alpha ? args.source.row[2 * i + 1] : 255;
            continue;
        }
        Colour c = ReadColour<S>(args.source, i);
        if constexpr (DF::kind == EKind::Grey) {
            uint32_t grey;
            if constexpr (SF::kind == EKind::Grey) {
                grey = Depth<DF::wide, SF::wide>(c.green);
            } else {
                const uint32_t luma = 77 * c.red + 151 * c.green + 28 * c.blue;
                if constexpr (!SF::wide) grey = Depth<DF::wide, false>(luma >> 8);
                else grey = DF::wide ? luma >> 8 : luma >> 16;
            }
            StoreSample<T>(row, e, grey);
            if constexpr (DF::alpha) StoreSample<T>(row, e + 1, SF::alpha ? Depth<DF::wide, SF::wide>(c.alpha) : DF::max);
        } else {
            constexpr bool fromIndex = SF::kind == EKind::Index;
            constexpr bool sourceWide = SF::wide && !fromIndex;
            if constexpr (DF::premultiplied && !SF::premultiplied) {
                // Premultiplied at the destination's depth.
                c = {Depth<DF::wide, sourceWide>(c.blue), Depth<DF::wide, sourceWide>(c.green),
                     Depth<DF::wide, sourceWide>(c.red), Depth<DF::wide, sourceWide>(c.alpha)};
                Premultiply<T>(c);
            } else if constexpr (SF::premultiplied && !DF::premultiplied) {
                // Unpremultiplied at 16 bits when either side has them.
                constexpr bool wide = DF::wide || SF::wide;
                c = {Depth<wide, SF::wide>(c.blue), Depth<wide, SF::wide>(c.green), Depth<wide, SF::wide>(c.red),
                     Depth<wide, SF::wide>(c.alpha)};
                Unpremultiply<std::conditional_t<wide, uint16_t, uint8_t>>(c);
                c = {Depth<DF::wide, wide>(c.blue), Depth<DF::wide, wide>(c.green), Depth<DF::wide, wide>(c.red),
                     Depth<DF::wide, wide>(c.alpha)};
            } else {
                const bool sourceAlpha = SF::alpha;
                c = {Depth<DF::wide, sourceWide>(c.blue), Depth<DF::wide, sourceWide>(c.green),
                     Depth<DF::wide, sourceWide>(c.red), sourceAlpha ? Depth<DF::wide, sourceWide>(c.alpha) : DF::max};
            }
            StoreSample<T>(row, e, c.blue);
            StoreSample<T>(row, e + 1, c.green);
            StoreSample<T>(row, e + 2, c.red);
            if constexpr (DF::alpha) StoreSample<T>(row, e + 3, c.alpha);
        }
    }
}

template <EFormat D, EFormat S>
void ConvertRow(const CRowOp&, const RowOpArgs& args) {
    if constexpr (D == S) ConvertSameFormat<D, S>(args);
    else if constexpr (Format<D>::kind == EKind::Index && Format<S>::kind == EKind::Colour) ConvertToPalette<D, S>(args);
    else ConvertPixels<D, S>(args);
}

template <EFormat D, EFormat S>
constexpr RowKernelEntry Entry() {
    return {D, S, keVariantPlain, ConvertRow<D, S>};
}

// clang-format off
constexpr RowKernelEntry kConversions[] = {
    Entry<keFormatIndex1, keFormatIndex1>(), Entry<keFormatIndex1, keFormatBGR>(), Entry<keFormatIndex1, keFormatBGRA>(),
    Entry<keFormatIndex1, keFormatBGR_u16>(), Entry<keFormatIndex1, keFormatBGRA_u16>(),

    Entry<keFormatIndex4, keFormatIndex4>(), Entry<keFormatIndex4, keFormatBGR>(), Entry<keFormatIndex4, keFormatBGRA>(),
    Entry<keFormatIndex4, keFormatBGR_u16>(), Entry<keFormatIndex4, keFormatBGRA_u16>(),

    Entry<keFormatIndex8, keFormatIndex8>(), Entry<keFormatIndex8, keFormatIndex8A>(), Entry<keFormatIndex8, keFormatBGR>(),
    Entry<keFormatIndex8, keFormatBGRA>(), Entry<keFormatIndex8, keFormatBGR_u16>(), Entry<keFormatIndex8, keFormatBGRA_u16>(),

    Entry<keFormatIndex8A, keFormatIndex8>(), Entry<keFormatIndex8A, keFormatIndex8A>(),
    Entry<keFormatIndex8A, keFormatBGRA>(), Entry<keFormatIndex8A, keFormatBGRA_u16>(),

    Entry<keFormatGrey, keFormatGrey>(), Entry<keFormatGrey, keFormatGreyA>(), Entry<keFormatGrey, keFormatBGR>(),
    Entry<keFormatGrey, keFormatBGRA>(), Entry<keFormatGrey, keFormatGrey_u16>(), Entry<keFormatGrey, keFormatBGR_u16>(),
    Entry<keFormatGrey, keFormatBGRA_u16>(),

    Entry<keFormatGreyA, keFormatGrey>(), Entry<keFormatGreyA, keFormatGreyA>(), Entry<keFormatGreyA, keFormatBGRA>(),
    Entry<keFormatGreyA, keFormatGreyA_u16>(), Entry<keFormatGreyA, keFormatBGRA_u16>(),

    Entry<keFormatBGR, keFormatIndex1>(), Entry<keFormatBGR, keFormatIndex4>(), Entry<keFormatBGR, keFormatIndex8>(),
    Entry<keFormatBGR, keFormatGrey>(), Entry<keFormatBGR, keFormatBGR>(), Entry<keFormatBGR, keFormatBGRA>(),
    Entry<keFormatBGR, keFormatGrey_u16>(), Entry<keFormatBGR, keFormatBGR_u16>(), Entry<keFormatBGR, keFormatBGRA_u16>(),

    Entry<keFormatBGRA, keFormatIndex1>(), Entry<keFormatBGRA, keFormatIndex4>(), Entry<keFormatBGRA, keFormatIndex8>(),
    Entry<keFormatBGRA, keFormatIndex8A>(), Entry<keFormatBGRA, keFormatGrey>(), Entry<keFormatBGRA, keFormatGreyA>(),
    Entry<keFormatBGRA, keFormatBGR>(), Entry<keFormatBGRA, keFormatBGRA>(), Entry<keFormatBGRA, keFormatBGRxA>(),
    Entry<keFormatBGRA, keFormatGrey_u16>(), Entry<keFormatBGRA, keFormatGreyA_u16>(), Entry<keFormatBGRA, keFormatBGR_u16>(),
    Entry<keFormatBGRA, keFormatBGRA_u16>(), Entry<keFormatBGRA, keFormatBGRxA_u16>(),

    Entry<keFormatBGRxA, keFormatBGRA>(), Entry<keFormatBGRxA, keFormatBGRxA>(), Entry<keFormatBGRxA, keFormatBGRA_u16>(),

    Entry<keFormatGrey_u16, keFormatGrey>(), Entry<keFormatGrey_u16, keFormatBGR>(), Entry<keFormatGrey_u16, keFormatBGRA>(),
    Entry<keFormatGrey_u16, keFormatGrey_u16>(), Entry<keFormatGrey_u16, keFormatGreyA_u16>(),
    Entry<keFormatGrey_u16, keFormatBGR_u16>(), Entry<keFormatGrey_u16, keFormatBGRA_u16>(),

    Entry<keFormatGreyA_u16, keFormatGreyA>(), Entry<keFormatGreyA_u16, keFormatBGRA>(),
    Entry<keFormatGreyA_u16, keFormatGrey_u16>(), Entry<keFormatGreyA_u16, keFormatGreyA_u16>(),
    Entry<keFormatGreyA_u16, keFormatBGRA_u16>(),

    Entry<keFormatBGR_u16, keFormatIndex1>(), Entry<keFormatBGR_u16, keFormatIndex4>(), Entry<keFormatBGR_u16, keFormatIndex8>(),
    Entry<keFormatBGR_u16, keFormatGrey>(), Entry<keFormatBGR_u16, keFormatBGR>(), Entry<keFormatBGR_u16, keFormatBGRA>(),
    Entry<keFormatBGR_u16, keFormatGrey_u16>(), Entry<keFormatBGR_u16, keFormatBGR_u16>(),
    Entry<keFormatBGR_u16, keFormatBGRA_u16>(),

    Entry<keFormatBGRA_u16, keFormatIndex1>(), Entry<keFormatBGRA_u16, keFormatIndex4>(),
    Entry<keFormatBGRA_u16, keFormatIndex8>(), Entry<keFormatBGRA_u16, keFormatIndex8A>(),
    Entry<keFormatBGRA_u16, keFormatGrey>(), Entry<keFormatBGRA_u16, keFormatGreyA>(), Entry<keFormatBGRA_u16, keFormatBGR>(),
    Entry<keFormatBGRA_u16, keFormatBGRA>(), Entry<keFormatBGRA_u16, keFormatBGRxA>(),
    Entry<keFormatBGRA_u16, keFormatGrey_u16>(), Entry<keFormatBGRA_u16, keFormatGreyA_u16>(),
    Entry<keFormatBGRA_u16, keFormatBGR_u16>(), Entry<keFormatBGRA_u16, keFormatBGRA_u16>(),
    Entry<keFormatBGRA_u16, keFormatBGRxA_u16>(),

    Entry<keFormatBGRxA_u16, keFormatBGRA>(), Entry<keFormatBGRxA_u16, keFormatBGRA_u16>(),
    Entry<keFormatBGRxA_u16, keFormatBGRxA_u16>(),
};
// clang-format on
static_assert(std::size(kConversions) == 96);

// One in-place kernel over the 8-bit premultiplied layout.
template <void (*Transform)(Colour&)>
void TransformBGRARow(const RowOpArgs& args) {
    uint8_t* p = args.destination.row;
    for (int32_t i = 0; i < args.destination.width; ++i, p += 4) {
        Colour c{p[0], p[1], p[2], p[3]};
        Transform(c);
        p[0] = static_cast<uint8_t>(c.blue);
        p[1] = static_cast<uint8_t>(c.green);
        p[2] = static_cast<uint8_t>(c.red);
        p[3] = static_cast<uint8_t>(c.alpha);
    }
}

}  // namespace

std::span<const RowKernelEntry> ConversionTable() { return kConversions; }

void PremultiplyBGRARow(const RowOpArgs& args) { TransformBGRARow<Premultiply<uint8_t>>(args); }
void UnpremultiplyBGRARow(const RowOpArgs& args) { TransformBGRARow<Unpremultiply<uint8_t>>(args); }

void UnpremultiplyGreyARow(const RowOpArgs& args) {
    uint8_t* p = args.destination.row;
    for (int32_t i = 0; i < args.destination.width; ++i, p += 2) {
        const uint32_t grey = p[0], alpha = p[1];
        if (alpha == 255) continue;
        p[0] = static_cast<uint8_t>(alpha == 0 ? 0 : grey < alpha ? grey * 255 / alpha : 255);
    }
}

void CopyBits(uint8_t* destination, std::size_t destinationBit, const uint8_t* source, std::size_t sourceBit,
              std::size_t count) {
    destination += destinationBit / 8;
    source += sourceBit / 8;
    unsigned d = static_cast<unsigned>(destinationBit % 8);
    unsigned s = static_cast<unsigned>(sourceBit % 8);
    if (d == 0 && s == 0 && count >= 8) {
        std::memmove(destination, source, count / 8);
        destination += count / 8;
        source += count / 8;
        count %= 8;
    }
    // Groups of 8 bits, assembled from two source bytes and spread over two destination bytes.
    for (; count >= 8; count -= 8, ++source, ++destination) {
        const unsigned next = s ? source[1] : 0;
        const uint8_t group = static_cast<uint8_t>((source[0] << s) | (next >> (8 - s)));
        if (d == 0) {
            destination[0] = group;
        } else {
            destination[0] = static_cast<uint8_t>((destination[0] & (0xFF00 >> d)) | (group >> d));
            destination[1] = static_cast<uint8_t>((destination[1] & (0xFF >> d)) | (group << (8 - d)));
        }
    }
    for (; count; --count) {
        const unsigned bit = (source[0] >> (7 - s)) & 1;
        const uint8_t mask = static_cast<uint8_t>(0x80 >> d);
        destination[0] = bit ? destination[0] | mask : destination[0] & ~mask;
        if (++s == 8) s = 0, ++source;
        if (++d == 8) d = 0, ++destination;
    }
}
