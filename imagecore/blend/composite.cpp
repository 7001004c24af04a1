#include "imagecore/blend/composite.h"

#include <algorithm>
#include <array>
#include <span>

#include "imagecore/blend/blend_kernels_p.h"
#include "imagecore/convert/conversion_kernels.h"

namespace blend {
namespace {

// Premultiplied colour and alpha of one sub-mode; S, D premultiplied channels, sa, da alphas.
struct Multiply {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
        return Mul255(S, D) + Mul255(S, 255 - da) + Mul255(D, 255 - sa);
    }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return sa + da - Mul255(sa, da); }
};
struct Screen {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t, uint32_t) { return S + D - Mul255(S, D); }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Multiply::Alpha(sa, da); }
};
// Darken and lighten choose per channel between the two rounded sums.
struct Darken {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
        return std::min(S + Mul255(D, 255 - sa), D + Mul255(S, 255 - da));
    }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Multiply::Alpha(sa, da); }
};
struct Lighten {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
        return std::max(S + Mul255(D, 255 - sa), D + Mul255(S, 255 - da));
    }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Multiply::Alpha(sa, da); }
};
struct Atop {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
        return Mul255(S, da) + Mul255(D, 255 - sa);
    }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Mul255(sa, da) + Mul255(255 - sa, da); }
};
struct In {
    static uint32_t Colour(uint32_t S, uint32_t, uint32_t, uint32_t da) { return Mul255(S, da); }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Mul255(sa, da); }
};
struct Out {
    static uint32_t Colour(uint32_t S, uint32_t, uint32_t, uint32_t da) { return Mul255(S, 255 - da); }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Mul255(sa, 255 - da); }
};
struct Xor {
    static uint32_t Colour(uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
        return Mul255(S, 255 - da) + Mul255(D, 255 - sa);
    }
    static uint32_t Alpha(uint32_t sa, uint32_t da) { return Mul255(sa, 255 - da) + Mul255(da, 255 - sa); }
};

// Sums are saturated at 255, so values that are not validly premultiplied cannot wrap.
uint8_t Saturated(uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(v, 255)); }

// DP, SP: whether the destination and the source hold premultiplied values. A destination without
// alpha counts as opaque and gets no alpha; a straight BGRA destination is unpremultiplied after
// the row.
template <class Mode, EFormat DF, EFormat SF>
void PremultipliedKernel(const CRowOp&, const RowOpArgs& args) {
    constexpr bool destinationAlpha = DF != keFormatBGR;
    constexpr bool destinationPremultiplied = DF == keFormatBGRxA;
    constexpr bool sourcePremultiplied = SF == keFormatBGRxA;
    constexpr int dStep = destinationAlpha ? 4 : 3;
    uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    const int32_t width = args.destination.width;
    for (int32_t i = 0; i < width; ++i) {
        uint8_t* dp = d + static_cast<std::size_t>(i) * dStep;
        const uint8_t* sp = s + 4 * static_cast<std::size_t>(i);
        const uint32_t sa = sp[3];
        const uint32_t da = destinationAlpha ? dp[3] : 255;
        for (int c = 0; c < 3; ++c) {
            const uint32_t S = sourcePremultiplied ? sp[c] : Mul255(sp[c], sa);
            const uint32_t D = destinationPremultiplied || !destinationAlpha ? dp[c] : Mul255(dp[c], da);
            dp[c] = Saturated(Mode::Colour(S, D, sa, da));
        }
        if constexpr (destinationAlpha) dp[3] = Saturated(Mode::Alpha(sa, da));
    }
    if constexpr (DF == keFormatBGRA) UnpremultiplyBGRARow(args);
}

template <class Mode>
constexpr std::array<RowKernelEntry, 4> BlendTable() {
    return {{{keFormatBGR, keFormatBGRA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGR, keFormatBGRA>},
             {keFormatBGR, keFormatBGRxA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGR, keFormatBGRxA>},
             {keFormatBGRA, keFormatBGRA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGRA, keFormatBGRA>},
             {keFormatBGRxA, keFormatBGRxA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGRxA, keFormatBGRxA>}}};
}

// The fast entry of the premultiplied pair computes the same saturated sums.
template <class Mode>
constexpr std::array<RowKernelEntry, 3> PorterDuffTable() {
    return {{{keFormatBGRA, keFormatBGRA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGRA, keFormatBGRA>},
             {keFormatBGRxA, keFormatBGRxA, keVariantPlain, PremultipliedKernel<Mode, keFormatBGRxA, keFormatBGRxA>},
             {keFormatBGRxA, keFormatBGRxA, keVariantFast, PremultipliedKernel<Mode, keFormatBGRxA, keFormatBGRxA>}}};
}

constexpr auto kMultiply = BlendTable<Multiply>();
constexpr auto kScreen = BlendTable<Screen>();
constexpr auto kDarken = BlendTable<Darken>();
constexpr auto kLighten = BlendTable<Lighten>();
constexpr auto kAtop = PorterDuffTable<Atop>();
constexpr auto kIn = PorterDuffTable<In>();
constexpr auto kOut = PorterDuffTable<Out>();
constexpr auto kXor = PorterDuffTable<Xor>();

RowKernelEntry OverEntry(EFormat destination, EFormat source, RowKernel kernel) {
    return {destination, source, keVariantPlain, kernel};
}

std::span<const RowKernelEntry> OverTable() {
    const auto over = [](EFormat d, EFormat s) { return OverEntry(d, s, StraightOverKernel(d, s)); };
    const auto copy = [](EFormat f) { return OverEntry(f, f, FindRowKernel(ConversionTable(), f, f, keKernelPlain)); };
    static const std::array<RowKernelEntry, 15> table = {{
        OverEntry(keFormatGrey, keFormatGreyA, NormalFastKernel(keFormatGrey, keFormatGreyA, true)),
        OverEntry(keFormatBGR, keFormatBGRA, NormalFastKernel(keFormatBGR, keFormatBGRA, true)),
        over(keFormatBGR, keFormatBGRA_u16),
        over(keFormatGreyA, keFormatGreyA),
        over(keFormatGreyA_u16, keFormatGreyA),
        over(keFormatGreyA_u16, keFormatBGRA),
        over(keFormatBGRA, keFormatBGRA),
        over(keFormatBGRA, keFormatBGRA_u16),
        over(keFormatBGRA_u16, keFormatBGRA),
        over(keFormatBGRA_u16, keFormatBGRA_u16),
        copy(keFormatBGR),
        copy(keFormatGrey),
        copy(keFormatIndex8),
        copy(keFormatIndex4),
        copy(keFormatIndex1),
    }};
    return table;
}

std::span<const RowKernelEntry> CompositeTable(ECompositeOp subMode) {
    switch (subMode) {
        case keCompositeNormal:
        case keCompositeOver:
            return OverTable();
        case keCompositeMultiply:
            return kMultiply;
        case keCompositeScreen:
            return kScreen;
        case keCompositeDarken:
            return kDarken;
        case keCompositeLighten:
            return kLighten;
        case keCompositeAtop:
            return kAtop;
        case keCompositeIn:
            return kIn;
        case keCompositeOut:
            return kOut;
        case keCompositeXor:
            return kXor;
        default:
            return {};
    }
}

}  // namespace
}  // namespace blend

RowKernel CRowBlend::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(blend::CompositeTable(subMode_), destination, source, mode);
}
