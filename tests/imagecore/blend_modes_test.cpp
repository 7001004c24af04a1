#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blend_test_support.h"
#include "imagecore/blend/blend_mode.h"
#include "imagecore/blend/tone_curves.h"
#include "imagecore/colour/colour_spaces.h"

using namespace blendtest;

namespace {

using BlendModesTest = BlendTablesTest;

// ---- References of the 8-bit frame.

uint32_t Raw8(EBlendMode mode, uint32_t d, uint32_t s) {
    switch (mode) {
        case keBlendDarken:
            return std::min(d, s);
        case keBlendLighten:
            return std::max(d, s);
        case keBlendMultiply:
            return T(d * s);
        case keBlendScreen:
            return 255 - T((255 - s) * (255 - d));
        case keBlendOverlay:
            return d < 128 ? (d * s) >> 7 : 255 - (((255 - d) * (255 - s)) >> 7);
        case keBlendHardLight:
            return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
        case keBlendExclusion:
            return T((255 - s) * d + (255 - d) * s);
        default:
            ADD_FAILURE() << "no raw formula for " << mode;
            return 0;
    }
}

uint32_t ChannelU8(EBlendMode mode, uint32_t d, uint32_t s, uint32_t w) {
    if (mode == keBlendDifference) {
        const uint32_t weighted = T(s * w);
        return d > weighted ? d - weighted : weighted - d;
    }
    return T(Raw8(mode, d, s) * w + d * (255 - w));
}

struct Expect {
    uint32_t c[3];
    uint32_t a;
    bool changed;
};

// The 8-bit compositing frame over blended values u.
template <class U>
Expect Frame8(const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da, uint32_t w, U&& u) {
    Expect e{{d[0], d[1], d[2]}, da, false};
    const uint32_t as = T(w * sa);
    if (as == 0) return e;
    const uint32_t ar = T((255 - da) * as) + da;
    const uint32_t f = R(as, ar), g = 65536 - f;
    uint32_t blended[3] = {};
    if (da != 0) u(blended);
    for (int c = 0; c < colours; ++c) {
        const uint32_t x = da == 0 ? s[c] : T(s[c] * (255 - da) + blended[c] * da);
        const uint32_t y = da == 0 ? d[c] : T(d[c] * (255 - sa) + blended[c] * sa);
        e.c[c] = (x * f + y * g + 32768) >> 16;
    }
    e.a = ar;
    e.changed = true;
    return e;
}

// Runs `op` over the grid on the pair and compares every pixel with `expect`.
template <class Expected>
void CheckGrid(const CRowOp& op, EFormat df, EFormat sf, const std::vector<uint32_t>& values,
               const std::vector<uint32_t>& alphas, bool keepAlpha, Expected&& expect) {
    const std::vector<GridPoint> grid = Grid(values, alphas);
    Row d(df, static_cast<int>(grid.size())), s(sf, static_cast<int>(grid.size()));
    FillFromGrid(grid, d, s);
    const Row before = d;
    ASSERT_TRUE(RunOp(op, d, s));
    const bool dAlpha = CPixelFormat(df).HasAlpha(), sAlpha = CPixelFormat(sf).HasAlpha();
    const int colours = dAlpha ? d.step - 1 : d.step;
    const uint32_t max = d.wide ? 65535 : 255;
    int failures = 0;
    for (int i = 0; i < d.Width() && failures < 5; ++i) {
        uint32_t dv[3] = {}, sv[3] = {};
        for (int c = 0; c < colours; ++c) dv[c] = before.Get(i, c), sv[c] = s.Get(i, c);
        const uint32_t sa = sAlpha ? s.Get(i, s.step - 1) : max;
        const uint32_t da = dAlpha ? before.Get(i, colours) : max;
        const Expect e = expect(dv, sv, colours, sa, da);
        for (int c = 0; c < colours; ++c)
            if (d.Get(i, c) != e.c[c]) {
                ADD_FAILURE() << "pixel " << i << " channel " << c << ": d " << dv[c] << " s " << sv[c] << " sa " << sa
                              << " da " << da << " gives " << d.Get(i, c) << ", expected " << e.c[c];
                ++failures;
            }
        if (dAlpha) {
            const uint32_t alpha = e.changed && !keepAlpha ? e.a : da;
            if (d.Get(i, colours) != alpha) {
                ADD_FAILURE() << "pixel " << i << " alpha: sa " << sa << " da " << da << " gives " << d.Get(i, colours)
                              << ", expected " << alpha;
                ++failures;
            }
        }
    }
}

const EFormat kPairs8[][2] = {{keFormatBGRA, keFormatBGRA},  {keFormatBGR, keFormatBGRA},
                              {keFormatBGRA, keFormatBGR},   {keFormatGreyA, keFormatGreyA},
                              {keFormatGrey, keFormatGreyA}, {keFormatGreyA, keFormatGrey}};

}  // namespace

// ---- Separable modes, 8 bits

TEST_F(BlendModesTest, ChannelModesFollowTheFrameOnTheWholeGrid) {
    for (EBlendMode mode : {keBlendDarken, keBlendLighten, keBlendMultiply, keBlendScreen, keBlendOverlay,
                            keBlendHardLight, keBlendDifference, keBlendExclusion}) {
        for (const auto& pair : kPairs8) {
            for (uint32_t opacity : kOpacities) {
                for (bool keep : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " pair " << pair[0] << "<-" << pair[1]
                                                    << " opacity " << opacity << " keep " << keep);
                    CRowBlendOrv op(mode);
                    op.opacity = static_cast<int32_t>(opacity);
                    op.keepDestAlpha = keep;
                    CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, keep,
                              [&](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                                  return Frame8(d, s, colours, sa, da, opacity, [&](uint32_t* u) {
                                      for (int c = 0; c < colours; ++c) u[c] = ChannelU8(mode, d[c], s[c], opacity);
                                  });
                              });
                }
            }
        }
    }
}

TEST_F(BlendModesTest, MultiplyExampleGivesFifty) {
    // s = 0 over d = 200, source alpha 128, opaque destination: Y = T[200 * 127] = 100, and the
    // result mixes X = 0 and Y by f = R[128][255], which gives 50 rather than the 100 of an over-mix
    // by the effective alpha.
    CRowBlendOrv op(keBlendMultiply);
    Row d(keFormatBGRA, 1), s(keFormatBGRA, 1);
    d.bytes = {200, 200, 200, 255};
    s.bytes = {0, 0, 0, 128};
    ASSERT_TRUE(RunOp(op, d, s));
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{50, 50, 50, 255}));
}

TEST_F(BlendModesTest, SeparableEdgeCases) {
    const auto one = [](EBlendMode mode, uint8_t dv, uint8_t sv, int32_t opacity = 255) {
        CRowBlendOrv op(mode);
        op.opacity = opacity;
        Row d(keFormatGrey, 1), s(keFormatGrey, 1);
        d.bytes = {dv};
        s.bytes = {sv};
        EXPECT_TRUE(RunOp(op, d, s));
        return d.bytes[0];
    };
    for (uint8_t v : {0, 1, 77, 128, 254, 255}) {
        EXPECT_EQ(one(keBlendMultiply, v, 255), v);
        EXPECT_EQ(one(keBlendScreen, v, 0), v);
        EXPECT_EQ(one(keBlendColorDodge, v, 255), v > 0 ? 255 : 0);
        EXPECT_EQ(one(keBlendColorBurn, v, 0), v < 255 ? 0 : 255);
    }
    // 128 takes the screen branch: 255 - ((127 * 127) >> 7) = 129.
    EXPECT_EQ(one(keBlendOverlay, 128, 128), 129);
    EXPECT_EQ(one(keBlendOverlay, 127, 128), 127);
    EXPECT_EQ(one(keBlendHardLight, 128, 128), 129);
    EXPECT_EQ(one(keBlendDifference, 0, 255, 128), 128);
}

namespace {

// In-place references: soft light, dodge and burn.
uint32_t InPlace8(EBlendMode mode, uint32_t d, uint32_t s, uint32_t k, uint32_t as, uint32_t ar, uint32_t da) {
    const uint8_t* root = GetSqrtTable();
    if (mode == keBlendColorDodge) {
        const uint32_t n = d * k;
        if (n == 0) return 0;
        const uint32_t t = T(s * as);
        return t == 255 ? 255 : std::min<uint32_t>(255, n / (255 - t));
    }
    if (mode == keBlendColorBurn) {
        const uint32_t n = (255 - d) * k;
        if (n == 0) return 255;
        const uint32_t t = T((255 - s) * as);
        if (t == 255) return 0;
        const uint32_t q = n / (255 - t);
        return q > 255 ? 0 : 255 - q;
    }
    const uint32_t pos = T(static_cast<uint32_t>((static_cast<int>(d) - 128) * static_cast<int>(da) + 32640));
    const uint32_t r =
        s <= 128 ? T((255 - 2 * s) * T(pos * pos) + 2 * s * pos) : T(2 * ((s - 128) * root[pos] + (255 - s) * pos));
    const uint32_t f = R(as, ar);
    return static_cast<uint32_t>((uint64_t{r} * f + uint64_t{d} * (65536 - f)) >> 16);
}

}  // namespace

TEST_F(BlendModesTest, InPlaceModesFollowTheirFormulasOnTheWholeGrid) {
    for (EBlendMode mode : {keBlendSoftLight, keBlendColorDodge, keBlendColorBurn}) {
        for (const auto& pair : kPairs8) {
            for (uint32_t opacity : kOpacities) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
                CRowBlendOrv op(mode);
                op.opacity = static_cast<int32_t>(opacity);
                CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, false,
                          [&](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                              Expect e{{d[0], d[1], d[2]}, da, false};
                              const uint32_t as = T(opacity * sa);
                              if (as == 0) return e;
                              const uint32_t ar = T((255 - da) * as) + da;
                              const uint32_t k = da * 255 / ar;
                              for (int c = 0; c < colours; ++c) e.c[c] = InPlace8(mode, d[c], s[c], k, as, ar, da);
                              e.a = ar;
                              e.changed = true;
                              return e;
                          });
            }
        }
    }
}

TEST_F(BlendModesTest, SoftLightTreatsATransparentDestinationAsMiddleGrey) {
    // pos = T[(d - 128) * 0 + 32640] = 128 for every d.
    CRowBlendOrv op(keBlendSoftLight);
    Row a(keFormatGreyA, 2), s(keFormatGreyA, 2);
    a.bytes = {0, 0, 255, 0};
    s.bytes = {60, 255, 60, 255};
    ASSERT_TRUE(RunOp(op, a, s));
    // Over a transparent destination the frame gives f = 65536: the result is r of pos 128,
    // whatever the destination's own value.
    EXPECT_EQ(a.bytes[0], a.bytes[2]);
    EXPECT_EQ(a.bytes[0], T((255 - 120) * T(128 * 128) + 120 * 128));
    EXPECT_EQ(a.bytes[1], 255);
}

TEST_F(BlendModesTest, DissolveCopiesWhereTheEffectiveAlphaReachesTheThreshold) {
    const uint8_t* dither = GetDitherTable();
    for (uint8_t alpha : {1, 100, 254}) {
        CRowBlendOrv op(keBlendDissolve);
        op.dissolveOffsetX = -300;  // wraps to a non-negative column
        op.dissolveOffsetY = 5;
        op.dissolveStepX = 3;
        const int width = 200;
        Row d(keFormatBGRA, width), s(keFormatBGRA, width);
        for (int i = 0; i < width; ++i) {
            for (int c = 0; c < 3; ++c) d.Set(i, c, 10), s.Set(i, c, 90 + c);
            d.Set(i, 3, 40);
            s.Set(i, 3, alpha);
        }
        ASSERT_TRUE(RunOp(op, d, s, 7, 9));
        const uint8_t* row = dither + ((5 + 9) % 128) * 128;
        for (int i = 0; i < width; ++i) {
            const int64_t x = -300 + 7 + 3 * i;
            const uint8_t threshold = row[((x % 128) + 128) % 128];
            const bool copied = alpha >= threshold;
            EXPECT_EQ(d.Get(i, 0), copied ? 90u : 10u) << i;
            EXPECT_EQ(d.Get(i, 2), copied ? 92u : 10u) << i;
            EXPECT_EQ(d.Get(i, 3), copied ? 255u : 40u) << i;
        }
    }
}

TEST_F(BlendModesTest, DissolveRepeatsItsPatternAndKeepsAlphaOnRequest) {
    CRowBlendOrv op(keBlendDissolve);
    op.opacity = 128;
    op.keepDestAlpha = true;
    Row first(keFormatGreyA, 128), second(keFormatGreyA, 128), s(keFormatGreyA, 128);
    for (int i = 0; i < 128; ++i) s.Set(i, 0, 200), s.Set(i, 1, 255), first.Set(i, 1, 30), second.Set(i, 1, 30);
    ASSERT_TRUE(RunOp(op, first, s, 0, 3));
    ASSERT_TRUE(RunOp(op, second, s, 0, 3));
    EXPECT_EQ(first.bytes, second.bytes);
    int copied = 0;
    for (int i = 0; i < 128; ++i) {
        copied += first.Get(i, 0) == 200;
        EXPECT_EQ(first.Get(i, 1), 30u);
    }
    // About half of the thresholds lie at or below 128.
    EXPECT_GT(copied, 32);
    EXPECT_LT(copied, 96);
}

// ---- Range weights on the 8-bit frame

namespace {

BlendRange MakeRange() {
    BlendRange range;
    range.count = 1;
    for (int t = 0; t < keRangeTableCount; ++t)
        for (int v = 0; v < 256; ++v) range.weights[t][v] = static_cast<uint8_t>((v * (t + 3) + 40 * t) % 256);
    return range;
}

uint32_t RangeWeight8Reference(const BlendRange& r, const uint32_t* d, const uint32_t* s, int colours, uint32_t sa,
                               uint32_t da, uint32_t a) {
    const auto& w = r.weights;
    uint32_t l = 255;
    if (colours == 1) {
        if (sa) l = w[1][s[0]];
        if (da) l = T(w[6][d[0]] * l);
        return T(a * l);
    }
    if (!r.ignoreSourceGrey && sa) l = w[0][(30 * s[2] + 59 * s[1] + 11 * s[0]) / 100];
    if (!r.ignoreDestinationGrey && da) l = T(w[5][(30 * d[2] + 59 * d[1] + 11 * d[0]) / 100] * l);
    if (sa) l = T(T(T(w[1][s[2]] * l) * w[2][s[1]]) * w[3][s[0]]);
    if (da) l = T(T(T(w[6][d[2]] * l) * w[7][d[1]]) * w[8][d[0]]);
    return T(a * l);
}

}  // namespace

TEST_F(BlendModesTest, BlendRangesWeighTheFrameByTone) {
    BlendRange range = MakeRange();
    for (bool ignoreGrey : {false, true}) {
        range.ignoreSourceGrey = range.ignoreDestinationGrey = ignoreGrey;
        for (const auto& pair : kPairs8) {
            SCOPED_TRACE(testing::Message() << "pair " << pair[0] << "<-" << pair[1] << " ignore " << ignoreGrey);
            CRowBlendOrv op(keBlendScreen);
            op.opacity = 200;
            op.blendRange = &range;
            CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, false,
                      [&](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                          const uint32_t w = RangeWeight8Reference(range, d, s, colours, sa, da, 200);
                          return Frame8(d, s, colours, sa, da, w, [&](uint32_t* u) {
                              for (int c = 0; c < colours; ++c) u[c] = ChannelU8(keBlendScreen, d[c], s[c], w);
                          });
                      });
        }
    }
    // A record with a count of 0 or below takes no part.
    range.count = -1;
    CRowBlendOrv plain(keBlendScreen), ranged(keBlendScreen);
    ranged.blendRange = &range;
    const std::vector<GridPoint> grid = Grid(kValues8, kAlphas8);
    Row a(keFormatBGRA, static_cast<int>(grid.size())), b = a, s(keFormatBGRA, static_cast<int>(grid.size()));
    FillFromGrid(grid, a, s);
    b = a;
    ASSERT_TRUE(RunOp(plain, a, s));
    ASSERT_TRUE(RunOp(ranged, b, s));
    EXPECT_EQ(a.bytes, b.bytes);
}

// ---- Component modes and luminosity

namespace {

void Components(bool hls, const uint32_t* bgr, int32_t* out) {
    (hls ? RgbToHls12 : RgbToHueChromaLuma)(static_cast<int32_t>(bgr[2]), static_cast<int32_t>(bgr[1]),
                                            static_cast<int32_t>(bgr[0]), out[0], out[1], out[2]);
}

// Which components come from the source: hue, chroma or saturation, luma or lightness.
struct ComponentCase {
    EBlendMode mode;
    bool hls;
    bool fromSource[3];
};

}  // namespace

TEST_F(BlendModesTest, ComponentModesTakeTheirComponentsOnTheWholeGrid) {
    const ComponentCase cases[] = {
        {keBlendHue, false, {true, false, false}},          {keBlendSaturation, false, {false, true, false}},
        {keBlendColor, false, {true, true, false}},         {keBlendHslHue, true, {true, false, false}},
        {keBlendHslSaturation, true, {false, true, false}}, {keBlendHslColor, true, {true, true, false}},
        {keBlendHslLuminosity, true, {false, false, true}},
    };
    for (const ComponentCase& k : cases) {
        for (const auto& pair : {std::array{keFormatBGRA, keFormatBGRA}, std::array{keFormatBGR, keFormatBGRA},
                                 std::array{keFormatBGRA, keFormatBGR}}) {
            for (uint32_t opacity : {0u, 100u, 255u}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << k.mode << " pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
                CRowBlendOrv op(k.mode);
                op.opacity = static_cast<int32_t>(opacity);
                CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, false,
                          [&](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                              return Frame8(d, s, colours, sa, da, opacity, [&](uint32_t* u) {
                                  int32_t dc[3], sc[3];
                                  Components(k.hls, d, dc);
                                  Components(k.hls, s, sc);
                                  for (int i = 0; i < 3; ++i)
                                      if (k.fromSource[i]) dc[i] = sc[i];
                                  int32_t r, g, b;
                                  (k.hls ? Hls12ToRgb : HueChromaLumaToRgb)(dc[0], dc[1], dc[2], r, g, b);
                                  const uint32_t blended[3] = {uint32_t(b), uint32_t(g), uint32_t(r)};
                                  for (int c = 0; c < 3; ++c) u[c] = T(blended[c] * opacity + d[c] * (255 - opacity));
                              });
                          });
            }
        }
    }
}

TEST_F(BlendModesTest, ComponentModesOnGreyPairsBindThroughColour) {
    // Grey pairs have no component kernel, so the pair binds through BGRA; a grey hue source gives
    // a grey of the destination's luma.
    CRowBlendOrv op(keBlendHue);
    Row d(keFormatGreyA, 1), s(keFormatGreyA, 1);
    d.bytes = {90, 255};
    s.bytes = {200, 255};
    bool converting = false;
    ASSERT_TRUE(RunOp(op, d, s, 0, 0, &converting));
    EXPECT_TRUE(converting);
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{90, 255}));

    Row colour(keFormatBGR, 1), grey(keFormatBGR, 1);
    colour.bytes = {20, 120, 220};
    grey.bytes = {128, 128, 128};
    ASSERT_TRUE(RunOp(op, colour, grey));
    EXPECT_EQ(colour.bytes[0], colour.bytes[1]);
    EXPECT_EQ(colour.bytes[1], colour.bytes[2]);
    EXPECT_EQ(colour.bytes[0], (30 * 220 + 59 * 120 + 11 * 20 + 50) / 100);
}

TEST_F(BlendModesTest, LuminosityFollowsItsFormulaOnTheWholeGrid) {
    for (const auto& pair : {std::array{keFormatBGRA, keFormatBGRA}, std::array{keFormatBGR, keFormatBGRA},
                             std::array{keFormatBGRA, keFormatBGR}}) {
        for (uint32_t opacity : kOpacities) {
            SCOPED_TRACE(testing::Message() << "pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
            CRowBlendOrv op(keBlendLuminosity);
            op.opacity = static_cast<int32_t>(opacity);
            CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, false,
                      [&](const uint32_t* d, const uint32_t* s, int, uint32_t sa, uint32_t da) {
                          Expect e{{d[0], d[1], d[2]}, da, false};
                          const uint32_t as = T(sa * opacity);
                          if (as == 0) return e;
                          const uint32_t x = T((255 - da) * as);
                          e.changed = true;
                          e.a = da + x;
                          if (da == 0) {
                              std::copy(s, s + 3, e.c);
                              return e;
                          }
                          const uint32_t o = R(x, x + da);
                          uint32_t m[3];
                          for (int c = 0; c < 3; ++c) m[c] = (s[c] * o + d[c] * (65536 - o) + 32768) >> 16;
                          int32_t dc[3], sc[3], mc[3];
                          Components(false, d, dc);
                          Components(false, s, sc);
                          Components(false, m, mc);
                          const uint32_t y = T((255 - as) * da);
                          const int32_t luma = static_cast<int32_t>((as * sc[2] + y * dc[2]) / (as + y));
                          int32_t r, g, b;
                          HueChromaLumaToRgb(mc[0], mc[1], luma, r, g, b);
                          e.c[0] = b, e.c[1] = g, e.c[2] = r;
                          return e;
                      });
        }
    }
}

TEST_F(BlendModesTest, DisabledButtonLook) {
    // The disabled image button lays its art over opaque white in HLS luminosity at opacity 100:
    // colour drains to a grey that keeps white's lack of saturation and takes 100/255 of the art's
    // lightness.
    CRowBlendOrv op(keBlendHslLuminosity);
    op.opacity = 100;
    Row d(keFormatBGRA, 4), s(keFormatBGRA, 4);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) d.Set(i, c, 255);
    s.bytes = {0, 0, 255, 255, 200, 40, 10, 255, 0, 0, 0, 255, 90, 90, 90, 0};
    ASSERT_TRUE(RunOp(op, d, s));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.Get(i, 0), d.Get(i, 1)) << i;
        EXPECT_EQ(d.Get(i, 1), d.Get(i, 2)) << i;
        EXPECT_EQ(d.Get(i, 3), 255u);
        int32_t h, sat, light;
        RgbToHls12(static_cast<int32_t>(s.Get(i, 2)), static_cast<int32_t>(s.Get(i, 1)),
                   static_cast<int32_t>(s.Get(i, 0)), h, sat, light);
        int32_t r, g, b;
        Hls12ToRgb(0, 0, light, r, g, b);
        EXPECT_EQ(d.Get(i, 0), T(static_cast<uint32_t>(r) * 100 + 255 * 155)) << i;
        EXPECT_LT(d.Get(i, 0), 255u);
    }
    // The transparent pixel leaves white alone.
    EXPECT_EQ(d.Get(3, 0), 255u);
}

// ---- Alpha 0 and opacity 0 leave the destination in every 8-bit frame kernel

TEST_F(BlendModesTest, TransparentSourceOrZeroOpacityLeavesTheDestination) {
    const EBlendMode modes[] = {keBlendNormal,       keBlendDarken,     keBlendLighten,       keBlendHue,
                                keBlendSaturation,   keBlendColor,      keBlendLuminosity,    keBlendMultiply,
                                keBlendScreen,       keBlendDissolve,   keBlendOverlay,       keBlendHardLight,
                                keBlendSoftLight,    keBlendDifference, keBlendColorDodge,    keBlendColorBurn,
                                keBlendExclusion,    keBlendHslHue,     keBlendHslSaturation, keBlendHslColor,
                                keBlendHslLuminosity};
    for (EBlendMode mode : modes) {
        for (const auto& pair : {std::array{keFormatBGRA, keFormatBGRA}, std::array{keFormatGreyA, keFormatGreyA}}) {
            for (int32_t opacity : {0, 255}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " dest " << pair[0] << " opacity " << opacity);
                CRowBlendOrv op(mode);
                op.opacity = opacity;
                const std::vector<GridPoint> grid = Grid(kValues8, kAlphas8);
                Row d(pair[0], static_cast<int>(grid.size())), s(pair[1], static_cast<int>(grid.size()));
                FillFromGrid(grid, d, s);
                const Row before = d;
                ASSERT_TRUE(RunOp(op, d, s));
                for (std::size_t i = 0; i < grid.size(); ++i) {
                    if (opacity != 0 && grid[i].sa != 0) continue;
                    for (int c = 0; c < d.step; ++c)
                        ASSERT_EQ(d.Get(static_cast<int>(i), c), before.Get(static_cast<int>(i), c)) << i;
                }
            }
        }
    }
}

TEST_F(BlendModesTest, OverATransparentDestinationGivesTheSource) {
    for (EBlendMode mode :
         {keBlendDarken, keBlendMultiply, keBlendExclusion, keBlendHue, keBlendHslLuminosity, keBlendLuminosity}) {
        CRowBlendOrv op(mode);
        op.opacity = 200;
        Row d(keFormatBGRA, 1), s(keFormatBGRA, 1);
        d.bytes = {9, 99, 199, 0};
        s.bytes = {30, 60, 90, 128};
        ASSERT_TRUE(RunOp(op, d, s));
        EXPECT_EQ(d.bytes, (std::vector<uint8_t>{30, 60, 90, static_cast<uint8_t>(T(200 * 128))})) << mode;
    }
}

TEST_F(BlendModesTest, EightBitNormalKernelsOfTheFrame) {
    // Reached through FindKernel with a source that has alpha; the frame's arithmetic, T and R.
    for (const auto& pair : kPairs8) {
        for (uint32_t opacity : kOpacities) {
            for (bool keep : {false, true}) {
                SCOPED_TRACE(testing::Message() << "pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
                CRowBlendOrv op(keBlendNormal);
                op.opacity = static_cast<int32_t>(opacity);
                op.keepDestAlpha = keep;
                const RowKernel kernel = op.FindKernel(pair[0], pair[1], keKernelBest, 0);
                const std::vector<GridPoint> grid = Grid(kValues8, kAlphas8);
                Row d(pair[0], static_cast<int>(grid.size())), s(pair[1], static_cast<int>(grid.size()));
                FillFromGrid(grid, d, s);
                const Row before = d;
                const bool sAlpha = CPixelFormat(pair[1]).HasAlpha(), dAlpha = CPixelFormat(pair[0]).HasAlpha();
                if (!sAlpha) {
                    // A source without alpha is a plain copy.
                    RunKernel(kernel, op, d, s);
                    for (int i = 0; i < d.Width(); ++i) ASSERT_EQ(d.Get(i, 0), s.Get(i, 0));
                    continue;
                }
                RunKernel(kernel, op, d, s);
                const int colours = dAlpha ? d.step - 1 : d.step;
                for (int i = 0; i < d.Width(); ++i) {
                    const uint32_t sa = s.Get(i, s.step - 1), da = dAlpha ? before.Get(i, colours) : 255;
                    const uint32_t as = T(sa * opacity);
                    for (int c = 0; c < colours; ++c) {
                        uint32_t expected = before.Get(i, c);
                        if (as) {
                            const uint32_t f = R(as, T((255 - da) * as) + da);
                            expected = (s.Get(i, c) * f + expected * (65536 - f) + 32768) >> 16;
                        }
                        ASSERT_EQ(d.Get(i, c), expected) << i;
                    }
                    if (dAlpha) {
                        ASSERT_EQ(d.Get(i, colours), as && !keep ? T((255 - da) * as) + da : da) << i;
                    }
                }
            }
        }
    }
}

// ---- Separable modes, 16 bits

namespace {

uint32_t Raw16(EBlendMode mode, uint64_t d, uint64_t s) {
    switch (mode) {
        case keBlendDarken:
            return static_cast<uint32_t>(std::min(d, s));
        case keBlendLighten:
            return static_cast<uint32_t>(std::max(d, s));
        case keBlendMultiply:
            return M65535(d, s);
        case keBlendScreen:
            return 65535 - M65535(65535 - s, 65535 - d);
        case keBlendOverlay:
            return static_cast<uint32_t>(d < 32768 ? (d * s) >> 15 : 65535 - (((65535 - d) * (65535 - s)) >> 15));
        case keBlendHardLight:
            return static_cast<uint32_t>(s < 32768 ? (s * d) >> 15 : 65535 - (((65535 - s) * (65535 - d)) >> 15));
        case keBlendExclusion: {
            const uint64_t e = (65535 - s) * d + (65535 - d) * s + 32768;
            return static_cast<uint32_t>((e + (e >> 16)) >> 16);
        }
        default:
            ADD_FAILURE();
            return 0;
    }
}

const EFormat kPairs16[][2] = {{keFormatBGRA_u16, keFormatBGRA_u16},
                               {keFormatBGR_u16, keFormatBGRA_u16},
                               {keFormatGreyA_u16, keFormatGreyA_u16},
                               {keFormatGrey_u16, keFormatGreyA_u16}};

// Checks every mode on the four pairs of the 16-bit tables at every opacity; reference(mode, c) gives
// the expected pixel with c the opacity weight 257 * opacity + 1.
template <class Reference>
void ForEachWideCase(std::initializer_list<EBlendMode> modes, Reference&& reference) {
    for (EBlendMode mode : modes)
        for (const auto& pair : kPairs16)
            for (uint32_t opacity : kOpacities) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
                CRowBlendOrv op(mode);
                op.opacity = static_cast<int32_t>(opacity);
                CheckGrid(op, pair[0], pair[1], kValues16, kAlphas16, false, reference(mode, 257 * opacity + 1));
            }
}

}  // namespace

TEST_F(BlendModesTest, WideChannelModesFollowTheWideFrameOnTheWholeGrid) {
    ForEachWideCase({keBlendDarken, keBlendLighten, keBlendMultiply, keBlendScreen, keBlendOverlay, keBlendHardLight,
                     keBlendDifference, keBlendExclusion},
                    [&](EBlendMode mode, uint32_t c16) {
                        return [=](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                            Expect e{{d[0], d[1], d[2]}, da, false};
                            const uint32_t as = static_cast<uint32_t>((uint64_t{c16} * sa) >> 16);
                            if (as == 0) return e;
                            const uint32_t ar = da + as - M65535(as, da);
                            const uint32_t f = Fraction(as, ar);
                            for (int c = 0; c < colours; ++c) {
                                uint32_t x = s[c], y = d[c];
                                if (da != 0) {
                                    uint32_t u;
                                    if (mode == keBlendDifference) {
                                        const uint32_t w = static_cast<uint32_t>((uint64_t{c16} * s[c]) >> 16);
                                        u = d[c] > w ? d[c] - w : w - d[c];
                                    } else {
                                        u = Lerp(d[c], Raw16(mode, d[c], s[c]), c16);
                                    }
                                    y = Lerp(d[c], u, sa + 1);
                                    x = Lerp(s[c], u, da + 1);
                                }
                                e.c[c] = Lerp(y, x, f);
                            }
                            e.a = ar;
                            e.changed = true;
                            return e;
                        };
                    });
}

TEST_F(BlendModesTest, WideInPlaceModesFollowTheirFormulasOnTheWholeGrid) {
    const uint8_t* root = GetSqrtTable();
    ForEachWideCase({keBlendSoftLight, keBlendColorDodge, keBlendColorBurn}, [&](EBlendMode mode, uint32_t c16) {
        return [=](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
            Expect e{{d[0], d[1], d[2]}, da, false};
            const uint32_t as = static_cast<uint32_t>((uint64_t{c16} * sa) >> 16);
            if (as == 0) return e;
            const uint32_t ar = da + as - M65535(as, da);
            const uint64_t k = uint64_t{da} * 255 / ar;
            for (int c = 0; c < colours; ++c) {
                const uint64_t dv = d[c], sv = s[c];
                uint64_t r;
                if (mode == keBlendColorDodge) {
                    const uint64_t n = k * dv, t = M65535(as, sv);
                    r = n == 0 ? 0 : t == 65535 ? 65535 : std::min<uint64_t>(65535, n * 257 / (65535 - t));
                } else if (mode == keBlendColorBurn) {
                    const uint64_t n = (65535 - dv) * k * 257, t = M65535(65535 - sv, as);
                    const uint64_t q = t == 65535 ? 0 : n / (65535 - t);
                    r = n == 0 ? 65535 : t == 65535 ? 0 : q > 65535 ? 0 : 65535 - q;
                } else {
                    const int64_t d8 = dv >> 8, s8 = sv >> 8, da8 = da >> 8;
                    const uint64_t x = static_cast<uint64_t>(da8 * (d8 - 128) + 32768);
                    const uint64_t pos = (x + (x >> 8)) >> 8;
                    uint64_t y;
                    if (s8 <= 128) {
                        const uint64_t z = pos * pos + 128, q = (z + (z >> 8)) >> 8;
                        y = (255 - 2 * s8) * q + 2 * s8 * pos + 128;
                    } else {
                        y = 2 * ((s8 - 128) * root[pos] + (255 - s8) * pos) + 128;
                    }
                    const uint32_t rr = static_cast<uint32_t>((y + (y >> 8)) >> 8);
                    r = 257 * (Lerp(static_cast<uint32_t>(d8), rr, Fraction(as, ar)) & 0xFF);
                }
                e.c[c] = static_cast<uint32_t>(r);
            }
            e.a = ar;
            e.changed = true;
            return e;
        };
    });
}

TEST_F(BlendModesTest, SixteenBitSourcesBindByMode) {
    // Channel modes have their own 16-bit kernels; the other modes bind through a working format.
    const auto converts = [](EBlendMode mode, EFormat df, EFormat sf) {
        CRowBlendOrv op(mode);
        Row d(df, 2), s(sf, 2);
        bool converting = false;
        EXPECT_TRUE(RunOp(op, d, s, 0, 0, &converting)) << mode;
        return converting;
    };
    EXPECT_FALSE(converts(keBlendMultiply, keFormatBGRA_u16, keFormatBGRA_u16));
    EXPECT_FALSE(converts(keBlendSoftLight, keFormatGrey_u16, keFormatGreyA_u16));
    for (EBlendMode mode : {keBlendHue, keBlendSaturation, keBlendColor, keBlendLuminosity, keBlendDissolve,
                            keBlendHslHue, keBlendHslLuminosity, keBlendBehind, keBlendLinearDodge, keBlendDodgeTone})
        EXPECT_TRUE(converts(mode, keFormatBGRA_u16, keFormatBGRA_u16)) << mode;
    // A pair outside the four of a 16-bit table converts too.
    EXPECT_TRUE(converts(keBlendMultiply, keFormatBGRA, keFormatBGRA_u16));
}

TEST_F(BlendModesTest, WideMultiplyOfWhiteKeepsTheDestination) {
    CRowBlendOrv op(keBlendMultiply);
    Row d(keFormatBGRA_u16, 1), s(keFormatBGRA_u16, 1);
    for (int c = 0; c < 3; ++c) d.Set(0, c, 1000 + 20000 * c), s.Set(0, c, 65535);
    d.Set(0, 3, 65535);
    s.Set(0, 3, 65535);
    ASSERT_TRUE(RunOp(op, d, s));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.Get(0, c), 1000u + 20000 * c);
    EXPECT_EQ(d.Get(0, 3), 65535u);
}

// ---- Pixel functions and binding

TEST_F(BlendModesTest, BindStoresThePixelFunctionAndUnbindClearsIt) {
    CRowBlendOrv op(keBlendMultiply);
    RowOpArgs args;
    args.destination.format = keFormatBGRA;
    args.source.format = keFormatBGRA;
    {
        CRowProcessor processor(op, args, keKernelBest);
        ASSERT_TRUE(processor.IsBound());
        EXPECT_TRUE(std::holds_alternative<ChannelBlendFunction>(op.pixelFunction));
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(op.pixelFunction));
    for (EBlendMode mode :
         {keBlendNormal, keBlendLuminosity, keBlendDissolve, keBlendBehind, static_cast<EBlendMode>(24)})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(BlendPixelFunction(mode))) << mode;
    EXPECT_TRUE(std::holds_alternative<InPlaceBlendFunction>(BlendPixelFunction(keBlendColorBurn)));
    EXPECT_TRUE(std::holds_alternative<ComponentBlendFunction>(BlendPixelFunction(keBlendHslColor)));

    // Clone copies every field; the range is shared.
    BlendRange range;
    op.opacity = 77;
    op.blendRange = &range;
    op.keepDestAlpha = true;
    op.dissolveStepX = 4;
    op.toneRange = keToneMidtones;
    op.reserved = 9;
    const auto clone = op.Clone();
    const auto& copy = static_cast<const CRowBlendOrv&>(*clone);
    EXPECT_EQ(copy.mode, keBlendMultiply);
    EXPECT_EQ(copy.opacity, 77);
    EXPECT_EQ(copy.blendRange, &range);
    EXPECT_TRUE(copy.keepDestAlpha);
    EXPECT_EQ(copy.dissolveStepX, 4);
    EXPECT_EQ(copy.toneRange, keToneMidtones);
    EXPECT_EQ(copy.reserved, 9);
}

TEST_F(BlendModesTest, ModesWithoutKernelsBindNothingDirectly) {
    for (int32_t mode : {24, 100, 252, 255, -1}) {
        CRowBlendOrv op(static_cast<EBlendMode>(mode));
        RowOpArgs args;
        args.destination.format = keFormatBGRA;
        args.source.format = keFormatBGRA;
        CRowProcessor processor;
        EXPECT_FALSE(processor.Bind(op, args, keKernelBest)) << mode;
    }
    EXPECT_FALSE(SameBlendClass(keFormatBGRA, keFormatGreyA, keKernelBest));
    EXPECT_FALSE(SameBlendClass(keFormatBGRA, keFormatBGRA, keKernelFastOnly));
    EXPECT_TRUE(SameBlendClass(keFormatBGR, keFormatBGRA, keKernelPlain));
    EXPECT_TRUE(SameBlendClass(keFormatGrey, keFormatGreyA, keKernelBest));
}

// ---- Special families

namespace {

struct SpecialCase {
    EBlendMode mode;
    int32_t toneRange;
};

uint32_t Div255(uint32_t x) { return (x + (x >> 8) + 128) >> 8; }

uint32_t SpecialReference(const SpecialCase& k, uint32_t d, uint32_t s, uint32_t sa, uint32_t da, uint32_t as) {
    const auto capped = [&](uint32_t sv) {
        const uint32_t sum = sv * sa + d * da;
        return sum > 255 * da ? da : Div255(sum);
    };
    const auto floored = [&](uint32_t sv) {
        const int64_t t = int64_t{sv} * sa + int64_t{d} * da - int64_t{da} * sa;
        return t < 0 ? 0u : Div255(static_cast<uint32_t>(t));
    };
    switch (k.mode) {
        case keBlendBehind: {
            const uint32_t h = M255(as, 255 - da);
            const uint32_t x = R(255, da + h);
            const uint32_t r = (x + (x >> 8) + 128) >> 8;
            return static_cast<uint32_t>(((uint64_t{s} * h + uint64_t{d} * da) * r + 32767) >> 16);
        }
        case keBlendLinearDodge:
            return std::min<uint32_t>(255, (uint64_t{T(T(d * da) * (255 - as) + capped(s) * as)} * R(255, da)) >> 16);
        case keBlendLinearBurn:
            return std::min<uint32_t>(255, (uint64_t{T(T(d * da) * (255 - as) + floored(s) * as)} * R(255, da)) >> 16);
        default:
            break;
    }
    const bool dodge = k.mode == keBlendDodgeTone;
    if (k.toneRange == keToneFixedStep) return T(d * (255 - as) + (dodge ? capped(51) : floored(204)) * as);
    const std::array<uint8_t, 256>* curve = dodge ? &kDodgeShadows : &kBurnShadows;
    if (k.toneRange == keToneMidtones) curve = dodge ? &kDodgeMidtones : &kBurnMidtones;
    if (k.toneRange == keToneHighlights) curve = dodge ? &kDodgeHighlights : &kBurnHighlights;
    const uint32_t v = T((*curve)[d] * sa + d * (255 - sa));
    return T(d * (255 - as) + v * as);
}

}  // namespace

TEST_F(BlendModesTest, SpecialFamiliesFollowTheirFormulasOnTheWholeGrid) {
    const SpecialCase cases[] = {{keBlendBehind, 0},    {keBlendLinearDodge, 0}, {keBlendLinearBurn, 0},
                                 {keBlendDodgeTone, 0}, {keBlendBurnTone, 0},    {keBlendDodgeTone, 1},
                                 {keBlendDodgeTone, 2}, {keBlendDodgeTone, 3},   {keBlendBurnTone, 1},
                                 {keBlendBurnTone, 2},  {keBlendBurnTone, 3},    {keBlendBurnTone, 7}};
    for (const SpecialCase& k : cases) {
        for (const auto& pair : kPairs8) {
            for (uint32_t opacity : kOpacities) {
                for (bool keep : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " tone " << k.toneRange << " pair "
                                                    << pair[0] << "<-" << pair[1] << " opacity " << opacity);
                    CRowBlendOrv op(k.mode);
                    op.opacity = static_cast<int32_t>(opacity);
                    op.toneRange = k.toneRange;
                    op.keepDestAlpha = keep;  // not consulted by these families
                    CheckGrid(op, pair[0], pair[1], kValues8, kAlphas8, false,
                              [&](const uint32_t* d, const uint32_t* s, int colours, uint32_t sa, uint32_t da) {
                                  const uint32_t as = M255(sa, opacity);
                                  Expect e{{}, da, false};
                                  for (int c = 0; c < colours; ++c)
                                      e.c[c] = SpecialReference(k, d[c], s[c], sa, da, as);
                                  if (k.mode == keBlendBehind) {
                                      e.a = da + M255(as, 255 - da);
                                      e.changed = true;
                                  }
                                  return e;
                              });
                }
            }
        }
    }
}

TEST_F(BlendModesTest, SpecialFamilyEdgeCases) {
    const auto one = [](EBlendMode mode, std::vector<uint8_t> d, std::vector<uint8_t> s, int32_t tone = 0) {
        CRowBlendOrv op(mode);
        op.toneRange = tone;
        Row dr(keFormatBGRA, 1), sr(keFormatBGRA, 1);
        dr.bytes = d;
        sr.bytes = s;
        EXPECT_TRUE(RunOp(op, dr, sr));
        return dr.bytes;
    };
    using V = std::vector<uint8_t>;
    EXPECT_EQ(one(keBlendBehind, {10, 20, 30, 255}, {200, 100, 50, 255}), (V{10, 20, 30, 255}));
    EXPECT_EQ(one(keBlendBehind, {10, 20, 30, 0}, {200, 100, 50, 140}), (V{200, 100, 50, 140}));
    EXPECT_EQ(one(keBlendLinearDodge, {255, 255, 255, 255}, {255, 255, 255, 255}), (V{255, 255, 255, 255}));
    EXPECT_EQ(one(keBlendLinearDodge, {40, 50, 60, 0}, {255, 255, 255, 255}), (V{0, 0, 0, 0}));
    EXPECT_EQ(one(keBlendLinearBurn, {40, 50, 60, 0}, {255, 255, 255, 255}), (V{0, 0, 0, 0}));
    // White burnt over a faint white: the premultiplied sum passes the destination alpha, and the
    // colour saturates at white rather than wrapping to a dark value.
    EXPECT_EQ(one(keBlendLinearBurn, {255, 255, 255, 1}, {255, 255, 255, 255}), (V{255, 255, 255, 1}));
    EXPECT_EQ(one(keBlendLinearBurn, {255, 255, 255, 100}, {255, 255, 255, 254}), (V{255, 255, 255, 100}));
    EXPECT_EQ(one(keBlendBurnTone, {255, 40, 128, 255}, {0, 0, 0, 255}), (V{204, 0, 77, 255}));
    EXPECT_EQ(one(keBlendDodgeTone, {206, 230, 255, 255}, {0, 0, 0, 255}, keToneHighlights), (V{255, 255, 255, 255}));
    EXPECT_EQ(one(keBlendDodgeTone, {0, 100, 204, 255}, {0, 0, 0, 255}), (V{51, 151, 255, 255}));
    // A grey pair has its own kernels; a mixed pair binds through colour.
    CRowBlendOrv burn(keBlendBurnTone);
    Row g(keFormatGrey, 1), gs(keFormatGreyA, 1), c(keFormatBGRA, 1);
    g.bytes = {255};
    gs.bytes = {0, 255};
    bool converting = true;
    ASSERT_TRUE(RunOp(burn, g, gs, 0, 0, &converting));
    EXPECT_FALSE(converting);
    EXPECT_EQ(g.bytes[0], 204);
    c.bytes = {255, 255, 255, 255};
    ASSERT_TRUE(RunOp(burn, c, gs, 0, 0, &converting));
    EXPECT_TRUE(converting);
    EXPECT_EQ(c.bytes, (V{204, 204, 204, 255}));
}

TEST(ToneCurves, AreNonDecreasingWithTheirShapes) {
    for (const auto* curve :
         {&kBurnShadows, &kBurnMidtones, &kBurnHighlights, &kDodgeShadows, &kDodgeMidtones, &kDodgeHighlights})
        EXPECT_TRUE(std::is_sorted(curve->begin(), curve->end()));
    EXPECT_EQ(kBurnShadows[49], 0);
    EXPECT_GT(kBurnShadows[50], 0);
    EXPECT_EQ(kBurnShadows[255], 255);
    EXPECT_EQ(kDodgeShadows[0], 50);
    EXPECT_EQ(kDodgeHighlights[205], 254);
    EXPECT_EQ(kDodgeHighlights[206], 255);
    int burnDrop = 0, dodgeLift = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(kBurnMidtones[i], i);
        EXPECT_GE(kDodgeMidtones[i], i);
        burnDrop = std::max(burnDrop, i - kBurnMidtones[i]);
        dodgeLift = std::max(dodgeLift, kDodgeMidtones[i] - i);
    }
    EXPECT_EQ(burnDrop, 25);
    EXPECT_EQ(dodgeLift, 25);
}

TEST(BlendWithoutTables, TableReadingKernelsAreNotHandedOut) {
    FreeCoreTables();
    RowOpArgs args;
    args.destination.format = keFormatBGRA;
    args.source.format = keFormatBGRA;
    EXPECT_FALSE(SameBlendClass(keFormatBGRA, keFormatBGRA, keKernelBest));
    for (EBlendMode mode : {keBlendMultiply, keBlendHue, keBlendDissolve, keBlendBehind, keBlendBurnTone}) {
        CRowBlendOrv op(mode);
        CRowProcessor processor;
        EXPECT_FALSE(processor.Bind(op, args, keKernelBest)) << mode;
    }
    // The normal composite computes its divisions itself and still binds and blends.
    CRowBlendOrv normal(keBlendNormal);
    Row d(keFormatBGRA, 1), s(keFormatBGRA, 1);
    d.bytes = {0, 0, 0, 255};
    s.bytes = {255, 255, 255, 255};
    EXPECT_TRUE(RunOp(normal, d, s));
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{255, 255, 255, 255}));
    ASSERT_TRUE(InitCoreTables(nullptr));
}
