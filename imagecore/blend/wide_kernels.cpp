// The 16-bit tables of the separable modes: the compositing frame repeated in 16-bit arithmetic
// (Mul65535 and LerpWeighted), four format pairs a mode. The opacity alone forms the blended value;
// a blend range acts only on the effective alpha.
#include <algorithm>
#include <array>

#include "imagecore/blend/blend_kernels_p.h"

namespace blend {
namespace {

uint32_t Darken16(uint32_t d, uint32_t s) { return std::min(d, s); }
uint32_t Lighten16(uint32_t d, uint32_t s) { return std::max(d, s); }
uint32_t Multiply16(uint32_t d, uint32_t s) { return Mul65535(d, s); }
uint32_t Screen16(uint32_t d, uint32_t s) { return 65535 - Mul65535(65535 - s, 65535 - d); }
uint32_t MultiplyOrScreen16(uint32_t by, uint32_t other) {
    const uint64_t product = by < 32768 ? uint64_t{by} * other : uint64_t{65535 - by} * (65535 - other);
    return by < 32768 ? static_cast<uint32_t>(product >> 15) : 65535 - static_cast<uint32_t>(product >> 15);
}
uint32_t Overlay16(uint32_t d, uint32_t s) { return MultiplyOrScreen16(d, s); }
uint32_t HardLight16(uint32_t d, uint32_t s) { return MultiplyOrScreen16(s, d); }
uint32_t Exclusion16(uint32_t d, uint32_t s) {
    const uint64_t e = uint64_t{65535 - s} * d + uint64_t{65535 - d} * s + 32768;
    return static_cast<uint32_t>((e + (e >> 16)) >> 16);
}

using Wide = uint32_t (*)(uint32_t d, uint32_t s);

// u for one channel; c is the opacity weight 257 * opacity + 1.
template <Wide Formula>
struct Mixed {
    static uint32_t U(uint32_t d, uint32_t s, uint32_t c) { return LerpWeighted(d, Formula(d, s), c); }
};
// Difference weighs the source and is not mixed with d afterwards.
struct Difference16 {
    static uint32_t U(uint32_t d, uint32_t s, uint32_t c) {
        const uint32_t weighted = static_cast<uint32_t>((uint64_t{c} * s) >> 16);
        return d > weighted ? d - weighted : weighted - d;
    }
};

// Calls perPixel(i, sa, da, as, ar, c) for every pixel whose effective source alpha as is not 0;
// c is the opacity weight 257 * opacity + 1 and ar the result alpha. A destination without alpha
// counts as opaque.
template <class D, class S, class PerPixel>
void ForEachWidePixel(const CRowBlendOrv& op, const RowOpArgs& args, PerPixel&& perPixel) {
    const BlendRange* range = NonZeroRange(op);
    const uint32_t c = 257 * OpacityByte(op) + 1;
    const uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    for (int32_t i = 0; i < args.destination.width; ++i) {
        const uint32_t sa = AlphaOf<S>(s, i), da = AlphaOf<D>(d, i);
        uint32_t as = static_cast<uint32_t>((uint64_t{c} * sa) >> 16);
        if (range) as = RangeWeightPrecise<D, S>(*range, d, s, i, sa, da, as);
        if (as == 0) continue;
        perPixel(i, sa, da, as, da + as - Mul65535(as, da), c);
    }
}

template <class Mode>
struct ChannelBody16 {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        const bool writeAlpha = D::alpha && !op.keepDestAlpha;
        ForEachWidePixel<D, S>(op, args,
                               [&](int32_t i, uint32_t sa, uint32_t da, uint32_t as, uint32_t ar, uint32_t c) {
                                   const uint32_t f = MixFraction(as, ar);
                                   for (int ch = 0; ch < D::colours; ++ch) {
                                       const uint32_t sv = Get<S>(s, i, ch), dv = Get<D>(d, i, ch);
                                       uint32_t x = sv, y = dv;
                                       if (da != 0) {
                                           const uint32_t u = Mode::U(dv, sv, c);
                                           y = LerpWeighted(dv, u, Weight16(sa));
                                           x = LerpWeighted(sv, u, Weight16(da));
                                       }
                                       Put<D>(d, i, ch, LerpWeighted(y, x, f));
                                   }
                                   if (writeAlpha) Put<D>(d, i, D::colours, ar);
                               });
    }
};

uint32_t Dodge16(uint32_t d, uint32_t s, uint32_t k, uint32_t as, uint32_t, const uint8_t*) {
    const uint64_t n = uint64_t{k} * d;
    if (n == 0) return 0;
    const uint32_t t = Mul65535(as, s);
    if (t == 65535) return 65535;
    return static_cast<uint32_t>(std::min<uint64_t>(65535, n * 257 / (65535 - t)));
}

uint32_t Burn16(uint32_t d, uint32_t s, uint32_t k, uint32_t as, uint32_t, const uint8_t*) {
    const uint64_t n = uint64_t{65535 - d} * k * 257;
    if (n == 0) return 65535;
    const uint32_t t = Mul65535(65535 - s, as);
    if (t == 65535) return 0;
    const uint64_t q = n / (65535 - t);
    return q > 65535 ? 0 : 65535 - static_cast<uint32_t>(q);
}

// Soft light at 8-bit precision on the high bytes; da is the 16-bit destination alpha.
uint32_t SoftLight16(uint32_t d, uint32_t s, uint32_t da, uint32_t as, uint32_t ar, const uint8_t* squareRoot) {
    const int32_t d8 = static_cast<int32_t>(d >> 8), s8 = static_cast<int32_t>(s >> 8);
    const int32_t da8 = static_cast<int32_t>(da >> 8);
    const uint32_t x = static_cast<uint32_t>(da8 * (d8 - 128) + 32768);
    const uint32_t pos = (x + (x >> 8)) >> 8;
    uint32_t y;
    if (s8 <= 128) {
        const uint32_t z = pos * pos + 128;
        const uint32_t q = (z + (z >> 8)) >> 8;
        y = (255 - 2 * static_cast<uint32_t>(s8)) * q + 2 * static_cast<uint32_t>(s8) * pos + 128;
    } else {
        y = 2 * ((static_cast<uint32_t>(s8) - 128) * squareRoot[pos] + (255 - static_cast<uint32_t>(s8)) * pos) + 128;
    }
    const uint32_t r = (y + (y >> 8)) >> 8;
    return 257 * (LerpWeighted(static_cast<uint32_t>(d8), r, MixFraction(as, ar)) & 0xFF);
}

// (d, s, k or da, as, ar, square roots) -> the new 16-bit value.
using InPlace16 = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*);

template <InPlace16 Formula, bool TakesDestinationAlpha>
struct InPlaceBody16 {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        const uint8_t* squareRoot = GetSqrtTable();
        if (TakesDestinationAlpha && !squareRoot) return;
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        const bool writeAlpha = D::alpha && !op.keepDestAlpha;
        ForEachWidePixel<D, S>(op, args, [&](int32_t i, uint32_t, uint32_t da, uint32_t as, uint32_t ar, uint32_t) {
            const uint32_t k = (da * 255) / ar;
            for (int ch = 0; ch < D::colours; ++ch)
                Put<D>(d, i, ch,
                       Formula(Get<D>(d, i, ch), Get<S>(s, i, ch), TakesDestinationAlpha ? da : k, as, ar, squareRoot));
            if (writeAlpha) Put<D>(d, i, D::colours, ar);
        });
    }
};

template <class Body, EFormat DF, EFormat SF>
void WideKernel(const CRowOp& op, const RowOpArgs& args) {
    if (args.destination.width <= 0) return;
    Body::template Run<Layout<DF>, Layout<SF>>(static_cast<const CRowBlendOrv&>(op), args);
}

template <class Body>
constexpr std::array<RowKernelEntry, 4> WideTable() {
    return {
        {{keFormatBGR_u16, keFormatBGRA_u16, keVariantPlain, WideKernel<Body, keFormatBGR_u16, keFormatBGRA_u16>},
         {keFormatBGRA_u16, keFormatBGRA_u16, keVariantPlain, WideKernel<Body, keFormatBGRA_u16, keFormatBGRA_u16>},
         {keFormatGrey_u16, keFormatGreyA_u16, keVariantPlain, WideKernel<Body, keFormatGrey_u16, keFormatGreyA_u16>},
         {keFormatGreyA_u16, keFormatGreyA_u16, keVariantPlain,
          WideKernel<Body, keFormatGreyA_u16, keFormatGreyA_u16>}}};
}

constexpr auto kDarken = WideTable<ChannelBody16<Mixed<Darken16>>>();
constexpr auto kLighten = WideTable<ChannelBody16<Mixed<Lighten16>>>();
constexpr auto kMultiply = WideTable<ChannelBody16<Mixed<Multiply16>>>();
constexpr auto kScreen = WideTable<ChannelBody16<Mixed<Screen16>>>();
constexpr auto kOverlay = WideTable<ChannelBody16<Mixed<Overlay16>>>();
constexpr auto kHardLight = WideTable<ChannelBody16<Mixed<HardLight16>>>();
constexpr auto kExclusion = WideTable<ChannelBody16<Mixed<Exclusion16>>>();
constexpr auto kDifference = WideTable<ChannelBody16<Difference16>>();
constexpr auto kSoftLight = WideTable<InPlaceBody16<SoftLight16, true>>();
constexpr auto kDodge = WideTable<InPlaceBody16<Dodge16, false>>();
constexpr auto kBurn = WideTable<InPlaceBody16<Burn16, false>>();

}  // namespace

std::span<const RowKernelEntry> WideModeTable(EBlendMode mode) {
    switch (mode) {
        case keBlendDarken:
            return kDarken;
        case keBlendLighten:
            return kLighten;
        case keBlendMultiply:
            return kMultiply;
        case keBlendScreen:
            return kScreen;
        case keBlendOverlay:
            return kOverlay;
        case keBlendHardLight:
            return kHardLight;
        case keBlendSoftLight:
            return kSoftLight;
        case keBlendDifference:
            return kDifference;
        case keBlendColorDodge:
            return kDodge;
        case keBlendColorBurn:
            return kBurn;
        case keBlendExclusion:
            return kExclusion;
        default:
            return {};
    }
}

}  // namespace blend
