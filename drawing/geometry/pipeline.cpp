#include "drawing/geometry/pipeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "drawing/geometry/bezier.h"
#include "drawing/geometry/stage_support.h"
#include "drawing/geometry/stroker.h"
#include "imagecore/numeric/numeric_helpers.h"

namespace {

constexpr int32_t kFlattenBufferElements = 2048;
constexpr double kSupersampledWidthFactor = 0.999999;
constexpr std::size_t kPolylineStep = 100;
// Pieces a dash stage may cut one path into.
constexpr double kMaxDashSteps = 1 << 22;

// A stage that owns (or borrows) one reference on its source.
class CSourceStage : public CPipelineStage {
public:
    CSourceStage(IPathIterator* source, bool holdsReference) : source_(source), holds_(holdsReference) {}
    ~CSourceStage() override {
        if (holds_) ReleaseIterator(source_);
    }
    ISubpathInfo* GetSubpathInfo() override { return source_->GetSubpathInfo(); }

protected:
    IPathIterator* source_;

private:
    bool holds_;
};

// --- transform

class CTransformStage : public CSourceStage {
public:
    CTransformStage(IPathIterator* source, const CMatrix3* transform, bool adopt)
        : CSourceStage(source, adopt), reader_(source) {
        CMatrix3::Copy(&transform_, transform);
    }
    bool Rewind() override {
        reader_.Reset();
        generated_ = handed_ = 0;
        return source_->Rewind();
    }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        if (handed_ < generated_) {
            elements = &cubics_[handed_++];
            count = 1;
            return true;
        }
        generated_ = handed_ = 0;
        const PathElement* next = reader_.Next();
        if (!next) return false;
        working_ = *next;
        Map(working_);
        elements = generated_ > 0 ? &cubics_[handed_++] : &working_;
        count = 1;
        return true;
    }
    bool IsValid() override { return source_->IsValid(); }

private:
    void MapPoint(DoublePoint& point) const { CMatrix3::TransformPoint(&transform_, point); }

    void Map(PathElement& e) {
        switch (e.type) {
        case kePathMove:
            start_ = last_ = e.end;
            MapPoint(e.end);
            break;
        case kePathLine:
            last_ = e.end;
            MapPoint(e.end);
            break;
        case kePathQuadratic:
            last_ = e.end;
            MapPoint(e.control1);
            MapPoint(e.end);
            break;
        case kePathCubic:
            last_ = e.end;
            MapPoint(e.control1);
            MapPoint(e.control2);
            MapPoint(e.end);
            break;
        case kePathClose: last_ = start_; break;
        case kePathArc: MapArc(e); break;
        default: break;
        }
    }

    void MapArc(PathElement& e) {
        const DoublePoint from = last_;
        last_ = e.end;
        DoublePoint pieces[kMaxArcPieces * 4];
        const int32_t count = ArcElementPieces(pieces, from, e);
        if (count == 0) {
            // No centre (radius zero, or the end is the start): a straight line to the end.
            PathElement line;
            line.type = kePathLine;
            line.subpath = e.subpath;
            line.tag = e.tag;
            line.end = e.end;
            MapPoint(line.end);
            e = line;
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            PathElement& cubic = cubics_[i];
            cubic = PathElement{};
            cubic.type = kePathCubic;
            cubic.subpath = e.subpath;
            cubic.tag = e.tag;
            cubic.control1 = pieces[i * 4 + 1];
            cubic.control2 = pieces[i * 4 + 2];
            cubic.end = pieces[i * 4 + 3];
            MapPoint(cubic.control1);
            MapPoint(cubic.control2);
            MapPoint(cubic.end);
        }
        generated_ = count;
    }

    CElementReader reader_;
    CMatrix3 transform_;
    PathElement working_;
    PathElement cubics_[kMaxArcPieces];
    int32_t generated_ = 0;
    int32_t handed_ = 0;
    DoublePoint start_;
    DoublePoint last_;
};

// --- flatten

class CFlattenStage : public CSourceStage {
public:
    CFlattenStage(IPathIterator* source, double flatness, const CMatrix3* transform)
        : CSourceStage(source, true), reader_(source), flatness_(flatness), hasTransform_(transform != nullptr) {
        if (transform) transform_ = *transform;
    }
    bool Initialise() { return buffer_.Reset(kFlattenBufferElements); }
    bool Rewind() override {
        reader_.Reset();
        buffer_.Rewind();
        current_ = {};
        return source_->Rewind();
    }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        if (buffer_.NextBatch(elements, count)) return true;
        while (const PathElement* e = reader_.Next()) {
            switch (e->type) {
            case kePathMove:
            case kePathLine:
                current_ = e->end;
                [[fallthrough]];
            case kePathClose:
                elements = e;
                count = 1;
                return true;
            case kePathQuadratic:
            case kePathCubic:
            case kePathArc:
                Flatten(*e);
                current_ = e->end;
                if (buffer_.NextBatch(elements, count)) return true;
                break;
            default:
                elements = e;
                count = 1;
                return true;
            }
        }
        return false;
    }
    bool IsValid() override { return true; }

private:
    const CMatrix3* Transform() const { return hasTransform_ ? &transform_ : nullptr; }

    void Flatten(const PathElement& e) {
        buffer_.SetSubpathIndex(e.subpath);
        const double saved = SetDefaultFlatness(flatness_);
        if (e.type == kePathQuadratic) {
            FlattenQuadratic(buffer_, current_, e.control1, e.end, Transform(), flatness_);
        } else if (e.type == kePathCubic) {
            FlattenCubic(buffer_, current_, e.control1, e.control2, e.end, Transform(), flatness_);
        } else {
            ArcGeometry arc;
            if (std::fabs(e.control1.x * e.control1.y) >= kGeometryTolerance &&
                ArcEndpointToCentre(arc, current_, e.end, e.control1, e.control2.x, e.arcLarge != 0,
                                    e.arcSweep != 0))
                FlattenArc(buffer_, arc.startAngle, arc.sweep, arc.matrix, Transform(), flatness_ * 0.5);
            else
                buffer_.LineTo(e.end, Transform());
        }
        SetDefaultFlatness(saved);
    }

    CElementReader reader_;
    double flatness_;
    bool hasTransform_;
    CMatrix3 transform_;
    DoublePoint current_;
    CSegmentBuffer buffer_;
};

// --- dash

class CDashStage : public CSourceStage {
public:
    CDashStage(IPathIterator* source, const PenSettings& pen)
        : CSourceStage(source, true), reader_(source), pen_(pen), usable_(IsDashPatternUsable(pen)) {
        RestartPattern();
    }
    // A pattern that would cut the path into more pieces than kMaxDashSteps takes practically
    // forever (a long path, or one far out, with a short period): the path then stays solid.
    bool Initialise() {
        if (!usable_) return true;
        double total = 0;
        double period = 0;
        for (double entry : pen_.dashes) period += entry;
        if (!source_->Rewind()) return false;
        DoublePoint start, current;
        int32_t subpaths = 0;
        while (const PathElement* e = reader_.Next()) {
            if (e->type == kePathMove) {
                start = current = e->end;
                ++subpaths;
                continue;
            }
            const DoublePoint end = e->type == kePathClose ? start : e->end;
            total += std::hypot(end.x - current.x, end.y - current.y);
            current = end;
        }
        const double steps = (total / period + subpaths + 1) * static_cast<double>(pen_.dashes.size());
        if (!(steps <= kMaxDashSteps)) usable_ = false;
        return true;
    }
    bool Rewind() override {
        reader_.Reset();
        pending_ = nullptr;
        lastSubpath_ = INT_MIN;
        RestartPattern();
        return source_->Rewind();
    }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        count = 1;
        if (!usable_) {
            const PathElement* e = reader_.Next();
            elements = e;
            return e != nullptr;
        }
        for (;;) {
            if (dashOn_ && movePending_) {
                movePending_ = false;
                elements = &Output(kePathMove, current_);
                return true;
            }
            if (!pending_) {
                pending_ = reader_.Next();
                if (!pending_) return false;
                subpath_ = pending_->subpath;
                tag_ = pending_->tag;
                if (subpath_ != lastSubpath_) {
                    lastSubpath_ = subpath_;
                    RestartPattern();
                }
                if (pending_->type == kePathMove) {
                    current_ = start_ = pending_->end;
                    elements = pending_;
                    pending_ = nullptr;
                    return true;
                }
            }
            const DoublePoint end = pending_->type == kePathClose ? start_ : pending_->end;
            const double length = std::hypot(end.x - current_.x, end.y - current_.y);
            if (!std::isfinite(length)) {
                // A point that is not a number cannot be walked: jump past the element.
                current_ = end;
                pending_ = nullptr;
                continue;
            }
            bool produced = false;
            if (length <= left_) {
                left_ -= length;
                current_ = end;
                pending_ = nullptr;
            } else {
                const double t = left_ / length;
                current_ = {current_.x + (end.x - current_.x) * t, current_.y + (end.y - current_.y) * t};
                left_ = 0;
            }
            if (dashOn_) {
                Output(kePathLine, current_);
                produced = true;
            }
            if (std::fabs(left_) < kGeometryTolerance) NextEntry();
            if (produced) {
                elements = &output_;
                return true;
            }
        }
    }
    bool IsValid() override { return true; }

private:
    const PathElement& Output(int32_t type, const DoublePoint& point) {
        output_ = PathElement{};
        output_.type = type;
        output_.end = point;
        output_.subpath = subpath_;
        output_.tag = tag_;
        return output_;
    }

    double Entry(std::size_t index) const { return pen_.dashes[index]; }

    void NextEntry() {
        dashOn_ = !dashOn_;
        movePending_ = dashOn_;
        index_ = (index_ + 1) % pen_.dashes.size();
        left_ = Entry(index_);
    }

    void RestartPattern() {
        dashOn_ = true;
        movePending_ = false;
        index_ = 0;
        if (!usable_) return;
        left_ = Entry(0);
        double total = 0;
        for (double entry : pen_.dashes) total += entry;
        double d = std::fmod(pen_.dashOffset, total);
        if (!std::isfinite(d)) d = 0;
        if (d < 0) d += total;
        while (d > 0) {
            if (d > Entry(index_)) {
                d -= Entry(index_);
                index_ = (index_ + 1) % pen_.dashes.size();
                dashOn_ = !dashOn_;
            } else {
                left_ = Entry(index_) - d;
                break;
            }
        }
    }

    CElementReader reader_;
    PenSettings pen_;
    bool usable_;
    bool dashOn_ = true;
    bool movePending_ = false;
    std::size_t index_ = 0;
    double left_ = 0;
    const PathElement* pending_ = nullptr;
    int32_t subpath_ = 0;
    int32_t lastSubpath_ = INT_MIN;
    int32_t tag_ = 0;
    DoublePoint start_;
    DoublePoint current_;
    PathElement output_;
};

// --- sub-path filter

class CSubpathFilterStage : public CSourceStage {
public:
    explicit CSubpathFilterStage(IPathIterator* source) : CSourceStage(source, true), reader_(source) {}
    bool Rewind() override {
        reader_.Reset();
        tested_ = INT_MIN;
        return source_->Rewind();
    }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        while (const PathElement* e = reader_.Next()) {
            if (e->subpath != tested_) {
                tested_ = e->subpath;
                ISubpathInfo* info = source_->GetSubpathInfo();
                hidden_ = info && info->IsSubpathHidden(tested_);
            }
            if (hidden_) continue;
            elements = e;
            count = 1;
            return true;
        }
        return false;
    }
    bool IsValid() override { return source_->IsValid(); }

private:
    CElementReader reader_;
    int32_t tested_ = INT_MIN;
    bool hidden_ = false;
};

// --- stroke

class CStrokeStage : public CSourceStage {
public:
    CStrokeStage(IPathIterator* source, const PenSettings& pen, const CMatrix3* transform, int32_t supersampling)
        : CSourceStage(source, true), reader_(source), pen_(pen), hasTransform_(transform != nullptr) {
        // Without supersampling a stroke is at least a pixel wide; with it, a hair narrower, so that
        // an edge on a grid line falls just inside it.
        pen_.width = supersampling == 1 ? std::max(pen_.width, 1.0) : pen_.width * kSupersampledWidthFactor;
        if (transform) transform_ = *transform;
    }

    bool Initialise() {
        ISubpathInfo* info = source_->GetSubpathInfo();
        const int32_t subpaths = info ? std::max(info->GetSubpathCount(), 0) : 0;
        try {
            emitted_.assign(static_cast<std::size_t>(subpaths), 0);
            polyline_.reserve(kPolylineStep);
            counting_ = true;
            if (!Rewind()) return false;
            const PathElement* elements = nullptr;
            int32_t count = 0;
            while (NextBatch(elements, count)) {
            }
            counting_ = false;
            totals_ = emitted_;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return Rewind();
    }

    ~CStrokeStage() override { ReleaseIterator(outline_); }

    bool Rewind() override {
        reader_.Reset();
        ReleaseIterator(outline_);
        outline_ = nullptr;
        polyline_.clear();
        pieceHasLine_ = false;
        movePending_ = false;
        haveDirection_ = false;
        std::fill(emitted_.begin(), emitted_.end(), 0);
        return source_->Rewind();
    }

    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        try {
            return NextPiece(elements, count);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    bool IsValid() override { return true; }

private:
    bool NextPiece(const PathElement*& elements, int32_t& count) {
        if (outline_) {
            if (outline_->NextBatch(elements, count)) return true;
            ReleaseIterator(outline_);
            outline_ = nullptr;
        }
        if (movePending_) {
            movePending_ = false;
            AddPoint(pendingMove_);
        }
        while (const PathElement* e = reader_.Next()) {
            currentSubpath_ = e->subpath;
            switch (e->type) {
            case kePathMove:
                if (polyline_.size() > 1 || IsDot()) {
                    pendingMove_ = e->end;
                    movePending_ = true;
                    return Emit(false, &e->end, elements, count);
                }
                // A lone point that no line reached is the end of the last dash, not a piece.
                polyline_.clear();
                pieceHasLine_ = false;
                AddPoint(e->end);
                break;
            case kePathLine:
                NoteDirection(e->end);
                AddPoint(e->end);
                pieceHasLine_ = true;
                break;
            case kePathClose: {
                int32_t n = static_cast<int32_t>(polyline_.size());
                TrimPolygon(polyline_.data(), n);
                polyline_.resize(static_cast<std::size_t>(n));
                if (n < 2) {
                    polyline_.clear();
                    pieceHasLine_ = false;
                    elements = nullptr;
                    count = 0;
                    return true;
                }
                return Emit(n > 2, nullptr, elements, count);
            }
            default: return false;
            }
        }
        if (polyline_.size() > 1 || IsDot()) return Emit(false, nullptr, elements, count);
        polyline_.clear();
        return false;
    }

    bool IsDot() const { return polyline_.size() == 1 && pieceHasLine_; }

    void NoteDirection(const DoublePoint& end) {
        DoublePoint direction;
        if (!polyline_.empty() && DirectionVector(direction, 1.0, polyline_.back(), end)) {
            direction_ = direction;
            haveDirection_ = true;
        }
    }

    void AddPoint(const DoublePoint& point) {
        if (polyline_.empty()) {
            polylineSubpath_ = currentSubpath_;
            ISubpathInfo* info = source_->GetSubpathInfo();
            polylineClosed_ = info && info->IsSubpathClosed(currentSubpath_);
            polyline_.push_back(point);
            return;
        }
        if (PointsEqual(point, polyline_.back())) return;
        if (polyline_.size() >= 2 && IsStraightThrough(polyline_[polyline_.size() - 2], polyline_.back(), point)) {
            polyline_.back() = point;
            return;
        }
        if (polyline_.size() == polyline_.capacity()) polyline_.reserve(polyline_.size() + kPolylineStep);
        polyline_.push_back(point);
    }

    int32_t* Counter(std::vector<int32_t>& counters, int32_t subpath) {
        if (subpath < 0) return nullptr;
        // A source may deliver indexes beyond the count it reports: the counters grow to them.
        if (static_cast<std::size_t>(subpath) >= counters.size()) counters.resize(static_cast<std::size_t>(subpath) + 1, 0);
        return &counters[static_cast<std::size_t>(subpath)];
    }

    // next: the point the path goes on to after this piece, which gives a dot its direction.
    bool Emit(bool closed, const DoublePoint* next, const PathElement*& elements, int32_t& count) {
        int32_t* emitted = Counter(emitted_, polylineSubpath_);
        const int32_t piece = emitted ? ++*emitted : 1;
        int32_t* total = counting_ ? nullptr : Counter(totals_, polylineSubpath_);
        const int32_t pieces = total ? *total : 1;
        int32_t startEntry = keEndDashStart;
        int32_t endEntry = keEndDashEnd;
        if (!polylineClosed_) {
            if (piece == 1) startEntry = keEndSubpathStart;
            if (piece == pieces) endEntry = keEndSubpathEnd;
        }
        const bool dot = IsDot();
        if (closed)
            while (polyline_.size() > 1 && PointsEqual(polyline_.back(), polyline_.front())) polyline_.pop_back();
        DoublePoint direction = haveDirection_ ? direction_ : DoublePoint{1, 0};
        DoublePoint toNext;
        if (dot && next && DirectionVector(toNext, 1.0, polyline_[0], *next)) direction = toNext;
        std::vector<DoublePoint> points;
        points.swap(polyline_);
        polyline_.reserve(kPolylineStep);
        pieceHasLine_ = false;
        elements = nullptr;
        count = 0;
        if (counting_) return true;
        outline_ = CreateStrokeOutline(std::move(points), polylineSubpath_, closed, pen_, startEntry, endEntry,
                                       hasTransform_ ? &transform_ : nullptr, dot ? &direction : nullptr);
        if (!outline_) return false;
        if (outline_->NextBatch(elements, count)) return true;
        ReleaseIterator(outline_);
        outline_ = nullptr;
        elements = nullptr;
        count = 0;
        return true;
    }

    CElementReader reader_;
    PenSettings pen_;
    bool hasTransform_;
    CMatrix3 transform_;
    IPathIterator* outline_ = nullptr;
    std::vector<DoublePoint> polyline_;
    int32_t polylineSubpath_ = 0;
    bool polylineClosed_ = false;
    bool pieceHasLine_ = false;
    DoublePoint pendingMove_;
    bool movePending_ = false;
    DoublePoint direction_;
    bool haveDirection_ = false;
    int32_t currentSubpath_ = 0;
    std::vector<int32_t> emitted_;
    std::vector<int32_t> totals_;
    bool counting_ = false;
};

}  // namespace

IPathIterator* CreateTransformStage(IPathIterator* source, const CMatrix3* transform, bool adopt) {
    if (!source) return nullptr;
    CTransformStage* stage = new (std::nothrow) CTransformStage(source, transform, adopt);
    if (!stage && adopt) ReleaseIterator(source);
    return stage;
}

IPathIterator* CreateFlattenStage(IPathIterator* source, double flatness, const CMatrix3* transform, bool adopt) {
    return MakeSourceStage<CFlattenStage>(source, adopt, flatness, transform);
}

IPathIterator* CreateDashStage(IPathIterator* source, const PenSettings& pen, bool adopt) {
    return MakeSourceStage<CDashStage>(source, adopt, pen);
}

IPathIterator* AddSubpathFilter(IPathIterator* source, bool wanted) {
    if (!source) return nullptr;
    AddRefIterator(source);
    if (!wanted) return source;
    ISubpathInfo* info = source->GetSubpathInfo();
    bool anyHidden = false;
    const int32_t count = info ? info->GetSubpathCount() : 0;
    for (int32_t i = 0; i < count && !anyHidden; ++i) anyHidden = info->IsSubpathHidden(i);
    if (!anyHidden) return source;
    CSubpathFilterStage* stage = new (std::nothrow) CSubpathFilterStage(source);
    if (!stage) {
        ReleaseIterator(source);
        return nullptr;
    }
    return stage;
}

IPathIterator* CreateStrokeStage(IPathIterator* source, const PenSettings& pen, const CMatrix3* transform,
                                 int32_t supersampling, bool adopt) {
    return MakeSourceStage<CStrokeStage>(source, adopt, pen, transform, supersampling);
}

IPathIterator* BuildStrokePipeline(IPathIterator* source, int32_t pathMode, const PenSettings& pen,
                                   const CMatrix3* transform, double flatness, int32_t supersampling, bool adopt) {
    IPathIterator* stage = CreateFlattenStage(source, flatness, transform, adopt);
    if (!stage) return nullptr;
    if (pathMode == kePathHairlineFill || pathMode == kePathHairlineStroke) return CreateHairlineStage(stage, true);
    // A pattern the dash stage cannot walk is stroked solid.
    if (!pen.dashes.empty() && IsDashPatternUsable(pen)) {
        stage = CreateDashStage(stage, pen, true);
        if (!stage) return nullptr;
    }
    return CreateStrokeStage(stage, pen, transform, supersampling, true);
}

bool CanUseHairline(const PenSettings& pen, const RenderQuality& quality, const CMatrix3* transform) {
    if (!quality.thinLines || !pen.dashes.empty() || pen.width > 1.0 || quality.supersampling != 1) return false;
    if (!CMatrix3::IsTranslationOnly(transform) && !pen.deviceUnits) return false;
    for (const LineEndStyle& end : pen.lineEnds)
        if (end.kind < keLineEndButt || end.kind > keLineEndRound) return false;
    return true;
}
