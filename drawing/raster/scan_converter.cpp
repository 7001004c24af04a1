#include "drawing/raster/scan_converter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t kInlineCrossings = 10;
// Rows switch to per-column sums only while the whole grid stays below this many sub-pixels.
constexpr int64_t kPerColumnGridLimit = 1 << 20;
// Edges are clipped to the clip grown by this many sub-pixels: beyond it only the side of the clip
// an edge lies on matters, and walking there would cost time for nothing.
constexpr double kGuardBand = 4;
// Rounding half away from zero as the walk does it.
constexpr double kNearlyHalf = 0.49999;

}  // namespace

// Counts of the four kinds of mark, each in a lane of its own.
struct MarkCounts {
    int32_t up = 0;        // the edge moved into this row from a row below it
    int32_t down = 0;      // from a row above it
    int32_t runEnd = 0;    // the end column of an edge run
    int32_t runStart = 0;  // the start column of an edge run

    bool IsZero() const { return up == 0 && down == 0 && runEnd == 0 && runStart == 0; }
    MarkCounts& operator+=(const MarkCounts& other) {
        up += other.up;
        down += other.down;
        runEnd += other.runEnd;
        runStart += other.runStart;
        return *this;
    }
    int32_t Winding() const { return down - up; }
    int32_t Runs() const { return runStart - runEnd; }
};

struct ScanCrossing {
    int32_t x;
    MarkCounts value;
};

struct ScanRowRecord {
    ScanCrossing inlineCrossings[kInlineCrossings];
    int32_t count = 0;
    bool sorted = true;
    std::vector<ScanCrossing> grown;        // all crossings once the inline room is full
    std::unique_ptr<MarkCounts[]> columns;  // per-column sums of a dense row
    MarkCounts left;
    MarkCounts right;
    MarkCounts total;

    void Clear() {
        count = 0;
        sorted = true;
        std::vector<ScanCrossing>().swap(grown);
        columns.reset();
        left = right = total = MarkCounts{};
    }
    ScanCrossing* Crossings() { return grown.empty() ? inlineCrossings : grown.data(); }
};

namespace {

std::unique_ptr<ScanRowRecord[]> g_sharedRows;
bool g_sharedRowsInUse = false;

int32_t RoundWalk(double v) { return static_cast<int32_t>(v >= 0 ? std::trunc(v + kNearlyHalf) : std::trunc(v - kNearlyHalf)); }

// The marks of one step: a row mark and a turn mark, as the set of kinds they name.
enum EStepMark : uint32_t { keNoMark = 0, keUpMark = 1, keDownMark = 2 };

MarkCounts FromStep(uint32_t marks) {
    MarkCounts value;
    value.up = (marks & keUpMark) ? 1 : 0;
    value.down = (marks & keDownMark) ? 1 : 0;
    return value;
}

}  // namespace

void FreeSharedScanBuffer() {
    if (!g_sharedRowsInUse) g_sharedRows.reset();
}

class CEdgeSink : public CPathSink {
public:
    explicit CEdgeSink(CScanConverter& converter) : c_(converter) {
        guardLeft_ = converter.clip_.left - kGuardBand;
        guardTop_ = converter.clip_.top - kGuardBand;
        guardRight_ = converter.clip_.right + kGuardBand;
        guardBottom_ = converter.clip_.bottom + kGuardBand;
    }

    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override {
        DoublePoint p;
        if (!ToSubpixels(point, transform, p)) return false;
        start_ = current_ = point;
        last_ = p;
        Snap(Clamp(p), x_, y_);
        startX_ = x_;
        startY_ = y_;
        lastRow_ = y_;
        lastDirection_ = 0;
        return true;
    }

    bool LineTo(const DoublePoint& end, const CMatrix3* transform) override {
        DoublePoint p;
        if (!ToSubpixels(end, transform, p)) return false;
        current_ = end;
        // Split where the edge crosses the guard band's sides; each piece then lies wholly inside
        // or wholly outside on each axis, and clamping moves the outside ones onto the band.
        const DoublePoint a = last_;
        double cuts[6];
        int cutCount = 0;
        auto cut = [&](double from, double to, double at) {
            if ((from < at && at < to) || (to < at && at < from)) cuts[cutCount++] = (at - from) / (to - from);
        };
        cut(a.x, p.x, guardLeft_);
        cut(a.x, p.x, guardRight_);
        cut(a.y, p.y, guardTop_);
        cut(a.y, p.y, guardBottom_);
        for (int i = 1; i < cutCount; ++i)  // at most four cuts: an insertion sort
            for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
        cuts[cutCount++] = 1.0;
        for (int i = 0; i < cutCount; ++i) {
            const double t = cuts[i];
            const DoublePoint piece = t == 1.0 ? p : DoublePoint{a.x + (p.x - a.x) * t, a.y + (p.y - a.y) * t};
            int32_t x, y;
            Snap(Clamp(piece), x, y);
            if (!DrawEdge(x, y)) return false;
        }
        last_ = p;
        return true;
    }

private:
    bool ToSubpixels(DoublePoint point, const CMatrix3* transform, DoublePoint& out) const {
        CMatrix3::TransformPoint(transform, point);
        out = {point.x * c_.factor_, point.y * c_.factor_};
        return std::isfinite(out.x) && std::isfinite(out.y);
    }

    DoublePoint Clamp(const DoublePoint& p) const {
        return {std::clamp(p.x, guardLeft_, guardRight_), std::clamp(p.y, guardTop_, guardBottom_)};
    }

    void Snap(const DoublePoint& p, int32_t& x, int32_t& y) const {
        x = static_cast<int32_t>(std::trunc(p.x)) - c_.clip_.left;
        y = static_cast<int32_t>(std::trunc(p.y)) - c_.clip_.top;
    }

    uint32_t RowMark(int32_t y) const {
        if (y == lastRow_) return keNoMark;
        return y > lastRow_ ? keDownMark : keUpMark;
    }

    bool AddRun(int32_t a, int32_t b, int32_t row, uint32_t marks) {
        MarkCounts first = FromStep(marks);
        first.runStart += 1;
        MarkCounts last;
        last.runEnd = 1;
        return c_.AddCrossing(std::min(a, b), row, first) && c_.AddCrossing(std::max(a, b), row, last);
    }

    bool DrawEdge(int32_t x1, int32_t y1) {
        const int32_t x0 = x_, y0 = y_;
        const int64_t dx = int64_t{x1} - x0;
        const int64_t dy = int64_t{y1} - y0;
        const int64_t n = dx < 0 ? -dx : dx;
        const int64_t m = dy < 0 ? -dy : dy;
        const int32_t e = dy == 0 ? 0 : (dy > 0 ? 1 : -1);
        uint32_t turn = keNoMark;
        if (e != 0 && e != lastDirection_) turn = e > 0 ? keDownMark : keUpMark;
        if (m == 0 && n > 0) {
            if (!AddRun(x0, x1, y0, RowMark(y0) | turn)) return false;
            lastRow_ = y0;
        } else if (m >= n && m > 0) {
            for (int64_t i = 0; i < m; ++i) {
                const int32_t y = static_cast<int32_t>(y0 + i * e);
                const int32_t x = RoundWalk(x0 + static_cast<double>(i) * static_cast<double>(dx) / static_cast<double>(m));
                if (!c_.AddCrossing(x, y, FromStep(RowMark(y) | (i == 0 ? turn : keNoMark)))) return false;
                lastRow_ = y;
            }
        } else if (n > m) {
            const int32_t step = dx > 0 ? 1 : -1;
            int32_t anchor = x0;
            int32_t runRow = y0;
            int32_t row = y0;
            for (int64_t i = 0; i <= n; ++i) {
                const int32_t column = static_cast<int32_t>(x0 + i * step);
                row = RoundWalk(y0 + static_cast<double>(i) * static_cast<double>(dy) / static_cast<double>(n));
                if (row != runRow) {
                    if (!AddRun(anchor, column - step, runRow, RowMark(runRow) | turn)) return false;
                    turn = keNoMark;
                    lastRow_ = runRow;
                    anchor = column;
                    runRow = row;
                }
            }
            if (x1 != anchor) {
                if (!AddRun(anchor, x1, row, RowMark(row) | turn)) return false;
                lastRow_ = row;
            }
        }
        x_ = x1;
        y_ = y1;
        if (e != 0) lastDirection_ = e;
        if (x_ == startX_ && y_ == startY_) return BalanceStartRow();
        return true;
    }

    // Back at the sub-path's start: the start row's marks and runs are made to cancel.
    bool BalanceStartRow() {
        if (startY_ < -1 || startY_ >= c_.rows_) return true;
        const MarkCounts& total = c_.Row(startY_).total;
        const int32_t runs = total.runEnd - total.runStart;
        const int32_t marks = total.up - total.down;
        if (runs == 0 && marks == 0) return true;
        MarkCounts balance;
        if (marks > 0) balance.down = marks;
        else balance.up = -marks;
        if (runs > 0) balance.runStart = runs;
        else balance.runEnd = -runs;
        return c_.AddCrossing(startX_, startY_, balance);
    }

    CScanConverter& c_;
    double guardLeft_, guardTop_, guardRight_, guardBottom_;
    DoublePoint last_;  // the last point in absolute sub-pixels, before clamping
    int32_t x_ = 0, y_ = 0;
    int32_t startX_ = 0, startY_ = 0;
    int32_t lastRow_ = 0;
    int32_t lastDirection_ = 0;
};

CScanConverter* CScanConverter::Create(const IntRect& clip, bool evenOdd, int32_t factor, bool mayShare,
                                       int32_t fillMode) {
    const int32_t k = std::clamp(factor, 1, kMaxSupersampling);
    const int64_t width = (int64_t{clip.right} - clip.left) * k;
    const int64_t rows = (int64_t{clip.bottom} - clip.top) * k;
    if (width <= 0 || rows <= 0 || width > INT32_MAX / 2 || rows > INT32_MAX / 2) return nullptr;
    const int64_t far = int64_t{INT32_MAX} / (2 * kMaxSupersampling);
    if (std::abs(int64_t{clip.left}) > far || std::abs(int64_t{clip.top}) > far || std::abs(int64_t{clip.right}) > far ||
        std::abs(int64_t{clip.bottom}) > far)
        return nullptr;
    CScanConverter* converter = new (std::nothrow) CScanConverter;
    if (!converter) return nullptr;
    converter->factor_ = k;
    converter->clip_ = MultiplyRect(clip, k);
    converter->width_ = static_cast<int32_t>(width);
    converter->rows_ = static_cast<int32_t>(rows);
    converter->evenOdd_ = evenOdd;
    converter->fillMode_ = fillMode;
    converter->perColumnAllowed_ = width * rows < kPerColumnGridLimit;
    const int64_t records = rows + 1;
    if (mayShare && records < kSharedScanRows && !g_sharedRowsInUse) {
        if (!g_sharedRows) g_sharedRows.reset(new (std::nothrow) ScanRowRecord[kSharedScanRows]);
        if (g_sharedRows) {
            g_sharedRowsInUse = true;
            converter->shared_ = true;
            converter->records_ = g_sharedRows.get();
            for (int64_t i = 0; i < records; ++i) converter->records_[i].Clear();
        }
    }
    if (!converter->shared_) {
        converter->ownRecords_.reset(new (std::nothrow) ScanRowRecord[static_cast<std::size_t>(records)]);
        if (!converter->ownRecords_) {
            converter->Release();
            return nullptr;
        }
        converter->records_ = converter->ownRecords_.get();
    }
    return converter;
}

CScanConverter::~CScanConverter() {
    if (shared_) {
        for (int32_t i = 0; i <= rows_; ++i) records_[i].Clear();
        g_sharedRowsInUse = false;
    }
}

IntRect CScanConverter::GetBounds() const { return MulDivRect(clip_, 1, factor_); }

void CScanConverter::Translate(int32_t dx, int32_t dy) {
    clip_.left += dx * factor_;
    clip_.right += dx * factor_;
    clip_.top += dy * factor_;
    clip_.bottom += dy * factor_;
}

std::unique_ptr<CScanConverter::CSpanIterator> CScanConverter::CreateSpanIterator() {
    return std::unique_ptr<CSpanIterator>(new (std::nothrow) CSpanIterator(*this));
}

std::unique_ptr<IPathSink> CScanConverter::CreateEdgeSink() {
    return std::unique_ptr<IPathSink>(new (std::nothrow) CEdgeSink(*this));
}

ScanRowRecord& CScanConverter::Row(int32_t y) { return records_[y + 1]; }

bool CScanConverter::AddCrossing(int32_t x, int32_t y, const MarkCounts& value) {
    if (value.IsZero() || y < -1 || y >= rows_) return true;
    ScanRowRecord& row = Row(y);
    row.total += value;
    if (x < 0) {
        row.left += value;
        return true;
    }
    if (x >= width_) {
        row.right += value;
        return true;
    }
    try {
        if (row.columns) {
            row.columns[x] += value;
            return true;
        }
        if (row.count < kInlineCrossings) {
            row.inlineCrossings[row.count++] = {x, value};
            row.sorted = row.count == 1;
            return true;
        }
        if (perColumnAllowed_) {
            row.columns.reset(new MarkCounts[static_cast<std::size_t>(width_)]);
            const ScanCrossing* crossings = row.Crossings();
            for (int32_t i = 0; i < row.count; ++i) row.columns[crossings[i].x] += crossings[i].value;
            std::vector<ScanCrossing>().swap(row.grown);
            row.count = 0;
            row.columns[x] += value;
            return true;
        }
        if (row.grown.empty()) {
            row.grown.reserve(2 * kInlineCrossings);
            row.grown.assign(row.inlineCrossings, row.inlineCrossings + row.count);
        } else if (row.grown.size() == row.grown.capacity()) {
            row.grown.reserve(row.grown.size() + kInlineCrossings);
        }
        row.grown.push_back({x, value});
        ++row.count;
        row.sorted = false;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CScanConverter::PrepareRow(ScanRowRecord& row) {
    if (row.columns || row.sorted || row.count <= 1) return;
    ScanCrossing* crossings = row.Crossings();
    std::stable_sort(crossings, crossings + row.count,
                     [](const ScanCrossing& a, const ScanCrossing& b) { return a.x < b.x; });
    int32_t kept = 0;
    for (int32_t i = 0; i < row.count; ++i) {
        if (kept > 0 && crossings[kept - 1].x == crossings[i].x) crossings[kept - 1].value += crossings[i].value;
        else crossings[kept++] = crossings[i];
    }
    row.count = kept;
    if (!row.grown.empty()) row.grown.resize(static_cast<std::size_t>(kept));
    row.sorted = true;
}

void CScanConverter::ExtractRow(int32_t y, std::vector<ScanSpan>& spans) {
    spans.clear();
    ScanRowRecord& row = Row(y);
    PrepareRow(row);
    int32_t winding = row.left.Winding();
    int32_t runs = row.left.Runs();
    const bool outlineOnly = fillMode_ == keScanOutlineOnly;
    auto inside = [&](int32_t w, int32_t c) {
        if (outlineOnly) return c != 0;
        if (evenOdd_) return (w % 2) != 0;
        return w != 0 || c != 0;
    };
    bool in = inside(winding, runs);
    int32_t open = 0;
    auto visit = [&](int32_t x, const MarkCounts& value) {
        const int32_t w = winding + value.Winding();
        const int32_t c = runs + value.Runs();
        const bool now = inside(w, c);
        if (!in && now) {
            open = x;
        } else if (in && !now) {
            spans.push_back({open, x});
        } else if (!in && !now && !evenOdd_) {
            // A mark that changes nothing still lies on the outline: one column.
            const bool unchanged = outlineOnly ? value.Runs() == 0 && (value.up != 0 || value.down != 0)
                                               : value.Winding() == 0 && value.Runs() == 0;
            if (unchanged && (outlineOnly || !value.IsZero())) spans.push_back({x, x});
        }
        winding = w;
        runs = c;
        in = now;
    };
    if (row.columns) {
        for (int32_t x = 0; x < width_; ++x)
            if (!row.columns[x].IsZero()) visit(x, row.columns[x]);
    } else {
        const ScanCrossing* crossings = row.Crossings();
        for (int32_t i = 0; i < row.count; ++i) visit(crossings[i].x, crossings[i].value);
    }
    if (in) spans.push_back({open, width_});
}

CScanConverter::CSpanIterator::CSpanIterator(CScanConverter& converter) : converter_(converter) {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < converter.rows_; ++y) {
        if (converter.Row(y).total.IsZero()) continue;
        if (first < 0) first = y;
        last = y;
    }
    deliverable_ = converter.rows_;
    // The closing edge along a pixel boundary leaves marks in the first sub-row of the pixel below.
    if (converter.factor_ >= 2 && last > first && first >= 0 && last % converter.factor_ == 0) deliverable_ = last;
    spans_.reserve(static_cast<std::size_t>(std::max(converter.width_, 10)));
}

bool CScanConverter::CSpanIterator::NextRow(const ScanSpan*& spans, int32_t& count) {
    if (next_ >= deliverable_) return false;
    try {
        converter_.ExtractRow(next_++, spans_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (converter_.factor_ == 1)
        for (ScanSpan& span : spans_) span.end += 1;
    spans = spans_.data();
    count = static_cast<int32_t>(spans_.size());
    return true;
}
