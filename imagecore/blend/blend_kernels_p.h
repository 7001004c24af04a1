// What the blend kernel files share inside the blend room: compile-time pixel layouts of the
// formats the blend kernels touch, the pair dispatch of the 8-bit kernels, the blend-range weights
// and the look-ups each family answers.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "imagecore/blend/blend_math_p.h"
#include "imagecore/blend/blend_mode.h"
#include "imagecore/rowops/row_samples_p.h"

namespace blend {

template <int Colours, bool Alpha, bool Wide>
struct LayoutTraits {
    using Sample = std::conditional_t<Wide, uint16_t, uint8_t>;
    static constexpr int colours = Colours;  // 1 grey, 3 blue-green-red
    static constexpr bool alpha = Alpha;
    static constexpr bool wide = Wide;
    static constexpr int step = Colours + (Alpha ? 1 : 0);  // samples per pixel
    static constexpr uint32_t max = Wide ? 65535 : 255;
};

template <EFormat F>
struct Layout;
// clang-format off
template <> struct Layout<keFormatGrey> : LayoutTraits<1, false, false> {};
template <> struct Layout<keFormatGreyA> : LayoutTraits<1, true, false> {};
template <> struct Layout<keFormatBGR> : LayoutTraits<3, false, false> {};
template <> struct Layout<keFormatBGRA> : LayoutTraits<3, true, false> {};
template <> struct Layout<keFormatBGRxA> : LayoutTraits<3, true, false> {};
template <> struct Layout<keFormatGrey_u16> : LayoutTraits<1, false, true> {};
template <> struct Layout<keFormatGreyA_u16> : LayoutTraits<1, true, true> {};
template <> struct Layout<keFormatBGR_u16> : LayoutTraits<3, false, true> {};
template <> struct Layout<keFormatBGRA_u16> : LayoutTraits<3, true, true> {};
// clang-format on

// Sample c (0..colours; colours is the alpha) of pixel i. 16-bit rows may be unaligned.
template <class L>
uint32_t Get(const uint8_t* row, int32_t i, int c) {
    const std::size_t at = static_cast<std::size_t>(i) * L::step + c;
    if constexpr (L::wide)
        return LoadSample<uint16_t>(row, at);
    else
        return row[at];
}

template <class L>
void Put(uint8_t* row, int32_t i, int c, uint32_t value) {
    const std::size_t at = static_cast<std::size_t>(i) * L::step + c;
    if constexpr (L::wide)
        StoreSample<uint16_t>(row, at, value);
    else
        row[at] = static_cast<uint8_t>(value);
}

// A side without alpha reads as full.
template <class L>
uint32_t AlphaOf(const uint8_t* row, int32_t i) {
    if constexpr (L::alpha)
        return Get<L>(row, i, L::colours);
    else
        return L::max;
}

// The opacity as the table-indexing kernels use it.
inline uint32_t OpacityByte(const CRowBlendOrv& op) {
    return op.opacity < 0 ? 0u : op.opacity > 255 ? 255u : static_cast<uint32_t>(op.opacity);
}
// The low byte, as the fast and special kernels read it.
inline uint32_t OpacityLowByte(const CRowBlendOrv& op) { return static_cast<uint32_t>(op.opacity) & 0xFF; }

// The 8-bit frame kernels take a range with a positive count; the others any non-zero count.
inline const BlendRange* PositiveRange(const CRowBlendOrv& op) {
    return op.blendRange && op.blendRange->count > 0 ? op.blendRange : nullptr;
}
inline const BlendRange* NonZeroRange(const CRowBlendOrv& op) {
    return op.blendRange && op.blendRange->count != 0 ? op.blendRange : nullptr;
}

// Runs Body::Run<D, S>(op, args) for the 8-bit pair of the arguments: both grey or both colour.
// Any other pair does nothing.
template <class Body>
void ForBlendPair(const CRowOp& rowOp, const RowOpArgs& args) {
    const auto& op = static_cast<const CRowBlendOrv&>(rowOp);
    if (args.destination.width <= 0) return;
    const EFormat d = args.destination.format;
    const EFormat s = args.source.format;
#define VELMORA_BLEND_PAIR(DF, SF)                            \
    if (d == DF && s == SF) {                                 \
        Body::template Run<Layout<DF>, Layout<SF>>(op, args); \
        return;                                               \
    }
    VELMORA_BLEND_PAIR(keFormatBGRA, keFormatBGRA)
    VELMORA_BLEND_PAIR(keFormatBGRA, keFormatBGR)
    VELMORA_BLEND_PAIR(keFormatBGR, keFormatBGRA)
    VELMORA_BLEND_PAIR(keFormatBGR, keFormatBGR)
    VELMORA_BLEND_PAIR(keFormatGreyA, keFormatGreyA)
    VELMORA_BLEND_PAIR(keFormatGreyA, keFormatGrey)
    VELMORA_BLEND_PAIR(keFormatGrey, keFormatGreyA)
    VELMORA_BLEND_PAIR(keFormatGrey, keFormatGrey)
#undef VELMORA_BLEND_PAIR
}

template <class Body>
void PairKernel(const CRowOp& op, const RowOpArgs& args) {
    ForBlendPair<Body>(op, args);
}

// True for grey-with-grey and colour-with-colour 8-bit pairs.
bool IsGreyPair(EFormat destination, EFormat source);
bool IsColourPair(EFormat destination, EFormat source);

// A sample as a weight table index: 16-bit samples by their high byte.
template <class L>
uint32_t TableIndex(uint32_t v) {
    if constexpr (L::wide)
        return v >> 8;
    else
        return v;
}

// 8-bit blend-range weight (MulDiv255Table): a weighted by the pixel's tones. The colour version
// judges grey as (30 R + 59 G + 11 B) / 100.
template <class D, class S>
uint32_t RangeWeight8(const BlendTables& t, const BlendRange& range, const uint8_t* d, const uint8_t* s, int32_t i,
                      uint32_t sa, uint32_t da, uint32_t a) {
    const auto& w = range.weights;
    uint32_t l = 255;
    if constexpr (D::colours == 1) {
        if (sa != 0) l = w[keRangeSourceRed][Get<S>(s, i, 0)];
        if (da != 0) l = t.T(w[keRangeDestinationRed][Get<D>(d, i, 0)] * l);
    } else {
        const uint32_t sb = Get<S>(s, i, 0), sg = Get<S>(s, i, 1), sr = Get<S>(s, i, 2);
        const uint32_t db = Get<D>(d, i, 0), dg = Get<D>(d, i, 1), dr = Get<D>(d, i, 2);
        if (!range.ignoreSourceGrey && sa != 0) l = w[keRangeSourceGrey][(30 * sr + 59 * sg + 11 * sb) / 100];
        if (!range.ignoreDestinationGrey && da != 0)
            l = t.T(w[keRangeDestinationGrey][(30 * dr + 59 * dg + 11 * db) / 100] * l);
        if (sa != 0)
            l = t.T(t.T(t.T(w[keRangeSourceRed][sr] * l) * w[keRangeSourceGreen][sg]) * w[keRangeSourceBlue][sb]);
        if (da != 0)
            l = t.T(t.T(t.T(w[keRangeDestinationRed][dr] * l) * w[keRangeDestinationGreen][dg]) *
                    w[keRangeDestinationBlue][db]);
    }
    return t.T(a * l);
}

// The precise weight (Mul255); a may be an 8- or a 16-bit value and keeps its scale. The colour
// version judges grey as luma, (77 R + 151 G + 28 B) >> 8; a 16-bit alpha counts as zero when its
// high byte is.
template <class D, class S>
uint32_t RangeWeightPrecise(const BlendRange& range, const uint8_t* d, const uint8_t* s, int32_t i, uint32_t sa,
                            uint32_t da, uint32_t a) {
    const auto& w = range.weights;
    const bool sourceShows = TableIndex<S>(sa) != 0;
    const bool destinationShows = TableIndex<D>(da) != 0;
    uint32_t l = 255;
    if constexpr (D::colours == 1) {
        if (sourceShows) l = Mul255(w[keRangeSourceRed][TableIndex<S>(Get<S>(s, i, 0))], l);
        if (destinationShows) l = Mul255(w[keRangeDestinationRed][TableIndex<D>(Get<D>(d, i, 0))], l);
    } else {
        const uint32_t sb = TableIndex<S>(Get<S>(s, i, 0)), sg = TableIndex<S>(Get<S>(s, i, 1)),
                       sr = TableIndex<S>(Get<S>(s, i, 2));
        const uint32_t db = TableIndex<D>(Get<D>(d, i, 0)), dg = TableIndex<D>(Get<D>(d, i, 1)),
                       dr = TableIndex<D>(Get<D>(d, i, 2));
        if (!range.ignoreSourceGrey && sourceShows) l = w[keRangeSourceGrey][(77 * sr + 151 * sg + 28 * sb) >> 8];
        if (!range.ignoreDestinationGrey && destinationShows)
            l = Mul255(w[keRangeDestinationGrey][(77 * dr + 151 * dg + 28 * db) >> 8], l);
        if (sourceShows)
            l = Mul255(Mul255(Mul255(w[keRangeSourceRed][sr], l), w[keRangeSourceGreen][sg]), w[keRangeSourceBlue][sb]);
        if (destinationShows)
            l = Mul255(Mul255(Mul255(w[keRangeDestinationRed][dr], l), w[keRangeDestinationGreen][dg]),
                       w[keRangeDestinationBlue][db]);
    }
    return ShiftDiv255(a * l);
}

// Kernels of the 8-bit frame for one mode, grey or colour column.
RowKernel FrameKernel(EBlendMode mode, bool colour);
// The 16-bit table of a channel mode (1, 2, 7, 8, 10 to 16); empty for any other.
std::span<const RowKernelEntry> WideModeTable(EBlendMode mode);
// The special families: null when the pair is neither grey nor colour.
RowKernel FindSpecialKernel(EBlendMode mode, EFormat destination, EFormat source, int32_t toneRange);
// The component and luminosity kernels (colour column only).
RowKernel ComponentKernel(EBlendMode mode);
// The fast normal kernels of the pairs without destination alpha (BGR from BGRA, Grey from GreyA
// and their 16-bit forms); null for any other pair. The over composite shares the full-opacity ones.
RowKernel NormalFastKernel(EFormat destination, EFormat source, bool fullOpacity);
// The straight-alpha over of the normal table's plain loop, which reads nothing from the operation;
// null for a pair it does not serve.
RowKernel StraightOverKernel(EFormat destination, EFormat source);

}  // namespace blend
