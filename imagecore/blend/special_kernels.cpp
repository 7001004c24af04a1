// The special families of the layer blend: behind, linear dodge, linear burn and the dodge and burn
// tone modes, one grey and one colour kernel each, 8-bit only. They weigh the opacity's low byte
// (or the range weight) by the source alpha with Mul255, and never consult keepDestAlpha: behind
// always writes the result alpha, the other four never change it.
#include <algorithm>

#include "imagecore/blend/blend_kernels_p.h"
#include "imagecore/blend/tone_curves.h"

namespace blend {
namespace {

// About x / 255, rounded, for sums of two 8-bit products.
uint32_t Div255(uint32_t x) { return (x + (x >> 8) + 128) >> 8; }

// The new premultiplied value P divided by the destination alpha (0 for alpha 0). Linear burn's
// sum is not capped by the destination alpha, so P can pass it over a faint destination; the
// quotient then saturates at 255 instead of wrapping.
uint32_t Unpremultiplied(const BlendTables& t, uint32_t p, uint32_t da) {
    return static_cast<uint32_t>(std::min<uint64_t>(255, (uint64_t{p} * t.R(255, da)) >> 16));
}

struct PixelInputs {
    uint32_t s, d, sa, da, as;
};

struct Behind {
    static constexpr bool writesAlpha = true;
    // Only where the destination is not opaque; h is the share the source adds to the alpha.
    static uint32_t ResultAlpha(const PixelInputs& p) { return p.da + Mul255(p.as, 255 - p.da); }
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv&, const PixelInputs& p) {
        const uint32_t h = Mul255(p.as, 255 - p.da);
        const uint32_t x = t.R(255, p.da + h);
        const uint32_t r = (x + (x >> 8) + 128) >> 8;  // about 65536 / ar
        return static_cast<uint32_t>(((uint64_t{p.s} * h + uint64_t{p.d} * p.da) * r + 32767) >> 16);
    }
};

// Linear dodge's sum of premultiplied values, capped by the destination alpha; the dodge tone's
// fixed step uses the same with the constant 51 for the source.
uint32_t CappedSum(uint32_t s, const PixelInputs& p) {
    const uint32_t sum = s * p.sa + p.d * p.da;
    return sum > 255 * p.da ? p.da : Div255(sum);
}
// Linear burn's premultiplied sum less the alpha product, floored at 0.
uint32_t FlooredSum(uint32_t s, const PixelInputs& p) {
    const int32_t t = static_cast<int32_t>(s * p.sa + p.d * p.da) - static_cast<int32_t>(p.da * p.sa);
    return t < 0 ? 0 : Div255(static_cast<uint32_t>(t));
}

struct LinearDodge {
    static constexpr bool writesAlpha = false;
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv&, const PixelInputs& p) {
        const uint32_t premultiplied = t.T(t.T(p.d * p.da) * (255 - p.as) + CappedSum(p.s, p) * p.as);
        return Unpremultiplied(t, premultiplied, p.da);
    }
};

struct LinearBurn {
    static constexpr bool writesAlpha = false;
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv&, const PixelInputs& p) {
        const uint32_t premultiplied = t.T(t.T(p.d * p.da) * (255 - p.as) + FlooredSum(p.s, p) * p.as);
        return Unpremultiplied(t, premultiplied, p.da);
    }
};

constexpr uint32_t kDodgeStep = 51;    // lightens by 51 toward 255 over opaque pixels
constexpr uint32_t kBurnTarget = 204;  // darkens by 51 toward 0 over opaque pixels

struct DodgeStep {
    static constexpr bool writesAlpha = false;
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv&, const PixelInputs& p) {
        return t.T(p.d * (255 - p.as) + CappedSum(kDodgeStep, p) * p.as);
    }
};

struct BurnStep {
    static constexpr bool writesAlpha = false;
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv&, const PixelInputs& p) {
        return t.T(p.d * (255 - p.as) + FlooredSum(kBurnTarget, p) * p.as);
    }
};

const std::array<uint8_t, 256>& ToneCurve(bool dodge, int32_t toneRange) {
    switch (toneRange) {
        case keToneMidtones:
            return dodge ? kDodgeMidtones : kBurnMidtones;
        case keToneHighlights:
            return dodge ? kDodgeHighlights : kBurnHighlights;
        default:
            return dodge ? kDodgeShadows : kBurnShadows;
    }
}

// The source alpha enters twice: once mixing in the curve value, once as the effective alpha.
template <bool Dodge>
struct ToneCurveMode {
    static constexpr bool writesAlpha = false;
    static uint32_t Channel(const BlendTables& t, const CRowBlendOrv& op, const PixelInputs& p) {
        const uint32_t v = t.T(ToneCurve(Dodge, op.toneRange)[p.d] * p.sa + p.d * (255 - p.sa));
        return t.T(p.d * (255 - p.as) + v * p.as);
    }
};

template <class Mode>
struct SpecialBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        const BlendTables t = CurrentBlendTables();
        const BlendRange* range = NonZeroRange(op);
        const uint32_t opacity = OpacityLowByte(op);
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        for (int32_t i = 0; i < args.destination.width; ++i) {
            PixelInputs p{0, 0, AlphaOf<S>(s, i), AlphaOf<D>(d, i), 0};
            const uint32_t w = range ? RangeWeight8<D, S>(t, *range, d, s, i, p.sa, p.da, OpacityByte(op)) : opacity;
            p.as = Mul255(p.sa, w);
            for (int c = 0; c < D::colours; ++c) {
                p.s = Get<S>(s, i, c);
                p.d = Get<D>(d, i, c);
                Put<D>(d, i, c, Mode::Channel(t, op, p));
            }
            if constexpr (Mode::writesAlpha && D::alpha) Put<D>(d, i, D::colours, Behind::ResultAlpha(p));
        }
    }
};

}  // namespace

RowKernel FindSpecialKernel(EBlendMode mode, EFormat destination, EFormat source, int32_t toneRange) {
    if (!BlendTablesReady() || !(IsGreyPair(destination, source) || IsColourPair(destination, source))) return nullptr;
    switch (mode) {
        case keBlendBehind:
            return PairKernel<SpecialBody<Behind>>;
        case keBlendLinearDodge:
            return PairKernel<SpecialBody<LinearDodge>>;
        case keBlendLinearBurn:
            return PairKernel<SpecialBody<LinearBurn>>;
        case keBlendDodgeTone:
            return toneRange == keToneFixedStep ? PairKernel<SpecialBody<DodgeStep>>
                                                : PairKernel<SpecialBody<ToneCurveMode<true>>>;
        case keBlendBurnTone:
            return toneRange == keToneFixedStep ? PairKernel<SpecialBody<BurnStep>>
                                                : PairKernel<SpecialBody<ToneCurveMode<false>>>;
        default:
            return nullptr;
    }
}

}  // namespace blend
