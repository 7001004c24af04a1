#include "drawing/raster/coverage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <new>

#include "drawing/geometry/pipeline.h"
#include "imagecore/vector/vector_ops.h"

namespace {

// Box filter: alpha = (m × d + r) >> 8 with d = 65280 / k², so that all k² sub-pixels give 255.
constexpr int32_t kBoxScale = 65280;
constexpr int32_t kTentFactor = 4;
constexpr uint16_t kCoveredWord = 0xFFFF;
constexpr int32_t kKernelTotal = 65535;
constexpr double kGaussianSigmaPerSize = 0.33;
// Coordinates a mask may reach, in pixels: with 8 sub-pixels a pixel they stay well inside 32 bits.
constexpr double kFarPixels = 1 << 22;

// The tent's weights by sub-pixel distance (dy, dx) from a pixel's top-left sub-pixel corner: a cone
// of radius 4 whose 8 × 8 footprint sums to 65512.
constexpr uint16_t kTentWeights[5][5] = {
    {3912, 2934, 1956, 978, 0},
    {2934, 2529, 1725, 819, 0},
    {1956, 1725, 1145, 385, 0},
    {978, 819, 385, 0, 0},
    {0, 0, 0, 0, 0},
};

std::mutex g_kernelLock;
FilterKernel g_kernel;

struct PixelGrid {
    int32_t factor;
    int32_t left;  // pixel coordinates of the clip's top-left
    int32_t top;
    int32_t width;  // in sub-pixels
    int32_t pixelWidth;
};

PixelGrid GridOf(const CScanConverter::CSpanIterator& spans) {
    const IntRect& clip = spans.Clip();
    const int32_t k = spans.Factor();
    const int32_t width = clip.right - clip.left;
    return {k, clip.left / k, clip.top / k, width, (width + k - 1) / k};
}

// Visits the covered sub-pixel columns of one span row, clipped to the grid.
template <class Visit>
void ForEachSpan(const ScanSpan* spans, int32_t count, int32_t width, Visit&& visit) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t start = std::max(spans[i].start, 0);
        const int32_t end = std::min(spans[i].end, width);
        if (start < end) visit(start, end);
    }
}

// Feeds every sub-pixel row to addRow(y, spans, count) and, after each pixel row's last sub-row (or
// the last row delivered), calls flush(pixel row).
template <class AddRow, class Flush>
void WalkPixelRows(CScanConverter::CSpanIterator& it, int32_t k, AddRow&& addRow, Flush&& flush) {
    const ScanSpan* spans = nullptr;
    int32_t count = 0;
    int32_t y = 0;
    for (; it.NextRow(spans, count); ++y) {
        addRow(y, spans, count);
        if ((y + 1) % k == 0) flush(y / k);
    }
    if (y % k != 0) flush(y / k);
}

void RenderAliased(CScanConverter::CSpanIterator& it, ISpanSink& sink) {
    const PixelGrid grid = GridOf(it);
    const ScanSpan* spans = nullptr;
    int32_t count = 0;
    for (int32_t y = 0; it.NextRow(spans, count); ++y)
        ForEachSpan(spans, count, grid.width, [&](int32_t start, int32_t end) {
            sink.FillSpan(grid.left + start, grid.top + y, 255, end - start);
        });
}

void RenderBox(CScanConverter::CSpanIterator& it, ISpanSink& sink) {
    const PixelGrid grid = GridOf(it);
    const int32_t k = grid.factor;
    const int32_t d = kBoxScale / (k * k);
    const int32_t r = kBoxScale - k * k * d;
    std::vector<uint16_t> counters(static_cast<std::size_t>(grid.width), 0);
    std::vector<uint8_t> alphas(static_cast<std::size_t>(grid.pixelWidth), 0);
    int32_t first = INT_MAX, last = -1;
    auto flush = [&](int32_t pixelRow) {
        if (last < 0) return;
        const int32_t p0 = first / k;
        const int32_t p1 = (last + k - 1) / k;
        for (int32_t p = p0; p < p1; ++p) {
            int32_t m = 0;
            for (int32_t j = p * k; j < std::min((p + 1) * k, grid.width); ++j) m += counters[static_cast<std::size_t>(j)];
            alphas[static_cast<std::size_t>(p - p0)] = static_cast<uint8_t>((m * d + r) >> 8);
        }
        sink.FillCoverageRun(grid.left + p0, grid.top + pixelRow, alphas.data(), p1 - p0);
        std::fill(counters.begin() + p0 * k, counters.begin() + std::min(p1 * k, grid.width), 0);
        first = INT_MAX;
        last = -1;
    };
    WalkPixelRows(it, k, [&](int32_t, const ScanSpan* spans, int32_t count) {
        ForEachSpan(spans, count, grid.width, [&](int32_t start, int32_t end) {
            for (int32_t j = start; j < end; ++j) ++counters[static_cast<std::size_t>(j)];
            first = std::min(first, start);
            last = std::max(last, end);
        });
    }, flush);
}

void RenderTent(CScanConverter::CSpanIterator& it, ISpanSink& sink) {
    const PixelGrid grid = GridOf(it);
    if (grid.factor != kTentFactor) return;
    const std::size_t size = static_cast<std::size_t>(grid.pixelWidth) + 1;
    std::vector<uint32_t> current(size, 0), next(size, 0);
    std::vector<uint8_t> alphas(size, 0);
    // Pixel columns touched by the current row's spans and by those of the row above.
    int32_t touchedFirst = INT_MAX, touchedLast = -1;
    int32_t nextFirst = INT_MAX, nextLast = -1;
    auto flush = [&](int32_t pixelRow) {
        if (touchedLast >= 0) {
            const int32_t last = std::min(touchedLast + 1, grid.pixelWidth - 1);
            for (int32_t x = touchedFirst; x <= last; ++x)
                alphas[static_cast<std::size_t>(x - touchedFirst)] =
                    static_cast<uint8_t>(std::min<uint32_t>(current[static_cast<std::size_t>(x)] >> 8, 255));
            if (last >= touchedFirst)
                sink.FillCoverageRun(grid.left + touchedFirst, grid.top + pixelRow, alphas.data(), last - touchedFirst + 1);
        }
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
        touchedFirst = nextFirst;
        touchedLast = nextLast;
        nextFirst = INT_MAX;
        nextLast = -1;
    };
    // What would fall below the last pixel row stays in the next row's accumulators and is dropped.
    WalkPixelRows(it, kTentFactor, [&](int32_t y, const ScanSpan* spans, int32_t count) {
        const int32_t phase = y % kTentFactor;
        ForEachSpan(spans, count, grid.width, [&](int32_t start, int32_t end) {
            for (int32_t j = start; j < end; ++j) {
                const std::size_t q = static_cast<std::size_t>(j / kTentFactor);
                const int32_t offset = j % kTentFactor;
                current[q] += kTentWeights[phase][offset];
                current[q + 1] += kTentWeights[phase][kTentFactor - offset];
                next[q] += kTentWeights[kTentFactor - phase][offset];
                next[q + 1] += kTentWeights[kTentFactor - phase][kTentFactor - offset];
            }
            touchedFirst = std::min(touchedFirst, start / kTentFactor);
            touchedLast = std::max(touchedLast, (end - 1) / kTentFactor);
            nextFirst = std::min(nextFirst, start / kTentFactor);
            nextLast = std::max(nextLast, (end - 1) / kTentFactor);
        });
    }, flush);
}

void RenderKernel(CScanConverter::CSpanIterator& it, ISpanSink& sink, int32_t type) {
    const PixelGrid grid = GridOf(it);
    const int32_t k = grid.factor;
    const FilterKernel kernel = GetFilterKernel(type, k);
    const U16VectorOps& ops = GetU16VectorOps();
    const std::size_t width = static_cast<std::size_t>(grid.width);
    std::vector<std::vector<uint16_t>> pattern(static_cast<std::size_t>(k), std::vector<uint16_t>(width));
    for (int32_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < width; ++j)
            pattern[static_cast<std::size_t>(i)][j] = kernel.weights[static_cast<std::size_t>(i * k) + j % static_cast<std::size_t>(k)];
    std::vector<uint16_t> work(width), sums(width);
    std::vector<uint8_t> alphas(static_cast<std::size_t>(grid.pixelWidth));
    bool any = false;
    auto flush = [&](int32_t pixelRow) {
        if (any) {
            for (int32_t p = 0; p < grid.pixelWidth; ++p) {
                uint32_t o = 0;
                for (int32_t j = p * k; j < std::min((p + 1) * k, grid.width); ++j) o += sums[static_cast<std::size_t>(j)];
                alphas[static_cast<std::size_t>(p)] = static_cast<uint8_t>(std::min<uint32_t>(o, kKernelTotal) >> 8);
            }
            for (int32_t p = 0; p < grid.pixelWidth;) {
                const uint8_t alpha = alphas[static_cast<std::size_t>(p)];
                int32_t q = p + 1;
                while (q < grid.pixelWidth && alphas[static_cast<std::size_t>(q)] == alpha) ++q;
                if (alpha != 0) sink.FillSpan(grid.left + p, grid.top + pixelRow, alpha, q - p);
                p = q;
            }
        }
        ops.fillWord(sums.data(), 0, width);
        any = false;
    };
    WalkPixelRows(it, k, [&](int32_t y, const ScanSpan* spans, int32_t count) {
        ops.fillWord(work.data(), 0, width);
        ForEachSpan(spans, count, grid.width, [&](int32_t start, int32_t end) {
            ops.fillWord(work.data() + start, kCoveredWord, static_cast<std::size_t>(end - start));
            any = true;
        });
        ops.bitAnd(work.data(), pattern[static_cast<std::size_t>(y % k)].data(), width);
        ops.add(sums.data(), work.data(), width);
    }, flush);
}

FilterKernel BuildKernel(int32_t type, int32_t size) {
    FilterKernel kernel;
    kernel.type = type;
    kernel.size = size;
    const double centre = (size - 1) / 2.0;
    std::vector<double> weights(static_cast<std::size_t>(size * size));
    double total = 0;
    for (int32_t i = 0; i < size; ++i)
        for (int32_t j = 0; j < size; ++j) {
            const double di = i - centre, dj = j - centre;
            double w;
            if (type == keAntialiasCone) {
                w = std::max(0.0, 1 - std::sqrt(di * di + dj * dj) / size);
            } else if (type == keAntialiasGaussian) {
                const double sigma = size * kGaussianSigmaPerSize;
                w = std::exp(-(di * di + dj * dj) / (2 * sigma * sigma));
            } else {
                w = 1.0 / (size * size);
            }
            weights[static_cast<std::size_t>(i * size + j)] = w;
            total += w;
        }
    int32_t sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double w = total > 0 ? weights[i] / total : weights[i];
        kernel.weights[i] = static_cast<uint16_t>(std::trunc(kKernelTotal * w));
        sum += kernel.weights[i];
    }
    kernel.weights[static_cast<std::size_t>(size * size / 2)] += static_cast<uint16_t>(kKernelTotal - sum);
    return kernel;
}

// --- masks

class CPathCoverage : public ICoverage {
public:
    explicit CPathCoverage(CScanConverter* converter) : converter_(converter) {}
    ~CPathCoverage() override { ReleasePath(converter_); }
    ICoverage* Clone() override { return nullptr; }
    bool Render(ISpanSink& sink, int32_t mode) override {
        RenderCoverage(*converter_, sink, mode);
        return true;
    }
    bool IsResolved() override { return false; }
    ICoverage* ToRunMask(int32_t mode) override;
    IntRect GetBounds() override { return converter_->GetBounds(); }
    void Translate(int32_t dx, int32_t dy) override { converter_->Translate(dx, dy); }
    bool IntersectsRect(const IntRect&) override { return false; }
    CScanConverter& Converter() { return *converter_; }

private:
    CScanConverter* converter_;
};

class CRectCoverage : public ICoverage {
public:
    CRectCoverage(const CDoubleRect& rect, int32_t supersampling) : rect_(rect), supersampling_(supersampling) {
        rect_.ToOuterRect(outer_);
    }
    ICoverage* Clone() override { return new (std::nothrow) CRectCoverage(rect_, supersampling_); }
    bool Render(ISpanSink& sink, int32_t mode) override;
    bool IsResolved() override { return true; }
    ICoverage* ToRunMask(int32_t) override { return nullptr; }
    IntRect GetBounds() override { return outer_; }
    void Translate(int32_t dx, int32_t dy) override {
        rect_.Offset(dx, dy);
        rect_.ToOuterRect(outer_);
    }
    bool IntersectsRect(const IntRect& rect) override {
        IntRect overlap;
        return IntersectIntRects(overlap, outer_, rect);
    }

private:
    CDoubleRect rect_;
    IntRect outer_;
    int32_t supersampling_;
};

struct CoverageRun {
    int32_t x;
    int32_t length;
    uint8_t alpha;
};

class CRunCoverage : public ICoverage, public ISpanSink {
public:
    explicit CRunCoverage(const IntRect& box) : box_(box), rows_(static_cast<std::size_t>(std::max(box.Height(), 0))) {}
    ICoverage* Clone() override { return nullptr; }
    bool Render(ISpanSink& sink, int32_t) override {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            for (const CoverageRun& run : rows_[row])
                sink.FillSpan(box_.left + run.x, box_.top + static_cast<int32_t>(row), run.alpha, run.length);
        return true;
    }
    bool IsResolved() override { return true; }
    ICoverage* ToRunMask(int32_t) override { return nullptr; }
    IntRect GetBounds() override { return box_; }
    void Translate(int32_t dx, int32_t dy) override {
        box_.left += dx;
        box_.right += dx;
        box_.top += dy;
        box_.bottom += dy;
    }
    bool IntersectsRect(const IntRect& rect) override {
        const int32_t top = std::max(rect.top, box_.top);
        const int32_t bottom = std::min(rect.bottom, box_.bottom);
        for (int32_t y = top; y < bottom; ++y)
            for (const CoverageRun& run : rows_[static_cast<std::size_t>(y - box_.top)]) {
                const int32_t x = box_.left + run.x;
                if (x < rect.right && rect.left < x + run.length) return true;
            }
        return false;
    }

    // Recording.
    void FillSpan(int32_t x, int32_t y, uint8_t alpha, int32_t length) override {
        if (y < box_.top || y >= box_.bottom || length <= 0) return;
        std::vector<CoverageRun>& runs = rows_[static_cast<std::size_t>(y - box_.top)];
        x -= box_.left;
        if (!runs.empty()) {
            CoverageRun& last = runs.back();
            if (last.alpha == alpha && x < last.x + last.length && last.x < x + length) {
                const int32_t end = std::max(last.x + last.length, x + length);
                last.x = std::min(last.x, x);
                last.length = end - last.x;
                return;
            }
        }
        if (runs.size() < 2 * static_cast<std::size_t>(std::max(box_.Width(), 0))) runs.push_back({x, length, alpha});
    }

private:
    IntRect box_;
    std::vector<std::vector<CoverageRun>> rows_;
};

ICoverage* CPathCoverage::ToRunMask(int32_t mode) {
    try {
        CRunCoverage* runs = new CRunCoverage(converter_->GetBounds());
        try {
            RenderCoverage(*converter_, *runs, mode);
        } catch (...) {
            runs->Release();
            throw;
        }
        return runs;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// One axis of a rectangle as up to three pieces: a partial first pixel, whole pixels, a partial
// last pixel (or one piece when both edges fall in one pixel).
struct AxisPiece {
    int32_t start;
    int32_t count;
    double fraction;
};

double SnapToInteger(double v) {
    const double nearest = std::round(v);
    return std::fabs(v - nearest) < kGeometryTolerance ? nearest : v;
}

int AxisPieces(double low, double high, AxisPiece pieces[3]) {
    low = SnapToInteger(low);
    high = SnapToInteger(high);
    if (!(high > low)) return 0;
    const double first = std::floor(low);
    const double last = std::ceil(high) - 1;
    if (first == last) {
        pieces[0] = {static_cast<int32_t>(first), 1, high - low};
        return 1;
    }
    int n = 0;
    double wholeFrom = first, wholeTo = last;  // inclusive
    if (low > first) {
        pieces[n++] = {static_cast<int32_t>(first), 1, first + 1 - low};
        wholeFrom = first + 1;
    }
    const bool lastPartial = high < last + 1;
    if (lastPartial) wholeTo = last - 1;
    if (wholeTo >= wholeFrom) pieces[n++] = {static_cast<int32_t>(wholeFrom), static_cast<int32_t>(wholeTo - wholeFrom + 1), 1.0};
    if (lastPartial) pieces[n++] = {static_cast<int32_t>(last), 1, high - last};
    return n;
}

bool CRectCoverage::Render(ISpanSink& sink, int32_t) {
    AxisPiece columns[3], rows[3];
    const int columnCount = AxisPieces(rect_.left, rect_.right, columns);
    const int rowCount = AxisPieces(rect_.top, rect_.bottom, rows);
    for (int r = 0; r < rowCount; ++r)
        for (int32_t y = rows[r].start; y < rows[r].start + rows[r].count; ++y)
            for (int c = 0; c < columnCount; ++c) {
                const double alpha = std::rint(rows[r].fraction * columns[c].fraction * 255);
                if (alpha > 0) sink.FillSpan(columns[c].start, y, static_cast<uint8_t>(std::min(alpha, 255.0)), columns[c].count);
            }
    return true;
}

bool IsFinite(const CDoubleRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

bool WithinReach(const CDoubleRect& r) {
    return std::fabs(r.left) <= kFarPixels && std::fabs(r.top) <= kFarPixels && std::fabs(r.right) <= kFarPixels &&
           std::fabs(r.bottom) <= kFarPixels;
}

}  // namespace

void ReleaseCoverage(ICoverage* coverage) {
    if (coverage) coverage->Release();
}

FilterKernel GetFilterKernel(int32_t type, int32_t size) {
    size = std::clamp(size, 1, kMaxKernelSize);
    const std::lock_guard<std::mutex> lock(g_kernelLock);
    if (g_kernel.type != type || g_kernel.size != size) g_kernel = BuildKernel(type, size);
    return g_kernel;
}

void RenderCoverage(CScanConverter& converter, ISpanSink& sink, int32_t mode) {
    std::unique_ptr<CScanConverter::CSpanIterator> spans = converter.CreateSpanIterator();
    if (!spans) return;
    try {
        if (converter.GetSupersampling() == 1) RenderAliased(*spans, sink);
        else if (mode == keAntialiasTent) RenderTent(*spans, sink);
        else if (mode == keAntialiasCone || mode == keAntialiasGaussian) RenderKernel(*spans, sink, mode);
        else RenderBox(*spans, sink);
    } catch (const std::bad_alloc&) {
        // The filters' rows could not be had: nothing more is drawn.
    }
}

ICoverage* CreatePathCoverage(IPathIterator& iterator, int32_t pathMode, const RenderQuality* quality,
                              const IntRect* clip, const CMatrix3* transform, IntRect* bounds, bool mayShare) {
    if (bounds) *bounds = {};
    const RenderQuality& q = quality ? *quality : GetDefaultRenderQuality();
    CDoubleRect box;
    const bool boxed = GetPathBounds(box, iterator, transform, true);
    if (!IsFinite(box)) return nullptr;
    if (!boxed && !(pathMode == kePathHairlineStroke && box.CountExtents() == 1)) return nullptr;
    box.right += 1;
    box.bottom += 1;
    const IntRect noClip{};
    if (clip && *clip == noClip) clip = nullptr;
    CDoubleRect inside;
    if (!IntersectRectWithDoubleRect(inside, clip, &box) || !WithinReach(inside)) return nullptr;
    IntRect outer;
    inside.ToOuterRect(outer);
    if (outer.IsEmpty()) return nullptr;
    if (bounds) *bounds = outer;
    IntRect grownClip;
    if (clip) grownClip = {clip->left, clip->top, clip->right + 1, clip->bottom + 1};
    CDoubleRect converterBox;
    if (!IntersectRectWithDoubleRect(converterBox, clip ? &grownClip : nullptr, &box)) return nullptr;
    IntRect converterClip;
    converterBox.ToOuterRect(converterClip);
    if (converterClip.IsEmpty()) return nullptr;
    CScanConverter* converter =
        CScanConverter::Create(converterClip, q.scanOption != 0, q.supersampling, mayShare, pathMode);
    if (!converter) return nullptr;
    {
        std::unique_ptr<IPathSink> edges = converter->CreateEdgeSink();
        if (!edges) {
            ReleasePath(converter);
            return nullptr;
        }
        // What the replay reached stays; a refused point ends it.
        ReplayPath(*edges, iterator, transform, pathMode != kePathHairlineStroke);
    }
    ICoverage* coverage = new (std::nothrow) CPathCoverage(converter);
    if (!coverage) ReleasePath(converter);
    return coverage;
}

ICoverage* CreateRectCoverage(const CDoubleRect& rect, const RenderQuality* quality, const IntRect* clip,
                              const CMatrix3* transform, bool mayShare) {
    DoublePoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}};
    CMatrix3::TransformPoints(transform, corners, 4);
    const bool axisAligned = IsNear(corners[0].x, corners[2].x) && IsNear(corners[1].x, corners[3].x) &&
                             IsNear(corners[0].y, corners[1].y) && IsNear(corners[2].y, corners[3].y);
    if (axisAligned && corners[0].y < corners[2].y && corners[0].x < corners[1].x) {
        CDoubleRect mapped;
        mapped.Set(corners[0].x, corners[0].y, corners[1].x, corners[2].y);
        if (!IsFinite(mapped) || !WithinReach(mapped)) return nullptr;
        const RenderQuality& q = quality ? *quality : GetDefaultRenderQuality();
        return new (std::nothrow) CRectCoverage(mapped, q.supersampling);
    }
    CPath* path = CreateRectPath(rect.left, rect.top, rect.right, rect.bottom);
    if (!path) return nullptr;
    ICoverage* coverage = nullptr;
    if (IPathIterator* iterator = CreatePathIterator(path)) {
        coverage = CreatePathCoverage(*iterator, kePathFill, quality, clip, transform, nullptr, mayShare);
        ReleaseIterator(iterator);
    }
    ReleasePath(path);
    return coverage;
}
