#include "imagecore/blend/composite.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "blend_test_support.h"
#include "imagecore/blend/blend_mode.h"
#include "imagecore/colour/palette_match.h"

using namespace blendtest;

namespace {

using NormalCompositeTest = BlendTablesTest;
using CompositeTest = BlendTablesTest;

uint32_t ToDepth(uint32_t v, bool toWide, bool fromWide) {
    if (toWide == fromWide) return v;
    return toWide ? v * 257 : v >> 8;
}

enum class ELoop { Plain, Scaled, Range };

// The straight-alpha over of the normal table and of the over composite.
void CheckOver(Row& d, const Row& before, const Row& s, ELoop loop, uint32_t opacity, bool keep,
               const BlendRange* range = nullptr) {
    const CPixelFormat df(d.format), sf(s.format);
    const bool dAlpha = df.HasAlpha();
    const int dColours = dAlpha ? d.step - 1 : d.step;
    const int sColours = sf.HasAlpha() ? s.step - 1 : s.step;
    const uint32_t dMax = d.wide ? 65535 : 255;
    for (int i = 0; i < d.Width(); ++i) {
        const uint32_t sa = s.Get(i, sColours);
        const uint32_t da = dAlpha ? before.Get(i, dColours) : dMax;
        uint32_t as;
        if (loop == ELoop::Plain) {
            as = ToDepth(sa, d.wide, s.wide);
        } else {
            if (s.wide && d.wide)
                as = (opacity * sa + 128 + ((opacity * sa + 128) >> 8)) >> 8;
            else if (s.wide)
                as = M255(opacity, sa >> 8);
            else if (d.wide)
                as = (sa * 257 * opacity + 128 + ((sa * 257 * opacity + 128) >> 8)) >> 8;
            else
                as = M255(opacity, sa);
            if (loop == ELoop::Range) {
                // Grey pairs: tables 1 and 6 only.
                const auto& w = range->weights;
                uint32_t l = 255;
                const bool sShows = (s.wide ? sa >> 8 : sa) != 0, dShows = (d.wide ? da >> 8 : da) != 0;
                const auto byte = [](const Row& r, int i, int c) { return r.wide ? r.Get(i, c) >> 8 : r.Get(i, c); };
                if (dColours == 1) {
                    if (sShows) l = M255(w[1][byte(s, i, 0)], l);
                    if (dShows) l = M255(w[6][byte(before, i, 0)], l);
                } else {
                    const uint32_t sb = byte(s, i, 0), sg = byte(s, i, 1), sr = byte(s, i, 2);
                    const uint32_t db = byte(before, i, 0), dg = byte(before, i, 1), dr = byte(before, i, 2);
                    if (!range->ignoreSourceGrey && sShows) l = w[0][(77 * sr + 151 * sg + 28 * sb) >> 8];
                    if (!range->ignoreDestinationGrey && dShows) l = M255(w[5][(77 * dr + 151 * dg + 28 * db) >> 8], l);
                    if (sShows) l = M255(M255(M255(w[1][sr], l), w[2][sg]), w[3][sb]);
                    if (dShows) l = M255(M255(M255(w[6][dr], l), w[7][dg]), w[8][db]);
                }
                as = (as * l + 128 + ((as * l + 128) >> 8)) >> 8;
            }
        }
        uint32_t ar = dMax;
        if (dAlpha) ar = da + as - (d.wide ? M65535(as, da) : M255(as, da));
        const uint32_t f = Fraction(as, ar);
        for (int c = 0; c < dColours; ++c) {
            uint32_t sv;
            if (dColours == 1 && sColours == 3)
                sv = (151 * s.Get(i, 1) + 77 * s.Get(i, 2) + 28 * s.Get(i, 0)) >> 8;
            else
                sv = s.Get(i, c);
            const uint32_t expected =
                as == 0 ? before.Get(i, c) : Lerp(before.Get(i, c), ToDepth(sv, d.wide, s.wide), f);
            ASSERT_EQ(d.Get(i, c), expected) << "pixel " << i << " channel " << c << " sa " << sa << " da " << da;
        }
        if (dAlpha) {
            const uint32_t alpha = as != 0 && (loop == ELoop::Plain || !keep) ? ar : da;
            ASSERT_EQ(d.Get(i, dColours), alpha) << "pixel " << i << " sa " << sa << " da " << da;
        }
    }
}

const EFormat kTablePairs[][2] = {
    {keFormatGreyA, keFormatGreyA},   {keFormatGreyA_u16, keFormatGreyA_u16}, {keFormatBGR, keFormatBGRA},
    {keFormatBGR, keFormatBGRA_u16},  {keFormatBGRA, keFormatBGRA},           {keFormatBGR_u16, keFormatBGRA_u16},
    {keFormatBGRA_u16, keFormatBGRA}, {keFormatBGRA_u16, keFormatBGRA_u16},
};

void FillGrid(Row& d, Row& s) {
    const bool wide = d.wide || s.wide;
    const std::vector<GridPoint> grid = Grid(wide ? kValues16 : kValues8, wide ? kAlphas16 : kAlphas8);
    d = Row(d.format, static_cast<int>(grid.size()));
    s = Row(s.format, static_cast<int>(grid.size()));
    // The grid is written at 16 bits; an 8-bit side takes the high bytes.
    std::vector<GridPoint> scaled = grid;
    if (wide && !d.wide)
        for (auto& g : scaled) g.d >>= 8, g.da >>= 8;
    if (wide && !s.wide)
        for (auto& g : scaled) g.s >>= 8, g.sa >>= 8;
    FillFromGrid(scaled, d, s);
}

// Runs the operation over the grid on the pair, which binds without a working format, and checks
// the straight-alpha over.
void CheckOverOnGrid(const CRowOp& op, const EFormat* pair, ELoop loop, uint32_t opacity, bool keep,
                     const BlendRange* range = nullptr) {
    Row d(pair[0], 1), s(pair[1], 1);
    FillGrid(d, s);
    const Row before = d;
    bool converting = true;
    ASSERT_TRUE(RunOp(op, d, s, 0, 0, &converting));
    EXPECT_FALSE(converting);
    CheckOver(d, before, s, loop, opacity, keep, range);
}

}  // namespace

// ---- Normal composite through Bind

TEST_F(NormalCompositeTest, TableKernelsFollowTheirThreeLoopsOnTheWholeGrid) {
    BlendRange range;
    range.count = -2;  // any non-zero count takes part here
    for (int t = 0; t < keRangeTableCount; ++t)
        for (int v = 0; v < 256; ++v) range.weights[t][v] = static_cast<uint8_t>(255 - (v * (t + 1)) % 200);
    for (const auto& pair : kTablePairs) {
        for (uint32_t opacity : kOpacities) {
            for (bool keep : {false, true}) {
                for (bool ranged : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity
                                                    << " keep " << keep << " range " << ranged);
                    CRowBlendOrv op(keBlendNormal);
                    op.opacity = static_cast<int32_t>(opacity);
                    op.keepDestAlpha = keep;
                    op.blendRange = ranged ? &range : nullptr;
                    const bool fastPair = !CPixelFormat(pair[0]).HasAlpha() && !ranged;
                    if (fastPair) continue;  // the fast kernels have a test of their own
                    const ELoop loop = ranged ? ELoop::Range : keep || opacity != 255 ? ELoop::Scaled : ELoop::Plain;
                    CheckOverOnGrid(op, pair, loop, opacity, keep, &range);
                }
            }
        }
    }
}

TEST_F(NormalCompositeTest, FastKernelsOfPairsWithoutDestinationAlpha) {
    const EFormat pairs[][2] = {{keFormatBGR, keFormatBGRA},
                                {keFormatGrey, keFormatGreyA},
                                {keFormatBGR_u16, keFormatBGRA_u16},
                                {keFormatGrey_u16, keFormatGreyA_u16}};
    for (const auto& pair : pairs) {
        for (uint32_t opacity : kOpacities) {
            SCOPED_TRACE(testing::Message() << "pair " << pair[0] << "<-" << pair[1] << " opacity " << opacity);
            CRowBlendOrv op(keBlendNormal);
            // Below 255 only the low byte is read.
            op.opacity = static_cast<int32_t>(opacity) + (opacity == 255 ? 0 : 256);
            Row d(pair[0], 1), s(pair[1], 1);
            FillGrid(d, s);
            const Row before = d;
            ASSERT_TRUE(RunOp(op, d, s));
            const int colours = d.step;
            for (int i = 0; i < d.Width(); ++i) {
                const uint32_t sa = s.Get(i, s.step - 1), max = s.wide ? 65535 : 255;
                for (int c = 0; c < colours; ++c) {
                    const uint32_t dv = before.Get(i, c), sv = s.Get(i, c);
                    uint32_t expected;
                    if (opacity == 255) {
                        expected = sa == max ? sv : sa == 0 ? dv : Lerp(dv, sv, s.wide ? sa + 1 : 257 * sa + 1);
                    } else if (s.wide) {
                        const uint32_t x = opacity * sa + 128;
                        expected = Lerp(dv, sv, ((x + (x >> 8)) >> 8) + 1);
                    } else {
                        expected = Lerp(dv, sv, 257 * M255(sa, opacity) + 1);
                    }
                    ASSERT_EQ(d.Get(i, c), expected) << i;
                }
            }
        }
    }
}

TEST_F(NormalCompositeTest, OpaqueSourceAtFullOpacityReplacesTheDestinationExactly) {
    const EFormat pairs[][2] = {{keFormatBGR, keFormatBGRA},         {keFormatGrey, keFormatGreyA},
                                {keFormatBGR_u16, keFormatBGRA_u16}, {keFormatGrey_u16, keFormatGreyA_u16},
                                {keFormatGreyA, keFormatGreyA},      {keFormatGreyA_u16, keFormatGreyA_u16},
                                {keFormatBGRA, keFormatBGRA},        {keFormatBGRA_u16, keFormatBGRA_u16},
                                {keFormatBGR_u16, keFormatBGR_u16},  {keFormatBGR, keFormatBGR}};
    for (const auto& pair : pairs) {
        CRowBlendOrv op(keBlendNormal);
        Row d(pair[0], 1), s(pair[1], 1);
        FillGrid(d, s);
        const bool sAlpha = CPixelFormat(pair[1]).HasAlpha(), dAlpha = CPixelFormat(pair[0]).HasAlpha();
        const uint32_t max = s.wide ? 65535 : 255;
        for (int i = 0; i < s.Width(); ++i)
            if (sAlpha) s.Set(i, s.step - 1, max);
        ASSERT_TRUE(RunOp(op, d, s));
        const int colours = dAlpha ? d.step - 1 : d.step;
        for (int i = 0; i < d.Width(); ++i) {
            for (int c = 0; c < colours; ++c) ASSERT_EQ(d.Get(i, c), s.Get(i, c)) << pair[0] << "<-" << pair[1];
            if (dAlpha) {
                ASSERT_EQ(d.Get(i, colours), max);
            }
        }
    }
}

TEST_F(NormalCompositeTest, BgrOverBgrIsAPlainCopyWhateverTheOpacity) {
    CRowBlendOrv op(keBlendNormal);
    op.opacity = 10;
    Row d(keFormatBGR, 2), s(keFormatBGR, 2);
    d.bytes = {1, 2, 3, 4, 5, 6};
    s.bytes = {200, 201, 202, 203, 204, 205};
    ASSERT_TRUE(RunOp(op, d, s));
    EXPECT_EQ(d.bytes, s.bytes);
}

TEST_F(NormalCompositeTest, TransparentSourceOrZeroOpacityLeavesTheDestination) {
    for (const auto& pair : kTablePairs) {
        for (int32_t opacity : {0, 255}) {
            // The 16-bit fast opacity variant has its documented exception, checked below.
            if (opacity == 0 && pair[0] == keFormatBGR_u16) continue;
            CRowBlendOrv op(keBlendNormal);
            op.opacity = opacity;
            Row d(pair[0], 1), s(pair[1], 1);
            FillGrid(d, s);
            const Row before = d;
            ASSERT_TRUE(RunOp(op, d, s));
            const int sAlpha = s.step - 1;
            for (int i = 0; i < d.Width(); ++i) {
                if (opacity != 0 && s.Get(i, sAlpha) != 0) continue;
                for (int c = 0; c < d.step; ++c) ASSERT_EQ(d.Get(i, c), before.Get(i, c)) << pair[0] << "<-" << pair[1];
            }
        }
    }
    // The 16-bit opacity variant of the fast kernels still moves a value by 1 across more than half
    // the range at opacity 0.
    CRowBlendOrv op(keBlendNormal);
    op.opacity = 0;
    Row d(keFormatGrey_u16, 2), s(keFormatGreyA_u16, 2);
    d.Set(0, 0, 0), s.Set(0, 0, 65535), s.Set(0, 1, 0);
    d.Set(1, 0, 100), s.Set(1, 0, 30000), s.Set(1, 1, 0);
    ASSERT_TRUE(RunOp(op, d, s));
    EXPECT_EQ(d.Get(0, 0), 1u);
    EXPECT_EQ(d.Get(1, 0), 100u);
}

TEST_F(NormalCompositeTest, ScaledFormGivesAnOpaqueWideSourceOneStepLessAlpha) {
    // At opacity 255 the plain loop takes the source alpha 65535 as it is; with keepDestAlpha the
    // scaled form makes it 65534, so white over opaque black stops one step short of white.
    const auto over = [](bool keep, const BlendRange* range, uint32_t destinationAlpha) {
        CRowBlendOrv op(keBlendNormal);
        op.keepDestAlpha = keep;
        op.blendRange = range;
        Row d(keFormatBGRA_u16, 1), s(keFormatBGRA_u16, 1);
        for (int c = 0; c < 3; ++c) d.Set(0, c, 0), s.Set(0, c, 65535);
        d.Set(0, 3, destinationAlpha);
        s.Set(0, 3, 65535);
        EXPECT_TRUE(RunOp(op, d, s));
        return d;
    };
    EXPECT_EQ(over(false, nullptr, 65535).Get(0, 0), 65535u);
    EXPECT_EQ(over(true, nullptr, 65535).Get(0, 0), 65534u);
    // A range of full weights still scales once more: 65534 becomes 65533 over transparency.
    BlendRange range;
    range.count = 1;
    std::fill(&range.weights[0][0], &range.weights[0][0] + sizeof(range.weights), uint8_t{255});
    const Row ranged = over(false, &range, 0);
    EXPECT_EQ(ranged.Get(0, 3), 65533u);
    EXPECT_EQ(ranged.Get(0, 0), 65535u);  // alone over transparency, the colour is the source's
}

namespace {

// Runs normal mode onto an Index8 row with the given palette.
void RunIndexed(int32_t opacity, Row& out, const uint32_t* palette, int32_t count, const Row& source) {
    CRowBlendOrv op(keBlendNormal);
    op.opacity = opacity;
    RowOpArgs args;
    args.destination = {keFormatIndex8, out.Width(), out.bytes.data(), count, palette};
    args.source = {keFormatBGRA, out.Width(), source.bytes.data()};
    CRowProcessor processor;
    ASSERT_TRUE(processor.Bind(op, args, keKernelBest));
    ASSERT_EQ(processor.Run(args).GetCode(), 0);
}

}  // namespace

TEST_F(NormalCompositeTest, IndexedDestinationTakesTheNearestEntryOfTheBlend) {
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<uint32_t>((i * 17) | ((255 - i * 17) << 8) | ((i * 5) << 16));
    const int width = 6;
    Row d(keFormatIndex8, width), s(keFormatBGRA, width);
    d.bytes = {0, 3, 3, 15, 7, 20};
    s.bytes = {90, 30, 40, 255, 90, 30, 40, 128, 90, 30, 40, 128, 0, 0, 0, 0, 250, 10, 60, 200, 5, 5, 5, 255};
    for (int32_t opacity : {255, 100}) {
        Row out = d;
        RunIndexed(opacity, out, palette.data(), 16, s);
        for (int i = 0; i < width; ++i) {
            uint32_t sa = s.Get(i, 3);
            if (sa == 0) {
                EXPECT_EQ(out.bytes[i], d.bytes[i]);  // a transparent pixel keeps its index
                continue;
            }
            if (opacity != 255) sa = M255(static_cast<uint32_t>(opacity), sa);
            const uint32_t w = 257 * sa + 1;
            const uint32_t entry = d.bytes[i] < 16 ? palette[d.bytes[i]] : 0;
            uint32_t colour[3];
            for (int c = 0; c < 3; ++c)
                colour[c] = w == 65536 ? s.Get(i, c) : Lerp((entry >> (8 * c)) & 0xFF, s.Get(i, c), w);
            EXPECT_EQ(out.bytes[i],
                      NearestPaletteIndex(static_cast<int32_t>(colour[2]), static_cast<int32_t>(colour[1]),
                                          static_cast<int32_t>(colour[0]), palette.data(), 16))
                << i << " opacity " << opacity;
        }
    }
    // Opacity 0 or a missing palette leaves the row.
    for (bool noPalette : {false, true}) {
        Row out = d;
        RunIndexed(noPalette ? 255 : 0, out, palette.data(), noPalette ? 0 : 16, s);
        EXPECT_EQ(out.bytes, d.bytes);
    }
}

// ---- Compositing sub-modes

namespace {

struct Operator {
    ECompositeOp op;
    uint32_t (*colour)(uint32_t S, uint32_t D, uint32_t sa, uint32_t da);
    uint32_t (*alpha)(uint32_t sa, uint32_t da);
};

uint32_t Union(uint32_t sa, uint32_t da) { return sa + da - M255(sa, da); }

const Operator kOperators[] = {
    {keCompositeMultiply,
     [](uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
         return M255(S, D) + M255(S, 255 - da) + M255(D, 255 - sa);
     },
     Union},
    {keCompositeScreen, [](uint32_t S, uint32_t D, uint32_t, uint32_t) { return S + D - M255(S, D); }, Union},
    {keCompositeDarken,
     [](uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
         return std::min(S + M255(D, 255 - sa), D + M255(S, 255 - da));
     },
     Union},
    {keCompositeLighten,
     [](uint32_t S, uint32_t D, uint32_t sa, uint32_t da) {
         return std::max(S + M255(D, 255 - sa), D + M255(S, 255 - da));
     },
     Union},
    {keCompositeAtop, [](uint32_t S, uint32_t D, uint32_t sa, uint32_t da) { return M255(S, da) + M255(D, 255 - sa); },
     [](uint32_t sa, uint32_t da) { return M255(sa, da) + M255(255 - sa, da); }},
    {keCompositeIn, [](uint32_t S, uint32_t, uint32_t, uint32_t da) { return M255(S, da); },
     [](uint32_t sa, uint32_t da) { return M255(sa, da); }},
    {keCompositeOut, [](uint32_t S, uint32_t, uint32_t, uint32_t da) { return M255(S, 255 - da); },
     [](uint32_t sa, uint32_t da) { return M255(sa, 255 - da); }},
    {keCompositeXor,
     [](uint32_t S, uint32_t D, uint32_t sa, uint32_t da) { return M255(S, 255 - da) + M255(D, 255 - sa); },
     [](uint32_t sa, uint32_t da) { return M255(sa, 255 - da) + M255(da, 255 - sa); }},
};

uint32_t Unpremultiplied(uint32_t c, uint32_t a) { return a == 255 ? c : a == 0 ? 0 : c < a ? c * 255 / a : 255; }

// A premultiplied copy of a straight row.
Row Premultiplied(const Row& straight) {
    Row p(keFormatBGRxA, straight.Width());
    for (int i = 0; i < straight.Width(); ++i) {
        const uint32_t a = straight.Get(i, 3);
        for (int c = 0; c < 3; ++c) p.Set(i, c, M255(straight.Get(i, c), a));
        p.Set(i, 3, a);
    }
    return p;
}

}  // namespace

TEST_F(CompositeTest, OperatorsFollowTheirFormulasOnTheWholeGrid) {
    const std::vector<GridPoint> grid = Grid(kValues8, kAlphas8);
    const int width = static_cast<int>(grid.size());
    Row d(keFormatBGRA, width), s(keFormatBGRA, width);
    FillFromGrid(grid, d, s);
    const Row dp = Premultiplied(d), sp = Premultiplied(s);
    const bool fourPairs[] = {true, true, true, true, false, false, false, false};
    int index = 0;
    for (const Operator& k : kOperators) {
        SCOPED_TRACE(testing::Message() << "sub-mode " << k.op);
        const CRowBlend op(k.op);
        const auto sat = [](uint32_t v) { return std::min<uint32_t>(v, 255); };
        // Premultiplied over premultiplied, plain and fast.
        for (int32_t mode : {keKernelPlain, keKernelFastOnly}) {
            const RowKernel kernel = op.FindKernel(keFormatBGRxA, keFormatBGRxA, mode, 0);
            if (mode == keKernelFastOnly && fourPairs[index]) {
                EXPECT_EQ(kernel, NoOpRowKernel);
                continue;
            }
            Row out = dp;
            RunKernel(kernel, op, out, sp);
            for (int i = 0; i < width; ++i) {
                const uint32_t sa = sp.Get(i, 3), da = dp.Get(i, 3);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out.Get(i, c), sat(k.colour(sp.Get(i, c), dp.Get(i, c), sa, da))) << i;
                ASSERT_EQ(out.Get(i, 3), sat(k.alpha(sa, da))) << i;
            }
        }
        // Straight over straight: premultiplied inside, unpremultiplied after the row.
        Row out = d;
        ASSERT_TRUE(RunOp(op, out, s));
        for (int i = 0; i < width; ++i) {
            const uint32_t sa = s.Get(i, 3), da = d.Get(i, 3);
            const uint32_t alpha = sat(k.alpha(sa, da));
            for (int c = 0; c < 3; ++c) {
                const uint32_t p = sat(k.colour(M255(s.Get(i, c), sa), M255(d.Get(i, c), da), sa, da));
                ASSERT_EQ(out.Get(i, c), Unpremultiplied(p, alpha)) << i;
            }
            ASSERT_EQ(out.Get(i, 3), alpha) << i;
        }
        // An opaque BGR destination, from a straight or a premultiplied source.
        Row bgr(keFormatBGR, width);
        for (int i = 0; i < width; ++i)
            for (int c = 0; c < 3; ++c) bgr.Set(i, c, d.Get(i, c));
        for (const Row* source : {static_cast<const Row*>(&s), &sp}) {
            Row o = bgr;
            RowOpArgs args;
            const RowKernel kernel = op.FindKernel(keFormatBGR, source->format, keKernelBest, 0);
            if (!fourPairs[index]) {
                EXPECT_EQ(kernel, NoOpRowKernel);
                continue;
            }
            RunKernel(kernel, op, o, *source);
            for (int i = 0; i < width; ++i) {
                const uint32_t sa = source->Get(i, 3);
                for (int c = 0; c < 3; ++c) {
                    const uint32_t S = source == &sp ? sp.Get(i, c) : M255(s.Get(i, c), sa);
                    ASSERT_EQ(o.Get(i, c), sat(k.colour(S, bgr.Get(i, c), sa, 255))) << i;
                }
            }
        }
        ++index;
    }
}

TEST_F(CompositeTest, OverKernelsOnTheWholeGrid) {
    const EFormat pairs[][2] = {{keFormatBGR, keFormatBGRA_u16},    {keFormatGreyA, keFormatGreyA},
                                {keFormatGreyA_u16, keFormatGreyA}, {keFormatGreyA_u16, keFormatBGRA},
                                {keFormatBGRA, keFormatBGRA},       {keFormatBGRA, keFormatBGRA_u16},
                                {keFormatBGRA_u16, keFormatBGRA},   {keFormatBGRA_u16, keFormatBGRA_u16}};
    for (ECompositeOp sub : {keCompositeNormal, keCompositeOver}) {
        for (const auto& pair : pairs) {
            SCOPED_TRACE(testing::Message() << "sub-mode " << sub << " pair " << pair[0] << "<-" << pair[1]);
            CheckOverOnGrid(CRowBlend(sub), pair, ELoop::Plain, 255, false);
        }
    }
    // The BGR and grey destinations from straight sources use the full-opacity fast kernels.
    const CRowBlend op(keCompositeOver);
    Row d(keFormatBGR, 4), s(keFormatBGRA, 4);
    d.bytes = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    s.bytes = {200, 100, 0, 255, 200, 100, 0, 0, 200, 100, 0, 128, 200, 100, 0, 1};
    ASSERT_TRUE(RunOp(op, d, s));
    EXPECT_EQ(d.bytes,
              (std::vector<uint8_t>{
                  200, 100, 0, 10, 20, 30, static_cast<uint8_t>(Lerp(10, 200, 257 * 128 + 1)),
                  static_cast<uint8_t>(Lerp(20, 100, 257 * 128 + 1)), static_cast<uint8_t>(Lerp(30, 0, 257 * 128 + 1)),
                  static_cast<uint8_t>(Lerp(10, 200, 258)), 20, static_cast<uint8_t>(Lerp(30, 0, 258))}));
}

TEST_F(CompositeTest, Identities) {
    using V = std::vector<uint8_t>;
    const auto run = [](ECompositeOp sub, V d, V s, EFormat f = keFormatBGRA) {
        const CRowBlend op(sub);
        Row dr(f, 1), sr(f, 1);
        dr.bytes = d;
        sr.bytes = s;
        EXPECT_TRUE(RunOp(op, dr, sr));
        return dr.bytes;
    };
    const V colour = {40, 90, 200, 170}, other = {220, 10, 60, 90};
    // Over: transparent source leaves, opaque replaces, onto transparency gives the source.
    EXPECT_EQ(run(keCompositeOver, colour, {1, 2, 3, 0}), colour);
    EXPECT_EQ(run(keCompositeOver, colour, {1, 2, 3, 255}), (V{1, 2, 3, 255}));
    EXPECT_EQ(run(keCompositeOver, {9, 9, 9, 0}, other), other);
    EXPECT_EQ(run(keCompositeNormal, {9, 9, 9, 0}, other, keFormatBGRA), other);
    // In onto transparency: nothing; out over opaque: nothing; xor of two opaque pixels: nothing.
    EXPECT_EQ(run(keCompositeIn, {9, 9, 9, 0}, other), (V{0, 0, 0, 0}));
    EXPECT_EQ(run(keCompositeIn, {9, 9, 9, 0}, other, keFormatBGRxA)[3], 0);
    EXPECT_EQ(run(keCompositeOut, {9, 9, 9, 255}, other)[3], 0);
    EXPECT_EQ(run(keCompositeXor, {9, 9, 9, 255}, {1, 2, 3, 255})[3], 0);
    // Atop keeps the destination alpha within rounding.
    for (uint8_t da : {1, 90, 170, 254, 255})
        for (uint8_t sa : {0, 1, 128, 255}) {
            const int alpha = run(keCompositeAtop, {50, 60, 70, da}, {200, 30, 99, sa})[3];
            EXPECT_LE(std::abs(alpha - da), 1) << int(da) << " " << int(sa);
        }
    // Screen of opaque white gives white; multiply by opaque white keeps the destination.
    EXPECT_EQ(run(keCompositeScreen, {40, 90, 200, 255}, {255, 255, 255, 255}), (V{255, 255, 255, 255}));
    EXPECT_EQ(run(keCompositeMultiply, {40, 90, 200, 255}, {255, 255, 255, 255}), (V{40, 90, 200, 255}));
    EXPECT_EQ(run(keCompositeMultiply, {40, 90, 200}, {255, 255, 255, 255}, keFormatBGR), (V{40, 90, 200}));
    // A straight result whose premultiplied channel reaches its alpha unpremultiplies to 255.
    EXPECT_EQ(run(keCompositeScreen, {255, 0, 0, 100}, {255, 0, 0, 100})[0], 255);
}

TEST_F(CompositeTest, SubModesOutsideTheTablesBindNothingDirectly) {
    for (int32_t sub : {10, 11, -1}) {
        const CRowBlend op(static_cast<ECompositeOp>(sub));
        EXPECT_EQ(op.FindKernel(keFormatBGRA, keFormatBGRA, keKernelBest, 0), NoOpRowKernel);
        const auto clone = op.Clone();
        EXPECT_EQ(static_cast<const CRowBlend&>(*clone).SubMode(), sub);
    }
    // Plain copies for same-format rows without alpha.
    const CRowBlend op(keCompositeOver);
    Row d(keFormatIndex8, 3), s(keFormatIndex8, 3);
    s.bytes = {4, 5, 6};
    ASSERT_TRUE(RunOp(op, d, s));
    EXPECT_EQ(d.bytes, s.bytes);
}
