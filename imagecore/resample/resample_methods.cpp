#include "imagecore/resample/resample_methods.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "imagecore/imageop/image_op.h"
#include "imagecore/imageop/row_helpers_p.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/resample/source_row_cache.h"
#include "imagecore/rowops/row_samples_p.h"

namespace {

constexpr double kEdge = kGeometryTolerance;
constexpr int32_t kSourceSlots = 4;

// Calls f(sample type, channel count) for a format of 8- or 16-bit channels with 1 to 4 of them;
// false for any other format.
template <class F>
bool WithSampleLayout(EFormat format, F&& f) {
    const CPixelFormat pf(format);
    const int channels = pf.GetChannelCount();
    if (channels < 1 || channels > 4 || pf.IsIndexed()) return false;
    auto dispatch = [&](auto sample) {
        using T = decltype(sample);
        switch (channels) {
            case 1: f(T{}, std::integral_constant<int, 1>{}); break;
            case 2: f(T{}, std::integral_constant<int, 2>{}); break;
            case 3: f(T{}, std::integral_constant<int, 3>{}); break;
            default: f(T{}, std::integral_constant<int, 4>{}); break;
        }
    };
    if (pf.Is8BitChannels()) dispatch(uint8_t{});
    else if (pf.Is16BitChannels()) dispatch(uint16_t{});
    else return false;
    return true;
}

template <class T>
bool Allocate(std::vector<T>& v, std::size_t n) {
    try {
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The channel count of a format the kernel families serve, else 0.
int32_t SampleChannels(EFormat format) {
    int32_t channels = 0;
    WithSampleLayout(format, [&](auto, auto c) { channels = decltype(c)::value; });
    return channels;
}

IntRect WholeImage(const CImageBuffer& image) { return {0, 0, image.GetWidth(), image.GetHeight()}; }

// S clipped to the source; false when nothing of it is left.
bool ClipToSource(CDoubleRect& s, const CImageBuffer& source) {
    const IntRect whole = WholeImage(source);
    CDoubleRect clipped;
    if (!IntersectRectWithDoubleRect(clipped, &whole, &s)) return false;
    if (clipped.right - clipped.left < kEdge || clipped.bottom - clipped.top < kEdge) return false;
    s = clipped;
    return true;
}

int32_t CopySameSize(CImageBuffer& destination, const IntRect& d, CImageBuffer& source, const IntRect& r) {
    return CopyImageRect(destination, d, source, r) ? 0 : keErrBadArgument;
}

int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// Positions in 1/32 pixel along one axis: whole pixel and phase.
struct AxisStep {
    int32_t pixel;
    int32_t phase;
};

// The phase is the low five bits: a negative step (a source narrower than one pixel spread over
// more) reaches positions just below 0, where `c % 32` would be negative and index before the tables.
AxisStep PhaseAt(double start, int32_t i, double step) {
    static_assert((kResamplePhases & (kResamplePhases - 1)) == 0, "phases are the low bits of a position");
    const int32_t c = Trunc((start + i * step) * kResamplePhases);
    return {c / kResamplePhases, c & (kResamplePhases - 1)};
}

double InterpolationStep(double sourceLength, int32_t destinationLength) {
    return destinationLength > 1 ? (sourceLength - 1) / (destinationLength - 1) : sourceLength;
}

// ---- nearest neighbour

int32_t RunConverted(CRowProcessor& processor, RowOpArgs& args, uint8_t* destination, const uint8_t* source,
                     int32_t width) {
    args.destination.width = args.source.width = width;
    args.destination.row = destination;
    args.source.row = source;
    return processor.Run(args).GetCode() ? keErrBadArgument : 0;
}

}  // namespace

EFormat ResampleWorkingFormat(EFormat source) {
    const CPixelFormat format(source);
    return format.IsIndexed() ? keFormatBGR : format.Premultiplied();
}

int32_t ResampleNearest(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& area,
                        CProgress* progress) {
    const EFormat destinationFormat = destination.GetAccessFormat();
    const EFormat sourceFormat = source.GetAccessFormat();
    const bool sameFormat = destinationFormat == sourceFormat;
    if (!sameFormat && CPixelFormat(destinationFormat).IsIndexed()) return keErrBadArgument;
    CDoubleRect s = area;
    if (d.IsEmpty() || !RectInsideImage(d, destination) || !ClipToSource(s, source)) return keErrBadArgument;

    CDoubleRect inner = s;
    inner.Inflate(-kEdge, -kEdge);
    IntRect r;
    inner.ToOuterRect(r);
    if (SameRectSize(d, r)) return CopySameSize(destination, d, source, r);

    const int32_t width = d.Width(), height = d.Height();
    const int32_t lastColumn = source.GetWidth() - 1, lastRow = source.GetHeight() - 1;
    std::vector<int32_t> columns;
    std::vector<uint8_t> buffer;
    if (!Allocate(columns, std::size_t(width))) return keErrOutOfMemory;
    const double sx = (s.right - s.left) / width, sy = (s.bottom - s.top) / height;
    for (int32_t i = 0; i < width; ++i) columns[std::size_t(i)] = std::clamp(Trunc(s.left + i * sx + kEdge), 0, lastColumn);

    const CRowCopyIndexed gather(columns.data());
    const CRowCopy copy;
    RowOpArgs gatherArgs;
    if (sameFormat) {
        gatherArgs.SetDestination(destination, d.left, 0);
    } else {
        gatherArgs.destination.format = sourceFormat;
        if (!Allocate(buffer, (std::size_t(width) * CPixelFormat(sourceFormat).GetBitsPerPixel() + 7) / 8))
            return keErrOutOfMemory;
    }
    gatherArgs.SetSource(source, 0, 0);
    CRowProcessor gatherer;
    if (!gatherer.Bind(gather, gatherArgs, keKernelBest)) return keErrBadArgument;

    RowOpArgs convertArgs;
    convertArgs.SetDestination(destination, d.left, 0);
    convertArgs.SetSource(source, 0, 0);
    CRowProcessor converter;
    if (!sameFormat && !converter.Bind(copy, convertArgs, keKernelBest)) return keErrBadArgument;
    RowOpArgs repeatArgs;
    repeatArgs.SetDestination(destination, d.left, 0);
    repeatArgs.SetSource(destination, d.left, 0);
    CRowProcessor repeater;
    if (!repeater.Bind(copy, repeatArgs, keKernelBest)) return keErrBadArgument;

    CRowProgress rows(progress, height);
    int32_t previous = -1;
    for (int32_t k = 0; k < height; ++k) {
        if (rows.StopBefore(k)) return keErrAborted;
        const int32_t y = std::clamp(Trunc(s.top + k * sy + kEdge), 0, lastRow);
        CHeldRow to(destination, d.top + k, d.left, width);
        if (!to.Row()) return keErrBadArgument;
        if (y == previous) {
            CHeldRow above(destination, d.top + k - 1, d.left, width);
            if (!above.Row() || RunConverted(repeater, repeatArgs, to.Row(), above.Row(), width)) return keErrBadArgument;
            continue;
        }
        CHeldRow from(source, y, 0, source.GetWidth());
        if (!from.Row()) return keErrBadArgument;
        uint8_t* gathered = sameFormat ? to.Row() : buffer.data();
        if (RunConverted(gatherer, gatherArgs, gathered, from.Row(), width)) return keErrBadArgument;
        if (!sameFormat && RunConverted(converter, convertArgs, to.Row(), gathered, width)) return keErrBadArgument;
        previous = y;
    }
    return 0;
}

// ---- weight tables

const BilinearQuad* GetBilinearWeights() {
    static const std::vector<BilinearQuad> table = [] {
        std::vector<BilinearQuad> quads(kResamplePhases * kResamplePhases);
        for (int32_t fy = 0; fy < kResamplePhases; ++fy)
            for (int32_t fx = 0; fx < kResamplePhases; ++fx) {
                const int32_t w00 = (32 - fx) * (32 - fy) / 4, w01 = fx * (32 - fy) / 4, w10 = (32 - fx) * fy / 4;
                quads[std::size_t(fy * kResamplePhases + fx)] = {uint16_t(w00), uint16_t(w01), uint16_t(w10),
                                                                 uint16_t(256 - w00 - w01 - w10)};
            }
        return quads;
    }();
    return table.data();
}

namespace {

// Cubic convolution with a = -1, taps at distances 1 + t, t, 1 - t and 2 - t.
double CubicTap(int tap, double t) {
    switch (tap) {
        case 0: return -t + 2 * t * t - t * t * t;
        case 1: return 1 - 2 * t * t + t * t * t;
        case 2: return t + t * t - t * t * t;
        default: return -t * t + t * t * t;
    }
}

}  // namespace

const int16_t* GetBicubicWeights() {
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> sets(kResamplePhases * kResamplePhases * 16);
        for (int32_t p = 0; p < kResamplePhases; ++p)
            for (int32_t q = 0; q < kResamplePhases; ++q) {
                int16_t* set = &sets[std::size_t((p * kResamplePhases + q) * 16)];
                int32_t sum = 0;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) {
                        set[r * 4 + c] = int16_t(Trunc(CubicTap(r, p / 32.0) * CubicTap(c, q / 32.0) * kBicubicOne));
                        sum += set[r * 4 + c];
                    }
                set[5] = int16_t(set[5] + kBicubicOne - sum);
            }
        return sets;
    }();
    return table.data();
}

// ---- bilinear and bicubic

namespace {

// The caches of an interpolating method: source rows in the working format, the destination row
// written back through one slot.
struct InterpolationCaches {
    CSourceRowCache source;
    CSourceRowCache destination;
    bool Open(CImageBuffer& destinationImage, CImageBuffer& sourceImage, EFormat working) {
        return source.Open(sourceImage, working, kSourceSlots, keRowCacheRead) &&
               destination.Open(destinationImage, working, 1, keRowCacheWriteBack);
    }
};

// A row taken from a cache for a scope.
class CCachedRow {
public:
    CCachedRow(CSourceRowCache& cache, int32_t row, int32_t x, int32_t width)
        : cache_(cache), row_(row), pixels_(cache.Get(row, x, width)) {}
    CCachedRow(const CCachedRow&) = delete;
    CCachedRow& operator=(const CCachedRow&) = delete;
    ~CCachedRow() {
        if (pixels_) cache_.Release(row_);
    }
    uint8_t* Pixels() const { return pixels_; }

private:
    CSourceRowCache& cache_;
    int32_t row_;
    uint8_t* pixels_;
};

// What bilinear and bicubic share: the working format, R (the covering rectangle of S nudged
// inward), which must lie in the source while D lies in the destination, and the steps between
// destination pixels. `copied` is set when D and R have the same size and the copy is done.
struct InterpolationPlan {
    EFormat working = keFormatNone;
    IntRect r;
    double stepX = 0;
    double stepY = 0;
};

int32_t PlanInterpolation(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                          InterpolationPlan& plan, bool& copied) {
    copied = false;
    plan.working = ResampleWorkingFormat(source.GetAccessFormat());
    if (!SampleChannels(plan.working)) return keErrBadArgument;
    CDoubleRect moved = s;
    moved.Offset(kEdge, kEdge);
    moved.ToOuterRect(plan.r);
    if (d.IsEmpty() || plan.r.IsEmpty() || !RectInsideImage(plan.r, source) || !RectInsideImage(d, destination))
        return keErrBadArgument;
    if (SameRectSize(d, plan.r)) {
        copied = true;
        return CopySameSize(destination, d, source, plan.r);
    }
    plan.stepX = InterpolationStep(s.right - s.left, d.Width());
    plan.stepY = InterpolationStep(s.bottom - s.top, d.Height());
    return 0;
}

struct BilinearColumn {
    int32_t x;
    int32_t next;  // x + 1, or x itself in a one-pixel-wide source
    int32_t phase;
};

template <class T, int C>
void BilinearRow(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const std::vector<BilinearColumn>& columns,
                 const BilinearQuad* quads) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const BilinearColumn& col = columns[i];
        const BilinearQuad& q = quads[col.phase];
        for (int c = 0; c < C; ++c) {
            const std::size_t a = std::size_t(col.x) * C + c, b = std::size_t(col.next) * C + c;
            const uint32_t v = q.w00 * uint32_t(LoadSample<T>(top, a)) + q.w01 * uint32_t(LoadSample<T>(top, b)) +
                               q.w10 * uint32_t(LoadSample<T>(bottom, a)) + q.w11 * uint32_t(LoadSample<T>(bottom, b));
            StoreSample<T>(out, i * C + c, (v + 128) >> 8);
        }
    }
}

}  // namespace

int32_t ResampleBilinear(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                         CProgress* progress) {
    if (CPixelFormat(destination.GetAccessFormat()).IsIndexed()) return keErrBadArgument;
    InterpolationPlan plan;
    bool copied;
    if (const int32_t code = PlanInterpolation(destination, source, d, s, plan, copied); code || copied) return code;
    const EFormat working = plan.working;
    const double a = plan.stepX, b = plan.stepY;
    const int32_t width = d.Width(), height = d.Height();
    const int32_t sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    std::vector<BilinearColumn> columns;
    if (!Allocate(columns, std::size_t(width))) return keErrOutOfMemory;
    for (int32_t i = 0; i < width; ++i) {
        AxisStep at = PhaseAt(s.left, i, a);
        if (at.pixel < 0) at = {0, 0};
        else if (at.pixel >= sourceWidth - 1) at = {std::max(sourceWidth - 2, 0), sourceWidth > 1 ? 31 : 0};
        columns[std::size_t(i)] = {at.pixel, std::min(at.pixel + 1, sourceWidth - 1), at.phase};
    }

    InterpolationCaches caches;
    if (!caches.Open(destination, source, working)) return keErrOutOfMemory;
    const BilinearQuad* quads = GetBilinearWeights();
    CRowProgress rows(progress, height);
    for (int32_t k = 0; k < height; ++k) {
        if (rows.StopBefore(k)) return keErrAborted;
        AxisStep at = PhaseAt(s.top, k, b);
        int32_t top = at.pixel, bottom = at.pixel + 1;
        if (at.pixel < 0) top = bottom = 0, at.phase = 0;
        else if (at.pixel >= sourceHeight - 1) top = bottom = sourceHeight - 1, at.phase = 0;
        CCachedRow upper(caches.source, top, 0, sourceWidth);
        CCachedRow lower(caches.source, bottom, 0, sourceWidth);
        CCachedRow out(caches.destination, d.top + k, d.left, width);
        if (!upper.Pixels() || !lower.Pixels() || !out.Pixels()) return keErrBadArgument;
        const BilinearQuad* phaseQuads = quads + at.phase * kResamplePhases;
        WithSampleLayout(working, [&](auto sample, auto channels) {
            BilinearRow<decltype(sample), decltype(channels)::value>(out.Pixels(), upper.Pixels(), lower.Pixels(), columns,
                                                                    phaseQuads);
        });
    }
    return 0;
}

namespace {

// The four source columns each destination column reads, clamped into the source.
struct BicubicColumn {
    int32_t taps[4];
    int32_t phase;
};

template <class T, int C>
void BicubicRow(uint8_t* out, const uint8_t* const (&rows)[4], const std::vector<BicubicColumn>& columns,
                const int16_t* phaseSets) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const BicubicColumn& col = columns[i];
        const int16_t* w = phaseSets + col.phase * 16;
        for (int c = 0; c < C; ++c) {
            int32_t sum = 0;
            for (int r = 0; r < 4; ++r)
                for (int t = 0; t < 4; ++t) {
                    int32_t v = LoadSample<T>(rows[r], std::size_t(col.taps[t]) * C + c);
                    if constexpr (sizeof(T) == 2) v >>= 2;
                    sum += w[r * 4 + t] * v;
                }
            const int32_t v = (sum + 8192) >> 14;
            uint32_t packed;
            if constexpr (sizeof(T) == 1) packed = uint32_t(std::clamp(v, 0, 255));
            else packed = v < 0 ? 0 : v >= 16384 ? 65535 : uint32_t(v) * 4;
            StoreSample<T>(out, i * C + c, packed);
        }
    }
}

}  // namespace

int32_t ResampleBicubic(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& s,
                        CProgress* progress) {
    InterpolationPlan plan;
    bool copied;
    if (const int32_t code = PlanInterpolation(destination, source, d, s, plan, copied); code || copied) return code;
    const EFormat working = plan.working;
    const IntRect& r = plan.r;
    const double a = plan.stepX, b = plan.stepY;
    const int32_t width = d.Width(), height = d.Height();
    const int32_t sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    std::vector<BicubicColumn> columns;
    if (!Allocate(columns, std::size_t(width))) return keErrOutOfMemory;
    for (int32_t i = 0; i < width; ++i) {
        AxisStep at = PhaseAt(s.left, i, a);
        at.pixel -= r.left;
        if (at.pixel < 0) at = {0, 0};
        else if (at.pixel > r.Width() - 1) at = {r.Width() - 1, 31};
        BicubicColumn& col = columns[std::size_t(i)];
        col.phase = at.phase;
        // Tap t reads column r.left + x - 1 + t; columns left of 0 or from the source's width on
        // repeat the edge column.
        for (int t = 0; t < 4; ++t) col.taps[t] = std::clamp(r.left + at.pixel - 1 + t, 0, sourceWidth - 1);
    }

    InterpolationCaches caches;
    if (!caches.Open(destination, source, working)) return keErrOutOfMemory;
    const int16_t* sets = GetBicubicWeights();
    const int32_t last = sourceHeight - 1;
    CRowProgress rows(progress, height);
    for (int32_t k = 0; k < height; ++k) {
        if (rows.StopBefore(k)) return keErrAborted;
        const AxisStep at = PhaseAt(s.top, k, b);
        const int32_t j = at.pixel;
        int32_t taps[4];
        if (j < 1) taps[0] = 0, taps[1] = 0, taps[2] = std::min(1, last), taps[3] = std::min(2, last);
        else if (j < sourceHeight - 2) taps[0] = j - 1, taps[1] = j, taps[2] = j + 1, taps[3] = j + 2;
        else if (j == sourceHeight - 2) taps[0] = std::max(j - 1, 0), taps[1] = j, taps[2] = last, taps[3] = last;
        else taps[0] = taps[1] = taps[2] = taps[3] = last;
        CCachedRow t0(caches.source, taps[0], 0, sourceWidth), t1(caches.source, taps[1], 0, sourceWidth);
        CCachedRow t2(caches.source, taps[2], 0, sourceWidth), t3(caches.source, taps[3], 0, sourceWidth);
        CCachedRow out(caches.destination, d.top + k, d.left, width);
        if (!t0.Pixels() || !t1.Pixels() || !t2.Pixels() || !t3.Pixels() || !out.Pixels()) return keErrBadArgument;
        const uint8_t* const tapRows[4] = {t0.Pixels(), t1.Pixels(), t2.Pixels(), t3.Pixels()};
        const int16_t* phaseSets = sets + at.phase * kResamplePhases * 16;
        WithSampleLayout(working, [&](auto sample, auto channels) {
            BicubicRow<decltype(sample), decltype(channels)::value>(out.Pixels(), tapRows, columns, phaseSets);
        });
    }
    return 0;
}

// ---- area averaging

std::unique_ptr<int32_t[]> BuildBoxWeights(int32_t& stride, int32_t count, double start, double end, double origin,
                                           int32_t total) {
    if (count <= 0) return nullptr;
    const double step = (end - start) / count;
    if (!(step > 0) || !std::isfinite(step) || step > 1e9) return nullptr;
    stride = static_cast<int32_t>(std::ceil(step)) + 3;
    std::unique_ptr<int32_t[]> weights(new (std::nothrow) int32_t[std::size_t(count) * std::size_t(stride)]());
    if (!weights) return nullptr;
    const double scale = total / step;
    for (int32_t i = 0; i < count; ++i) {
        int32_t* entry = weights.get() + std::size_t(i) * std::size_t(stride);
        const double x0 = start + i * step - origin, x1 = x0 + step;
        const int32_t first = Trunc(x0);
        entry[0] = first;
        if (x1 < first + 1) {
            entry[1] = 1;
            entry[2] = total;
            continue;
        }
        const double firstExact = (first + 1 - x0) * scale;
        entry[2] = Trunc(firstExact + 0.000001);
        double fraction = firstExact - entry[2];
        int32_t taps = 1;
        for (double p = first + 1; taps < stride - 2;) {
            const double length = p + 1 < x1 ? 1 : x1 - p;
            if (std::fabs(length) < kEdge) break;
            const double exact = length * scale;
            int32_t weight = Trunc(exact);
            fraction += exact - weight;
            if (fraction >= 0.999999) {
                const int32_t carried = Trunc(fraction + 0.000001);
                weight += carried;
                fraction -= carried;
            }
            entry[2 + taps++] = weight;
            p += length;
        }
        entry[1] = taps;
        int32_t sum = 0;
        for (int32_t t = 0; t < taps; ++t) sum += entry[2 + t];
        entry[2] += total - sum;
    }
    return weights;
}

namespace {

constexpr int32_t kBoxTotal = 65536;

template <class T, int C>
void AccumulateRow(std::vector<uint32_t>& accumulator, const uint8_t* row, uint32_t weight) {
    for (std::size_t e = 0; e < accumulator.size(); ++e) accumulator[e] += weight * uint32_t(LoadSample<T>(row, e));
}

template <class T, int C>
void AverageColumns(uint8_t* out, const std::vector<uint32_t>& accumulator, const int32_t* weights, int32_t stride,
                    int32_t width, int32_t columns) {
    for (int32_t i = 0; i < width; ++i) {
        const int32_t* entry = weights + std::size_t(i) * std::size_t(stride);
        for (int c = 0; c < C; ++c) {
            uint32_t sum = 0;
            for (int32_t t = 0; t < entry[1]; ++t) {
                const int32_t column = std::clamp(entry[0] + t, 0, columns - 1);
                sum += uint32_t(entry[2 + t]) * accumulator[std::size_t(column) * C + c];
            }
            StoreSample<T>(out, std::size_t(i) * C + c, sum >> 16);
        }
    }
}

}  // namespace

int32_t ResampleAreaAverage(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& area,
                            CProgress* progress) {
    // The kernels run on the working format's rows, so its layout decides.
    const EFormat working = ResampleWorkingFormat(source.GetAccessFormat());
    const int32_t channels = SampleChannels(working);
    if (!channels) return keErrBadArgument;
    CDoubleRect s = area;
    if (d.IsEmpty() || !RectInsideImage(d, destination) || !ClipToSource(s, source)) return keErrBadArgument;

    CDoubleRect inner = s;
    inner.Inflate(-kEdge, -kEdge);
    IntRect g;
    inner.ToOuterRect(g);
    if (IsNear(d.Width(), s.right - s.left) && IsNear(d.Height(), s.bottom - s.top) && IsNear(s.left, g.left) &&
        IsNear(s.top, g.top))
        return CopySameSize(destination, d, source, g);

    const int32_t width = d.Width(), height = d.Height();
    int32_t strideX = 0, strideY = 0;
    const std::unique_ptr<int32_t[]> across = BuildBoxWeights(strideX, width, s.left, s.right, g.left, kBoxTotal);
    const std::unique_ptr<int32_t[]> down = BuildBoxWeights(strideY, height, s.top, s.bottom, 0, kBoxTotal);
    std::vector<uint32_t> accumulator;
    if (!across || !down || !Allocate(accumulator, std::size_t(channels) * std::size_t(g.Width())))
        return keErrOutOfMemory;

    InterpolationCaches caches;
    if (!caches.Open(destination, source, working)) return keErrOutOfMemory;
    CRowProgress rows(progress, height);
    for (int32_t k = 0; k < height; ++k) {
        if (rows.StopBefore(k)) return keErrAborted;
        std::fill(accumulator.begin(), accumulator.end(), 0u);
        const int32_t* entry = down.get() + std::size_t(k) * std::size_t(strideY);
        for (int32_t t = 0; t < entry[1]; ++t) {
            const int32_t y = std::clamp(entry[0] + t, g.top, g.bottom - 1);
            CCachedRow row(caches.source, y, g.left, g.Width());
            if (!row.Pixels()) return keErrBadArgument;
            WithSampleLayout(working, [&](auto sample, auto c) {
                AccumulateRow<decltype(sample), decltype(c)::value>(accumulator, row.Pixels(), uint32_t(entry[2 + t]));
            });
        }
        for (uint32_t& word : accumulator) word >>= 16;
        CCachedRow out(caches.destination, d.top + k, d.left, width);
        if (!out.Pixels()) return keErrBadArgument;
        WithSampleLayout(working, [&](auto sample, auto c) {
            AverageColumns<decltype(sample), decltype(c)::value>(out.Pixels(), accumulator, across.get(), strideX, width,
                                                                 g.Width());
        });
    }
    return 0;
}

// ---- sampled average

namespace {

template <class T, int C>
void SampleRow(uint8_t* out, const std::vector<const uint8_t*>& rows, const std::vector<int32_t>& offsets,
               const std::vector<int32_t>& gridRows, const std::vector<int32_t>& gridColumns, uint64_t factor) {
    for (std::size_t i = 0; i < offsets.size(); ++i)
        for (int c = 0; c < C; ++c) {
            uint64_t sum = 0;
            for (std::size_t n = 0; n < gridRows.size(); ++n)
                sum += LoadSample<T>(rows[std::size_t(gridRows[n])], std::size_t(offsets[i] + gridColumns[n] * C + c));
            StoreSample<T>(out, i * C + c, uint32_t((sum * factor + 0x7FFFFFFF) >> 31));
        }
}

}  // namespace

int32_t ResampleSampledAverage(CImageBuffer& destination, CImageBuffer& source, const IntRect& d, const CDoubleRect& area,
                               CProgress* progress, int32_t sampleCount) {
    const EFormat format = source.GetAccessFormat();
    const int32_t channels = SampleChannels(format);
    if (!channels || destination.GetAccessFormat() != format || sampleCount < 1) return keErrBadArgument;
    CDoubleRect s = area;
    if (d.IsEmpty() || !RectInsideImage(d, destination) || !ClipToSource(s, source)) return keErrBadArgument;
    const int32_t width = d.Width(), height = d.Height();
    const double sx = (s.right - s.left) / width, sy = (s.bottom - s.top) / height;
    if (sx < 2 || sy < 2) return keErrBadArgument;

    const int32_t lastColumn = source.GetWidth() - 1, lastRow = source.GetHeight() - 1;
    const int32_t gridColumnCount = Trunc(sx - 1), gridRowCount = Trunc(sy - 1);
    const int32_t samples = std::min(sampleCount, gridColumnCount * gridRowCount);
    const int32_t step = gridColumnCount * gridRowCount / samples;
    std::vector<int32_t> offsets, gridRows, gridColumns;
    std::vector<const uint8_t*> rowPointers;
    if (!Allocate(offsets, std::size_t(width)) || !Allocate(gridRows, std::size_t(samples)) ||
        !Allocate(gridColumns, std::size_t(samples)) || !Allocate(rowPointers, std::size_t(gridRowCount)))
        return keErrOutOfMemory;
    for (int32_t i = 0; i < width; ++i) {
        // The last grid column of the cell stays inside the source.
        const int32_t x = std::min(Trunc(std::ceil(s.left + i * sx - kEdge)), lastColumn - (gridColumnCount - 1));
        offsets[std::size_t(i)] = std::max(x, 0) * channels;
    }
    for (int32_t n = 0; n < samples; ++n) {
        gridRows[std::size_t(n)] = n * step / gridColumnCount;
        gridColumns[std::size_t(n)] = n * step % gridColumnCount;
    }
    const uint64_t factor = (uint64_t{1} << 31) / uint64_t(samples);

    CRowProgress rows(progress, height);
    for (int32_t k = 0; k < height; ++k) {
        if (rows.StopBefore(k)) return keErrAborted;
        const int32_t top = std::max(std::min(Trunc(std::ceil(s.top + k * sy - kEdge)), lastRow - (gridRowCount - 1)), 0);
        std::vector<std::unique_ptr<CHeldRow>> held;
        for (int32_t r = 0; r < gridRowCount; ++r) {
            held.push_back(std::make_unique<CHeldRow>(source, top + r, 0, source.GetWidth()));
            if (!held.back()->Row()) return keErrBadArgument;
            rowPointers[std::size_t(r)] = held.back()->Row();
        }
        CHeldRow out(destination, d.top + k, d.left, width);
        if (!out.Row()) return keErrBadArgument;
        WithSampleLayout(format, [&](auto sample, auto c) {
            SampleRow<decltype(sample), decltype(c)::value>(out.Row(), rowPointers, offsets, gridRows, gridColumns, factor);
        });
    }
    return 0;
}
