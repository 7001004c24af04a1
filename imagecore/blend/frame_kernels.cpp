// The 8-bit layer-blend kernels of grey and colour pairs: the compositing frame shared by the
// channel and component modes, the normal kernels, the in-place kernels of soft light, colour dodge
// and colour burn, dissolve, and the per-pixel functions of the separable modes. Every product
// divided by 255 here is a MulDiv255Table lookup.
#include <algorithm>
#include <cstdlib>

#include "imagecore/blend/blend_kernels_p.h"
#include "imagecore/colour/colour_spaces.h"

namespace blend {
namespace {

// ---- Channel functions: u = T[B w + d (255 - w)] for the raw blend result B.

template <class Formula>
uint32_t ChannelFunction(uint32_t d, uint32_t s, uint32_t w, uint32_t wInverse) {
    const BlendTables t = CurrentBlendTables();
    return t.T(Formula::Blend(t, d, s) * w + d * wInverse);
}

struct Darken {
    static uint32_t Blend(const BlendTables&, uint32_t d, uint32_t s) { return std::min(d, s); }
};
struct Lighten {
    static uint32_t Blend(const BlendTables&, uint32_t d, uint32_t s) { return std::max(d, s); }
};
struct Multiply {
    static uint32_t Blend(const BlendTables& t, uint32_t d, uint32_t s) { return t.T(d * s); }
};
struct Screen {
    static uint32_t Blend(const BlendTables& t, uint32_t d, uint32_t s) { return 255 - t.T((255 - s) * (255 - d)); }
};
// Multiply below the middle of `by`, screen from 128 on.
uint32_t MultiplyOrScreen(uint32_t by, uint32_t other) {
    return by < 128 ? (by * other) >> 7 : 255 - (((255 - by) * (255 - other)) >> 7);
}
struct Overlay {
    static uint32_t Blend(const BlendTables&, uint32_t d, uint32_t s) { return MultiplyOrScreen(d, s); }
};
struct HardLight {
    static uint32_t Blend(const BlendTables&, uint32_t d, uint32_t s) { return MultiplyOrScreen(s, d); }
};
struct Exclusion {
    static uint32_t Blend(const BlendTables& t, uint32_t d, uint32_t s) { return t.T((255 - s) * d + (255 - d) * s); }
};

// Difference weighs the source before subtracting and is not mixed with d afterwards.
uint32_t DifferenceFunction(uint32_t d, uint32_t s, uint32_t w, uint32_t) {
    const uint32_t weighted = CurrentBlendTables().T(s * w);
    return d > weighted ? d - weighted : weighted - d;
}

// ---- In-place functions: they use the effective alpha inside the formula.

void DodgeFunction(uint8_t* d, const uint8_t* s, uint32_t k, uint32_t as, uint32_t, uint32_t) {
    const uint32_t n = *d * k;
    if (n == 0) {
        *d = 0;
        return;
    }
    const uint32_t t = CurrentBlendTables().T(*s * as);
    *d = static_cast<uint8_t>(t == 255 ? 255 : std::min<uint32_t>(255, n / (255 - t)));
}

void BurnFunction(uint8_t* d, const uint8_t* s, uint32_t k, uint32_t as, uint32_t, uint32_t) {
    const uint32_t n = (255u - *d) * k;
    if (n == 0) {
        *d = 255;
        return;
    }
    const uint32_t t = CurrentBlendTables().T((255u - *s) * as);
    if (t == 255) {
        *d = 0;
        return;
    }
    const uint32_t q = n / (255 - t);
    *d = static_cast<uint8_t>(q > 255 ? 0 : 255 - q);
}

void SoftLightFunction(uint8_t* d, const uint8_t* s, uint32_t, uint32_t as, uint32_t ar, uint32_t da) {
    const BlendTables t = CurrentBlendTables();
    // The destination pulled toward 128 as its alpha falls.
    const uint32_t pos =
        t.T(static_cast<uint32_t>((static_cast<int32_t>(*d) - 128) * static_cast<int32_t>(da) + 32640));
    const uint32_t sv = *s;
    const uint32_t r = sv <= 128 ? t.T((255 - 2 * sv) * t.T(pos * pos) + 2 * sv * pos)
                                 : t.T(2 * ((sv - 128) * t.squareRoot[pos] + (255 - sv) * pos));
    const uint32_t f = t.R(as, ar);
    *d = static_cast<uint8_t>((static_cast<uint64_t>(r) * f + static_cast<uint64_t>(*d) * (65536 - f)) >> 16);
}

// ---- Component functions (blue, green, red in; red, green, blue out).

enum class EPart { Hue, Chroma, Luma };

template <bool Hls, EPart... FromSource>
void ComponentFunction(const uint8_t* dBgr, const uint8_t* sBgr, uint32_t& red, uint32_t& green, uint32_t& blue) {
    int32_t dc[3], sc[3];  // hue, chroma or saturation, luma or lightness
    const auto convert = Hls ? RgbToHls12 : RgbToHueChromaLuma;
    convert(dBgr[2], dBgr[1], dBgr[0], dc[0], dc[1], dc[2]);
    convert(sBgr[2], sBgr[1], sBgr[0], sc[0], sc[1], sc[2]);
    int32_t c[3] = {dc[0], dc[1], dc[2]};
    ((c[static_cast<int>(FromSource)] = sc[static_cast<int>(FromSource)]), ...);
    int32_t r, g, b;
    (Hls ? Hls12ToRgb : HueChromaLumaToRgb)(c[0], c[1], c[2], r, g, b);
    red = static_cast<uint32_t>(std::clamp(r, 0, 255));
    green = static_cast<uint32_t>(std::clamp(g, 0, 255));
    blue = static_cast<uint32_t>(std::clamp(b, 0, 255));
}

// ---- The frame.

// Per row: tables, range and opacity; per pixel: the weight that the frame and the modes share.
struct RowContext {
    explicit RowContext(const CRowBlendOrv& op)
        : t(CurrentBlendTables()), range(PositiveRange(op)), opacity(OpacityByte(op)) {}
    template <class D, class S>
    uint32_t Weight(const uint8_t* d, const uint8_t* s, int32_t i, uint32_t sa, uint32_t da, uint32_t a) const {
        return range ? RangeWeight8<D, S>(t, *range, d, s, i, sa, da, a) : a;
    }
    BlendTables t;
    const BlendRange* range;
    uint32_t opacity;
};

// What the range weight weighs: the opacity, which the source alpha then scales (the channel,
// component and in-place modes), or the opacity already multiplied by the source alpha, whose
// weight is the effective alpha itself (normal, dissolve, luminosity).
enum class EWeighs { Opacity, EffectiveAlpha };

struct Pixel {
    const BlendTables& t;
    int32_t i;
    uint32_t sa, da;
    uint32_t w;   // the pixel's blend weight
    uint32_t as;  // the effective source alpha, never 0
};

// Calls perPixel for every pixel whose effective source alpha is not 0; the others stay as they are.
template <class D, class S, EWeighs Weighs, class PerPixel>
void ForEachBlendedPixel(const CRowBlendOrv& op, const RowOpArgs& args, PerPixel&& perPixel) {
    const RowContext row(op);
    const BlendTables& t = row.t;
    const uint8_t* d = args.destination.row;
    const uint8_t* s = args.source.row;
    for (int32_t i = 0; i < args.destination.width; ++i) {
        const uint32_t sa = AlphaOf<S>(s, i), da = AlphaOf<D>(d, i);
        uint32_t w = row.opacity, as;
        if constexpr (Weighs == EWeighs::Opacity) {
            w = row.Weight<D, S>(d, s, i, sa, da, row.opacity);
            as = t.T(w * sa);
        } else {
            as = row.Weight<D, S>(d, s, i, sa, da, t.T(sa * row.opacity));
        }
        if (as != 0) perPixel(Pixel{t, i, sa, da, w, as});
    }
}

// A destination without alpha is never given one.
template <class D>
bool WritesAlpha(const CRowBlendOrv& op) {
    return D::alpha && !op.keepDestAlpha;
}

// The compositing frame of the channel and component modes; Mix gives the mode's blended value u
// of every channel over a destination that is not transparent. Y moves d toward u by the source's
// own alpha, not by the effective one.
template <class Mix>
struct FrameBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        if (!Mix::Ready(op)) return;
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        ForEachBlendedPixel<D, S, EWeighs::Opacity>(op, args, [&](const Pixel& p) {
            const BlendTables& t = p.t;
            const uint32_t ar = t.T((255 - p.da) * p.as) + p.da;
            const uint32_t f = t.R(p.as, ar);
            const uint32_t g = 65536 - f;
            uint32_t u[3] = {};
            if (p.da != 0) Mix::template Blend<D, S>(op, t, d, s, p.i, p.w, u);
            for (int c = 0; c < D::colours; ++c) {
                const uint32_t sv = Get<S>(s, p.i, c), dv = Get<D>(d, p.i, c);
                const uint32_t x = p.da == 0 ? sv : t.T(sv * (255 - p.da) + u[c] * p.da);
                const uint32_t y = p.da == 0 ? dv : t.T(dv * (255 - p.sa) + u[c] * p.sa);
                Put<D>(d, p.i, c, (x * f + y * g + 32768) >> 16);
            }
            if (WritesAlpha<D>(op)) Put<D>(d, p.i, D::colours, ar);
        });
    }
};

struct ChannelMix {
    static bool Ready(const CRowBlendOrv& op) { return std::holds_alternative<ChannelBlendFunction>(op.pixelFunction); }
    template <class D, class S>
    static void Blend(const CRowBlendOrv& op, const BlendTables&, const uint8_t* d, const uint8_t* s, int32_t i,
                      uint32_t w, uint32_t* u) {
        const ChannelBlendFunction fn = std::get<ChannelBlendFunction>(op.pixelFunction);
        for (int c = 0; c < D::colours; ++c) u[c] = fn(Get<D>(d, i, c), Get<S>(s, i, c), w, 255 - w);
    }
};

struct ComponentMix {
    static bool Ready(const CRowBlendOrv& op) {
        return std::holds_alternative<ComponentBlendFunction>(op.pixelFunction);
    }
    template <class D, class S>
    static void Blend(const CRowBlendOrv& op, const BlendTables& t, const uint8_t* d, const uint8_t* s, int32_t i,
                      uint32_t w, uint32_t* u) {
        const uint8_t* dp = d + static_cast<std::size_t>(i) * D::step;
        const uint8_t* sp = s + static_cast<std::size_t>(i) * S::step;
        uint32_t red, green, blue;
        std::get<ComponentBlendFunction>(op.pixelFunction)(dp, sp, red, green, blue);
        const uint32_t blended[3] = {blue, green, red};
        for (int c = 0; c < 3; ++c) u[c] = t.T(blended[c] * w + dp[c] * (255 - w));
    }
};

// Normal: at opacity 255 without a range T[sa * 255] is sa, so the plain over of an opaque layer
// needs no path of its own.
struct NormalBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        ForEachBlendedPixel<D, S, EWeighs::EffectiveAlpha>(op, args, [&](const Pixel& p) {
            const uint32_t ar = p.t.T((255 - p.da) * p.as) + p.da;
            const uint32_t f = p.t.R(p.as, ar);
            for (int c = 0; c < D::colours; ++c)
                Put<D>(d, p.i, c, (Get<S>(s, p.i, c) * f + Get<D>(d, p.i, c) * (65536 - f) + 32768) >> 16);
            if (WritesAlpha<D>(op)) Put<D>(d, p.i, D::colours, ar);
        });
    }
};

struct InPlaceBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        const auto* fn = std::get_if<InPlaceBlendFunction>(&op.pixelFunction);
        if (!fn) return;
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        ForEachBlendedPixel<D, S, EWeighs::Opacity>(op, args, [&](const Pixel& p) {
            const uint32_t ar = p.t.T((255 - p.da) * p.as) + p.da;
            const uint32_t k = (p.da * 255) / ar;
            uint8_t* dp = d + static_cast<std::size_t>(p.i) * D::step;
            const uint8_t* sp = s + static_cast<std::size_t>(p.i) * S::step;
            for (int c = 0; c < D::colours; ++c) (*fn)(dp + c, sp + c, k, p.as, ar, p.da);
            if (WritesAlpha<D>(op)) dp[D::colours] = static_cast<uint8_t>(ar);
        });
    }
};

int32_t Wrap128(int64_t v) { return static_cast<int32_t>(((v % 128) + 128) % 128); }

// All or nothing per pixel against a threshold that depends only on the pixel's position.
struct DissolveBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        const uint8_t* thresholds =
            GetDitherTable() +
            static_cast<std::size_t>(Wrap128(int64_t{op.dissolveOffsetY} + args.destination.y)) * 128;
        const int64_t x0 = int64_t{op.dissolveOffsetX} + args.destination.x;
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        ForEachBlendedPixel<D, S, EWeighs::EffectiveAlpha>(op, args, [&](const Pixel& p) {
            if (p.as < thresholds[Wrap128(x0 + int64_t{p.i} * op.dissolveStepX)]) return;
            for (int c = 0; c < D::colours; ++c) Put<D>(d, p.i, c, Get<S>(s, p.i, c));
            if (WritesAlpha<D>(op)) Put<D>(d, p.i, D::colours, 255);
        });
    }
};

// Luminosity keeps the hue and chroma of the over-mix and moves its luma toward the source's.
struct LuminosityBody {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        uint8_t* d = args.destination.row;
        const uint8_t* s = args.source.row;
        ForEachBlendedPixel<D, S, EWeighs::EffectiveAlpha>(op, args, [&](const Pixel& p) {
            const BlendTables& t = p.t;
            uint8_t* dp = d + static_cast<std::size_t>(p.i) * D::step;
            const uint8_t* sp = s + static_cast<std::size_t>(p.i) * S::step;
            const uint32_t added = t.T((255 - p.da) * p.as);  // the part of the result alpha the source adds
            if (p.da == 0) {
                for (int c = 0; c < 3; ++c) dp[c] = sp[c];
            } else {
                const uint32_t o = t.R(added, added + p.da);
                int32_t m[3];
                for (int c = 0; c < 3; ++c)
                    m[c] = static_cast<int32_t>((sp[c] * o + dp[c] * (65536 - o) + 32768) >> 16);
                int32_t hue, chroma, ld, ls, ignoredHue, ignoredChroma, ignoredLuma;
                RgbToHueChromaLuma(dp[2], dp[1], dp[0], ignoredHue, ignoredChroma, ld);
                RgbToHueChromaLuma(sp[2], sp[1], sp[0], ignoredHue, ignoredChroma, ls);
                RgbToHueChromaLuma(m[2], m[1], m[0], hue, chroma, ignoredLuma);
                const uint32_t y = t.T((255 - p.as) * p.da);
                const auto luma = static_cast<int32_t>(
                    (p.as * static_cast<uint32_t>(ls) + y * static_cast<uint32_t>(ld)) / (p.as + y));
                int32_t r, g, b;
                HueChromaLumaToRgb(hue, chroma, luma, r, g, b);
                dp[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
                dp[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
                dp[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
            }
            if (WritesAlpha<D>(op)) dp[3] = static_cast<uint8_t>(p.da + added);
        });
    }
};

template <class Body>
struct ColourOnly {
    template <class D, class S>
    static void Run(const CRowBlendOrv& op, const RowOpArgs& args) {
        if constexpr (D::colours == 3) Body::template Run<D, S>(op, args);
    }
};

}  // namespace

RowKernel FrameKernel(EBlendMode mode, bool colour) {
    switch (mode) {
        case keBlendNormal:
            return PairKernel<NormalBody>;
        case keBlendDarken:
        case keBlendLighten:
        case keBlendMultiply:
        case keBlendScreen:
        case keBlendOverlay:
        case keBlendHardLight:
        case keBlendDifference:
        case keBlendExclusion:
            return PairKernel<FrameBody<ChannelMix>>;
        case keBlendDissolve:
            return PairKernel<DissolveBody>;
        case keBlendSoftLight:
        case keBlendColorDodge:
        case keBlendColorBurn:
            return PairKernel<InPlaceBody>;
        default:
            break;
    }
    if (!colour) return NoOpRowKernel;
    return ComponentKernel(mode);
}

RowKernel ComponentKernel(EBlendMode mode) {
    switch (mode) {
        case keBlendHue:
        case keBlendSaturation:
        case keBlendColor:
        case keBlendHslHue:
        case keBlendHslSaturation:
        case keBlendHslColor:
        case keBlendHslLuminosity:
            return PairKernel<ColourOnly<FrameBody<ComponentMix>>>;
        case keBlendLuminosity:
            return PairKernel<ColourOnly<LuminosityBody>>;
        default:
            return NoOpRowKernel;
    }
}

}  // namespace blend

PixelBlendFunction BlendPixelFunction(EBlendMode mode) {
    using namespace blend;
    using E = EPart;
    switch (mode) {
        case keBlendDarken:
            return ChannelBlendFunction{ChannelFunction<Darken>};
        case keBlendLighten:
            return ChannelBlendFunction{ChannelFunction<Lighten>};
        case keBlendMultiply:
            return ChannelBlendFunction{ChannelFunction<Multiply>};
        case keBlendScreen:
            return ChannelBlendFunction{ChannelFunction<Screen>};
        case keBlendOverlay:
            return ChannelBlendFunction{ChannelFunction<Overlay>};
        case keBlendHardLight:
            return ChannelBlendFunction{ChannelFunction<HardLight>};
        case keBlendExclusion:
            return ChannelBlendFunction{ChannelFunction<Exclusion>};
        case keBlendDifference:
            return ChannelBlendFunction{DifferenceFunction};
        case keBlendSoftLight:
            return InPlaceBlendFunction{SoftLightFunction};
        case keBlendColorDodge:
            return InPlaceBlendFunction{DodgeFunction};
        case keBlendColorBurn:
            return InPlaceBlendFunction{BurnFunction};
        case keBlendHue:
            return ComponentBlendFunction{ComponentFunction<false, E::Hue>};
        case keBlendSaturation:
            return ComponentBlendFunction{ComponentFunction<false, E::Chroma>};
        case keBlendColor:
            return ComponentBlendFunction{ComponentFunction<false, E::Hue, E::Chroma>};
        case keBlendHslHue:
            return ComponentBlendFunction{ComponentFunction<true, E::Hue>};
        case keBlendHslSaturation:
            return ComponentBlendFunction{ComponentFunction<true, E::Chroma>};
        case keBlendHslColor:
            return ComponentBlendFunction{ComponentFunction<true, E::Hue, E::Chroma>};
        case keBlendHslLuminosity:
            return ComponentBlendFunction{ComponentFunction<true, E::Luma>};
        default:
            return {};
    }
}
