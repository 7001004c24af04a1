#include "drawing/geometry/path.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "drawing/geometry/bezier.h"
#include "imagecore/numeric/numeric_helpers.h"

namespace {

double g_defaultFlatness = 0.05;

PathElement MakeElement(int32_t type, int32_t subpath) {
    PathElement element;
    element.type = type;
    element.subpath = subpath;
    return element;
}

}  // namespace

void AddRefIterator(IPathIterator* iterator) {
    if (iterator)
        if (CRefCounted* object = iterator->GetRefObject()) object->AddRef();
}

void ReleaseIterator(IPathIterator* iterator) {
    if (iterator)
        if (CRefCounted* object = iterator->GetRefObject()) object->Release();
}

IteratorRef& IteratorRef::operator=(IteratorRef&& other) noexcept {
    if (this != &other) {
        ReleaseIterator(iterator_);
        iterator_ = other.Detach();
    }
    return *this;
}

IPathIterator* IteratorRef::Detach() {
    IPathIterator* iterator = iterator_;
    iterator_ = nullptr;
    return iterator;
}

double SetDefaultFlatness(double value) {
    const double previous = g_defaultFlatness;
    g_defaultFlatness = value;
    return previous;
}

double GetDefaultFlatness() { return g_defaultFlatness; }

// --- CPathSink

bool CPathSink::MoveTo(const DoublePoint& point, const CMatrix3*) {
    start_ = point;
    current_ = point;
    return true;
}

double CPathSink::GetFlatness(double) { return GetDefaultFlatness(); }

bool CPathSink::QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3* transform) {
    if (!FlattenQuadratic(*this, current_, control, end, transform, GetFlatness(0))) return false;
    current_ = end;
    return true;
}

bool CPathSink::CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                        const CMatrix3* transform) {
    if (!FlattenCubic(*this, current_, control1, control2, end, transform, GetFlatness(0))) return false;
    current_ = end;
    return true;
}

bool CPathSink::ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep,
                      const DoublePoint& end, const CMatrix3* transform) {
    DoublePoint pieces[kMaxArcPieces * 4];
    const int32_t count = ArcPiecesFrom(pieces, current_, radii, rotationDegrees, large, sweep, end);
    if (count == 0) return LineTo(end, transform);
    const DoublePoint userEnd = pieces[count * 4 - 1];
    CMatrix3::TransformPoints(transform, pieces, count * 4);
    current_ = pieces[0];
    for (int32_t i = 0; i < count; ++i) {
        const DoublePoint* piece = pieces + i * 4;
        if (!CubicTo(piece[1], piece[2], piece[3], nullptr)) return false;
    }
    current_ = userEnd;
    return true;
}

// --- CPath

CPath* CreatePath() { return new (std::nothrow) CPath; }

void ReleasePath(CRefCounted* object) {
    if (object) object->Release();
}

CPath* CreateRectPath(double x0, double y0, double x1, double y1) {
    CPath* path = CreatePath();
    if (!path) return nullptr;
    const bool built = path->Begin() && path->MoveTo({x0, y0}, nullptr) && path->LineTo({x1, y0}, nullptr) &&
                       path->LineTo({x1, y1}, nullptr) && path->LineTo({x0, y1}, nullptr) && path->Close(nullptr) &&
                       path->End();
    if (!built) {
        ReleasePath(path);
        return nullptr;
    }
    return path;
}

bool CPath::OpenSubpath() {
    try {
        subpaths_.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    haveCurrent_ = true;
    return true;
}

bool CPath::MoveTo(const DoublePoint& point, const CMatrix3*) {
    if (!haveCurrent_ || !subpaths_.back().segments.empty())
        if (!OpenSubpath()) return false;
    start_ = point;
    current_ = point;
    return true;
}

bool CPath::AddSegment(Segment segment) {
    if (!haveCurrent_ && !MoveTo(current_, nullptr)) return false;
    segment.start = current_;
    try {
        subpaths_.back().segments.push_back(segment);
    } catch (const std::bad_alloc&) {
        return false;
    }
    current_ = segment.end;
    return true;
}

bool CPath::LineTo(const DoublePoint& end, const CMatrix3*) {
    Segment segment;
    segment.kind = kePathLine - 1;
    segment.end = end;
    return AddSegment(segment);
}

bool CPath::QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3*) {
    Segment segment;
    segment.kind = kePathQuadratic - 1;
    segment.control1 = control;
    segment.end = end;
    return AddSegment(segment);
}

bool CPath::CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                    const CMatrix3*) {
    Segment segment;
    segment.kind = kePathCubic - 1;
    segment.control1 = control1;
    segment.control2 = control2;
    segment.end = end;
    return AddSegment(segment);
}

bool CPath::ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep, const DoublePoint& end,
                  const CMatrix3*) {
    Segment segment;
    segment.kind = kePathArc - 1;
    segment.control1 = radii;
    segment.control2 = {rotationDegrees, 0};
    segment.arcSweep = sweep ? 1 : 0;
    segment.arcLarge = large ? 1 : 0;
    segment.end = end;
    return AddSegment(segment);
}

bool CPath::Close(const CMatrix3*) {
    if (!haveCurrent_) return false;
    if (!PointsEqual(current_, start_) && !LineTo(start_, nullptr)) return false;
    subpaths_.back().closed = true;
    current_ = start_;
    return true;
}

bool CPath::CInfo::IsSubpathClosed(int32_t index) {
    if (index < 0 || index >= GetSubpathCount()) return false;
    const Subpath& subpath = path_.subpaths_[static_cast<std::size_t>(index)];
    if (subpath.segments.empty()) return false;
    return subpath.closed || PointsEqual(subpath.segments.front().start, subpath.segments.back().end);
}

// --- CPathIterator

namespace {

class CPathIterator : public CPipelineStage {
public:
    explicit CPathIterator(CPath& path) : path_(path) { Rewind(); }

    bool Rewind() override {
        subpath_ = 0;
        segment_ = 0;
        atStart_ = HasSegment(0);
        closePending_ = false;
        return true;
    }

    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        const auto& subpaths = path_.Subpaths();
        element_ = MakeElement(kePathMove, static_cast<int32_t>(subpath_));
        if (closePending_) {
            closePending_ = false;
            element_.type = kePathClose;
        } else if (atStart_) {
            element_.end = subpaths[subpath_].segments[0].start;
            atStart_ = false;
        } else if (subpath_ >= subpaths.size() || segment_ >= subpaths[subpath_].segments.size()) {
            ++subpath_;
            if (!HasSegment(subpath_)) {
                subpath_ = subpaths.size();
                return false;
            }
            segment_ = 0;
            element_.subpath = static_cast<int32_t>(subpath_);
            element_.end = subpaths[subpath_].segments[0].start;
        } else {
            const CPath::Subpath& current = subpaths[subpath_];
            const CPath::Segment& segment = current.segments[segment_];
            if (segment_ + 1 == current.segments.size() && current.closed) closePending_ = true;
            element_.type = segment.kind + 1;
            element_.control1 = segment.control1;
            element_.control2 = segment.control2;
            element_.arcSweep = segment.arcSweep;
            element_.arcLarge = segment.arcLarge;
            element_.end = segment.end;
            ++segment_;
        }
        elements = &element_;
        count = 1;
        return true;
    }

    bool IsValid() override { return true; }
    ISubpathInfo* GetSubpathInfo() override { return &path_.Info(); }

private:
    bool HasSegment(std::size_t subpath) const {
        return subpath < path_.Subpaths().size() && !path_.Subpaths()[subpath].segments.empty();
    }

    CPath& path_;
    std::size_t subpath_ = 0;
    std::size_t segment_ = 0;
    PathElement element_;
    bool atStart_ = false;
    bool closePending_ = false;
};

}  // namespace

IPathIterator* CreatePathIterator(CPath* path) {
    if (!path) return nullptr;
    return new (std::nothrow) CPathIterator(*path);
}

// --- Replay and bounds

bool ReplayPath(IPathSink& sink, IPathIterator& iterator, const CMatrix3* transform, bool closeOpen) {
    if (!iterator.Rewind()) return false;
    DoublePoint start;
    bool closed = true;
    if (!sink.Begin()) return false;
    const PathElement* elements = nullptr;
    int32_t count = 0;
    while (iterator.NextBatch(elements, count)) {
        for (int32_t i = 0; i < count; ++i) {
            const PathElement& e = elements[i];
            bool ok = true;
            switch (e.type) {
            case kePathMove:
                if (closeOpen && !closed && !sink.LineTo(start, transform)) return false;
                start = e.end;
                ok = sink.MoveTo(e.end, transform);
                break;
            case kePathLine: ok = sink.LineTo(e.end, transform); break;
            case kePathQuadratic: ok = sink.QuadTo(e.control1, e.end, transform); break;
            case kePathCubic: ok = sink.CubicTo(e.control1, e.control2, e.end, transform); break;
            case kePathArc:
                ok = sink.ArcTo(e.control1, e.control2.x, e.arcLarge != 0, e.arcSweep != 0, e.end, transform);
                break;
            case kePathClose:
                if (!sink.LineTo(start, transform)) return false;
                closed = true;
                continue;
            default: continue;
            }
            if (!ok) return false;
            closed = false;
        }
    }
    if (closeOpen && !closed && !sink.LineTo(start, transform)) return false;
    return sink.End();
}

namespace {

class CBoundsSink : public CPathSink {
public:
    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override {
        CPathSink::MoveTo(point, transform);
        return Grow(point, transform);
    }
    bool LineTo(const DoublePoint& end, const CMatrix3* transform) override {
        current_ = end;
        return Grow(end, transform);
    }
    const CDoubleRect& Bounds() const { return bounds_; }

private:
    // A point that is not a finite number has no place in a box: the box becomes not-a-number too.
    bool Grow(DoublePoint point, const CMatrix3* transform) {
        CMatrix3::TransformPoint(transform, point);
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            const double nan = std::nan("");
            bounds_.Set(nan, nan, nan, nan);
            return false;
        }
        if (first_) {
            bounds_.Set(point.x, point.y, point.x, point.y);
            first_ = false;
            return true;
        }
        bounds_.left = std::min(bounds_.left, point.x);
        bounds_.top = std::min(bounds_.top, point.y);
        bounds_.right = std::max(bounds_.right, point.x);
        bounds_.bottom = std::max(bounds_.bottom, point.y);
        return true;
    }

    CDoubleRect bounds_;
    bool first_ = true;
};

}  // namespace

bool GetPathBounds(CDoubleRect& out, IPathIterator& iterator, const CMatrix3* transform, bool closeOpen) {
    CBoundsSink sink;
    const bool replayed = ReplayPath(sink, iterator, transform, closeOpen);
    out = sink.Bounds();
    return replayed && out.CountExtents() == 2;
}

void TrimPolygon(DoublePoint* points, int32_t& count) {
    while (count > 1 && PointsEqual(points[0], points[count - 1])) --count;
    while (count > 2) {
        const DoublePoint& a = points[0];
        const DoublePoint& y = points[count - 2];
        const DoublePoint& z = points[count - 1];
        if (PointsEqual(a, z)) {
            --count;
        } else if (IsStraightThrough(y, z, a)) {
            --count;
        } else if (IsStraightThrough(z, a, points[1])) {
            points[0] = z;
            --count;
        } else {
            break;
        }
    }
}

// --- CSegmentBuffer

bool CSegmentBuffer::Reset(int32_t capacity) {
    elements_.clear();
    elements_.shrink_to_fit();
    batch_.clear();
    capacity_ = 0;
    if (capacity <= 0) return true;
    try {
        elements_.reserve(static_cast<std::size_t>(capacity));
        batch_.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity_ = static_cast<std::size_t>(capacity);
    return true;
}

void CSegmentBuffer::SetSubpathIndex(int32_t index) {
    subpath_ = index;
    if (index > highestSubpath_) highestSubpath_ = index;
}

bool CSegmentBuffer::Append(const PathElement& element) {
    if (elements_.size() >= capacity_) return false;
    elements_.push_back(element);
    elements_.back().subpath = subpath_;
    return true;
}

bool CSegmentBuffer::LineTo(const DoublePoint& end, const CMatrix3*) {
    PathElement element = MakeElement(kePathLine, subpath_);
    element.end = end;
    return Append(element);
}

bool CSegmentBuffer::MoveTo(const DoublePoint& point, const CMatrix3*) {
    PathElement element = MakeElement(kePathMove, subpath_);
    element.end = point;
    return Append(element);
}

bool CSegmentBuffer::Close(const CMatrix3*) { return Append(MakeElement(kePathClose, subpath_)); }

bool CSegmentBuffer::QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3*) {
    PathElement element = MakeElement(kePathQuadratic, subpath_);
    element.control1 = control;
    element.end = end;
    return Append(element);
}

bool CSegmentBuffer::CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                             const CMatrix3*) {
    PathElement element = MakeElement(kePathCubic, subpath_);
    element.control1 = control1;
    element.control2 = control2;
    element.end = end;
    return Append(element);
}

bool CSegmentBuffer::ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep,
                           const DoublePoint& end, const CMatrix3*) {
    PathElement element = MakeElement(kePathArc, subpath_);
    element.control1 = radii;
    element.control2 = {rotationDegrees, 0};
    element.arcSweep = sweep ? 1 : 0;
    element.arcLarge = large ? 1 : 0;
    element.end = end;
    return Append(element);
}

bool CSegmentBuffer::Rewind() {
    elements_.clear();
    subpath_ = 0;
    highestSubpath_ = 0;
    closed_ = false;
    return true;
}

bool CSegmentBuffer::NextBatch(const PathElement*& elements, int32_t& count) {
    if (elements_.empty()) return false;
    // The batch stays valid while the producer refills the store for the next call.
    batch_.swap(elements_);
    elements_.clear();
    elements = batch_.data();
    count = static_cast<int32_t>(batch_.size());
    return true;
}
