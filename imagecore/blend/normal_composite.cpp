// The normal mode as Bind chooses it: fast kernels for pairs without destination alpha, the indexed
// kernel for palette destinations and the normal table's precise kernels (Mul255, Mul65535, one
// division per pixel for the mixing fraction, LerpWeighted for every channel).
#include <array>
#include <vector>

#include "imagecore/blend/blend_kernels_p.h"
#include "imagecore/colour/palette_match.h"
#include "imagecore/convert/conversion_kernels.h"

namespace blend {
namespace {

// A channel value carried to the destination's depth: 8-bit values widen by 257, 16-bit ones
// narrow to their high byte.
template <class D, class S>
uint32_t ToDestinationDepth(uint32_t v) {
    if constexpr (D::wide == S::wide)
        return v;
    else if constexpr (D::wide)
        return v * 257;
    else
        return v >> 8;
}

// Source channel c as the destination sees it; a colour source over a grey destination gives its
// luma.
template <class D, class S>
uint32_t SourceChannel(const uint8_t* s, int32_t i, int c) {
    if constexpr (D::colours == 1 && S::colours == 3) {
        const uint32_t grey = (151 * Get<S>(s, i, 1) + 77 * Get<S>(s, i, 2) + 28 * Get<S>(s, i, 0)) >> 8;
        return ToDestinationDepth<D, S>(grey);
    } else {
        return ToDestinationDepth<D, S>(Get<S>(s, i, c));
    }
}

// ---- Fast kernels (no destination alpha, no range): they read only the opacity's low byte.

template <class D, class S, bool FullOpacity>
void FastKernel(const CRowOp& rowOp, const RowOpArgs& args) {
    const uint32_t opacity = FullOpacity ? 255 : OpacityLowByte(static_cast<const CRowBlendOrv&>(rowOp));
    uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    for (int32_t i = 0; i < args.destination.width; ++i) {
        const uint32_t sa = AlphaOf<S>(s, i);
        uint32_t weight;
        if constexpr (FullOpacity) {
            if (sa == 0) continue;
            if (sa == S::max) {
                for (int c = 0; c < D::colours; ++c) Put<D>(d, i, c, Get<S>(s, i, c));
                continue;
            }
            weight = S::wide ? Weight16(sa) : Weight8(sa);
        } else if constexpr (S::wide) {
            const uint32_t x = opacity * sa + 128;
            weight = Weight16((x + (x >> 8)) >> 8);
        } else {
            weight = Weight8(Mul255(sa, opacity));
        }
        for (int c = 0; c < D::colours; ++c) Put<D>(d, i, c, LerpWeighted(Get<D>(d, i, c), Get<S>(s, i, c), weight));
    }
}

// ---- Indexed destination from BGRA.

void IndexedKernel(const CRowOp& rowOp, const RowOpArgs& args) {
    const uint32_t opacity = OpacityLowByte(static_cast<const CRowBlendOrv&>(rowOp));
    const uint32_t* palette = args.destination.palette;
    const int32_t count = args.destination.paletteCount;
    if (opacity == 0 || !palette || count <= 0) return;
    uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    bool cached = false;
    uint32_t cachedColour[3] = {};
    uint8_t cachedIndex = 0;
    for (int32_t i = 0; i < args.destination.width; ++i) {
        const uint8_t* sp = s + 4 * static_cast<std::size_t>(i);
        uint32_t sa = sp[3];
        if (sa == 0) continue;
        if (opacity != 255) sa = Mul255(opacity, sa);
        const uint32_t w = Weight8(sa);
        // An index beyond the palette reads as black.
        const uint32_t entry = d[i] < count ? palette[d[i]] : 0;
        uint32_t colour[3];  // blue, green, red
        for (int c = 0; c < 3; ++c) colour[c] = w == 65536 ? sp[c] : LerpWeighted((entry >> (8 * c)) & 0xFF, sp[c], w);
        if (!cached || colour[0] != cachedColour[0] || colour[1] != cachedColour[1] || colour[2] != cachedColour[2]) {
            const int32_t nearest =
                NearestPaletteIndex(static_cast<int32_t>(colour[2]), static_cast<int32_t>(colour[1]),
                                    static_cast<int32_t>(colour[0]), palette, count);
            cachedIndex = static_cast<uint8_t>(nearest < 0 ? d[i] : nearest);
            std::copy(colour, colour + 3, cachedColour);
            cached = true;
        }
        d[i] = cachedIndex;
    }
}

// ---- The normal table's precise kernels.

enum class ELoop { Range, Scaled, Plain };

struct OverSettings {
    const BlendRange* range = nullptr;
    uint32_t opacity = 255;
    bool writeAlpha = true;
};

// The opacity-scaled source alpha at the destination's depth.
template <class D, class S>
uint32_t ScaledAlpha(uint32_t opacity, uint32_t sa) {
    if constexpr (S::wide) {
        if constexpr (D::wide)
            return ShiftDiv255(opacity * sa);
        else
            return Mul255(opacity, sa >> 8);
    } else if constexpr (D::wide) {
        return ShiftDiv255(sa * 257 * opacity);
    } else {
        return Mul255(opacity, sa);
    }
}

template <class D, class S, ELoop Loop>
void OverRow(const RowOpArgs& args, const OverSettings& settings) {
    uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    for (int32_t i = 0; i < args.destination.width; ++i) {
        const uint32_t sa = AlphaOf<S>(s, i), da = AlphaOf<D>(d, i);
        uint32_t as;
        if constexpr (Loop == ELoop::Plain) {
            as = ToDestinationDepth<D, S>(sa);
        } else {
            as = ScaledAlpha<D, S>(settings.opacity, sa);
            if constexpr (Loop == ELoop::Range) as = RangeWeightPrecise<D, S>(*settings.range, d, s, i, sa, da, as);
        }
        if (as == 0) continue;
        const uint32_t ar = D::alpha ? da + as - (D::wide ? Mul65535(as, da) : Mul255(as, da)) : D::max;
        const uint32_t f = MixFraction(as, ar);
        for (int c = 0; c < D::colours; ++c)
            Put<D>(d, i, c, LerpWeighted(Get<D>(d, i, c), SourceChannel<D, S>(s, i, c), f));
        if constexpr (D::alpha) {
            if (Loop == ELoop::Plain || settings.writeAlpha) Put<D>(d, i, D::colours, ar);
        }
    }
}

template <EFormat DF, EFormat SF>
void NormalTableKernel(const CRowOp& rowOp, const RowOpArgs& args) {
    using D = Layout<DF>;
    using S = Layout<SF>;
    const auto& op = static_cast<const CRowBlendOrv&>(rowOp);
    const OverSettings settings{NonZeroRange(op), OpacityByte(op), !op.keepDestAlpha};
    if (settings.range)
        OverRow<D, S, ELoop::Range>(args, settings);
    else if (op.keepDestAlpha || op.opacity != 255)
        OverRow<D, S, ELoop::Scaled>(args, settings);
    else
        OverRow<D, S, ELoop::Plain>(args, settings);
}

template <EFormat DF, EFormat SF>
void StraightOver(const CRowOp&, const RowOpArgs& args) {
    OverRow<Layout<DF>, Layout<SF>, ELoop::Plain>(args, {});
}

RowKernel PlainCopy(EFormat format) { return FindRowKernel(ConversionTable(), format, format, keKernelPlain); }

std::span<const RowKernelEntry> NormalTable() {
    static const std::array<RowKernelEntry, 10> table = {{
        {keFormatGreyA, keFormatGreyA, keVariantPlain, NormalTableKernel<keFormatGreyA, keFormatGreyA>},
        {keFormatGreyA_u16, keFormatGreyA_u16, keVariantPlain, NormalTableKernel<keFormatGreyA_u16, keFormatGreyA_u16>},
        // Normal BGR over BGR is a plain copy: it has no alpha to blend by, and the opacity is not applied.
        {keFormatBGR, keFormatBGR, keVariantPlain, PlainCopy(keFormatBGR)},
        {keFormatBGR, keFormatBGRA, keVariantPlain, NormalTableKernel<keFormatBGR, keFormatBGRA>},
        {keFormatBGR, keFormatBGRA_u16, keVariantPlain, NormalTableKernel<keFormatBGR, keFormatBGRA_u16>},
        {keFormatBGRA, keFormatBGRA, keVariantPlain, NormalTableKernel<keFormatBGRA, keFormatBGRA>},
        {keFormatBGR_u16, keFormatBGR_u16, keVariantPlain, PlainCopy(keFormatBGR_u16)},
        {keFormatBGR_u16, keFormatBGRA_u16, keVariantPlain, NormalTableKernel<keFormatBGR_u16, keFormatBGRA_u16>},
        {keFormatBGRA_u16, keFormatBGRA, keVariantPlain, NormalTableKernel<keFormatBGRA_u16, keFormatBGRA>},
        {keFormatBGRA_u16, keFormatBGRA_u16, keVariantPlain, NormalTableKernel<keFormatBGRA_u16, keFormatBGRA_u16>},
    }};
    return table;
}

}  // namespace

RowKernel NormalFastKernel(EFormat destination, EFormat source, bool fullOpacity) {
#define VELMORA_FAST_PAIR(DF, SF)          \
    if (destination == DF && source == SF) \
        return fullOpacity ? FastKernel<Layout<DF>, Layout<SF>, true> : FastKernel<Layout<DF>, Layout<SF>, false>;
    VELMORA_FAST_PAIR(keFormatBGR, keFormatBGRA)
    VELMORA_FAST_PAIR(keFormatBGR_u16, keFormatBGRA_u16)
    VELMORA_FAST_PAIR(keFormatGrey, keFormatGreyA)
    VELMORA_FAST_PAIR(keFormatGrey_u16, keFormatGreyA_u16)
#undef VELMORA_FAST_PAIR
    return nullptr;
}

RowKernel StraightOverKernel(EFormat destination, EFormat source) {
#define VELMORA_OVER_PAIR(DF, SF) \
    if (destination == DF && source == SF) return StraightOver<DF, SF>;
    VELMORA_OVER_PAIR(keFormatGreyA, keFormatGreyA)
    VELMORA_OVER_PAIR(keFormatBGRA, keFormatBGRA)
    VELMORA_OVER_PAIR(keFormatBGR, keFormatBGRA_u16)
    VELMORA_OVER_PAIR(keFormatBGRA, keFormatBGRA_u16)
    VELMORA_OVER_PAIR(keFormatGreyA_u16, keFormatGreyA)
    VELMORA_OVER_PAIR(keFormatGreyA_u16, keFormatBGRA)
    VELMORA_OVER_PAIR(keFormatBGRA_u16, keFormatBGRA)
    VELMORA_OVER_PAIR(keFormatBGRA_u16, keFormatBGRA_u16)
#undef VELMORA_OVER_PAIR
    return nullptr;
}

}  // namespace blend

RowKernel SelectNormalBlendKernel(const CRowBlendOrv& op, const RowOpArgs& args) {
    const EFormat destination = args.destination.format;
    const EFormat source = args.source.format;
    if (!blend::NonZeroRange(op)) {
        if (destination == keFormatIndex8 && source == keFormatBGRA) return blend::IndexedKernel;
        if (RowKernel fast = blend::NormalFastKernel(destination, source, op.opacity == 255)) return fast;
    }
    return FindRowKernel(blend::NormalTable(), destination, source, keKernelBest);
}
