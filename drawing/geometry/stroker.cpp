#include "drawing/geometry/stroker.h"

#include <cmath>
#include <new>
#include <utility>

#include "drawing/geometry/point_math.h"
#include "imagecore/numeric/numeric_helpers.h"

namespace {

constexpr double kInnerMiterLimit = 0.01;  // times w, on the inner side of a turn
constexpr double kSmoothQuarter = 0.25;
constexpr double kSmoothTolerance = 0.00001;
constexpr int32_t kOutlineBufferElements = 20;

struct Offset {
    double along;
    double across;
};

// The decorated kinds: slots between S and L as multiples of (W·sx, W·sy).
struct DecoratedShape {
    int32_t kind;
    bool repeatStart;  // P1 is S again
    std::vector<Offset> offsets;
    int32_t extraControls;  // kind 13's six curve controls after L
};

const std::vector<DecoratedShape>& DecoratedShapes() {
    static const std::vector<DecoratedShape> shapes = {
        {keLineEndTriangle, false, {{0, -1}, {1, 0}, {0, 1}}, 0},
        {keLineEndSteppedTriangle, false, {{-0.25, -0.75}, {-0.25, -1}, {1, 0}, {-0.25, 1}, {-0.25, 0.75}}, 0},
        {keLineEndCurvedPoint, false, {{0, -0.75}, {0.5, 0}, {1, 0}, {0, 0.75}}, 0},
        {keLineEndShoulderedPoint,
         false,
         {{0, -0.75}, {0.25, -0.75}, {0.25, -0.75}, {1, 0}, {0.25, 0.75}, {0.25, 0.75}, {0, 0.75}},
         0},
        {keLineEndOrnament,
         true,
         {{0, -0.25}, {1, -0.75}, {0.75, -1.25}, {0.25, -1.5}, {1.25, -1.5}, {1.5, -0.75}, {0.75, -0.25}, {2.75, 0},
          {1.5, 0.75}, {0.75, 0.25}, {1.25, 1.5}, {0.25, 1.5}, {0.75, 1.25}, {1, 0.75}, {0, 0.25}},
         0},
        {keLineEndRoundedPoint,
         false,
         {{0, -0.25}, {0.25, -0.5}, {0.75, -0.5}, {1, 0}, {0.75, 0.5}, {0.25, 0.5}, {0, 0.25}},
         0},
        {keLineEndTaper, false, {{0, -0.375}, {1, 0}, {0, 0.375}}, 0},
        {keLineEndProngs,
         false,
         {{0, -1}, {0.25, -1}, {0.25, -0.25}, {1, -0.75}, {0.75, -0.25}, {1.5, 0}, {0.75, 0.25}, {1, 0.75},
          {0.25, 0.25}, {0.25, 1}, {0, 1}},
         0},
        {keLineEndNotched,
         false,
         {{0, -0.25}, {0.75, -0.75}, {0.5, -0.25}, {1.25, 0}, {0.5, 0.25}, {0.75, 0.75}, {0, 0.25}},
         0},
        {keLineEndRoundedNotched,
         false,
         {{0, -0.25}, {0.75, -0.75}, {0.5, -0.25}, {1.25, 0}, {0.5, 0.25}, {0.75, 0.75}, {0, 0.25}},
         6},
        {keLineEndDiamond, false, {{0.5, -1}, {1, 0}, {0.5, 1}}, 0},
    };
    return shapes;
}

const DecoratedShape* FindDecorated(int32_t kind) {
    for (const DecoratedShape& shape : DecoratedShapes())
        if (shape.kind == kind) return &shape;
    return nullptr;
}

// The contour being made: whether it has begun, and its first point.
struct Contour {
    bool open = false;
    DoublePoint start;
};

// Starts a contour with a MoveTo, or continues it with a LineTo.
bool EmitFirst(IPathSink& sink, Contour& contour, const DoublePoint& point, const CMatrix3* transform) {
    if (contour.open) return sink.LineTo(point, transform);
    contour.open = true;
    contour.start = point;
    return sink.MoveTo(point, transform);
}

bool EmitJoin(Contour& contour, const DoublePoint* record, IPathSink& sink, const CMatrix3* transform,
              int32_t count, const PenSettings& pen) {
    if (count <= 0) return true;
    if (!EmitFirst(sink, contour, record[0], transform)) return false;
    switch (pen.lineJoin) {
    case keJoinMiter:
        for (int32_t i = 1; i < count; ++i)
            if (!sink.LineTo(record[i], transform)) return false;
        return true;
    case keJoinRound:
        if (count == 4) return sink.ArcTo(record[2], 0, false, true, record[3], transform);
        return true;
    case keJoinBevel: return count < 2 || sink.LineTo(record[1], transform);
    default: return true;
    }
}

bool LinesTo(IPathSink& sink, const DoublePoint* record, int32_t first, int32_t last, const CMatrix3* transform) {
    for (int32_t i = first; i <= last; ++i)
        if (!sink.LineTo(record[i], transform)) return false;
    return true;
}

bool EmitLineEnd(Contour& contour, const DoublePoint* p, IPathSink& sink, const CMatrix3* transform, int32_t count,
                 const PenSettings& pen, int32_t entry) {
    if (count <= 0) return true;
    if (!EmitFirst(sink, contour, p[0], transform)) return false;
    if (count == 1) return true;
    auto cubic = [&](int a, int b, int c) { return sink.CubicTo(p[a], p[b], p[c], transform); };
    switch (pen.lineEnds[entry].kind) {
    case keLineEndButt: return sink.LineTo(p[1], transform);
    case keLineEndSquare: return LinesTo(sink, p, 1, count, transform);
    case keLineEndRound:
        if (count == 4)
            return sink.LineTo(p[1], transform) && sink.ArcTo(p[2], 0, true, true, p[3], transform) &&
                   sink.LineTo(p[4], transform);
        return sink.ArcTo(p[2], 0, false, true, p[3], transform);
    case keLineEndBall: return sink.ArcTo(p[2], 0, true, true, p[3], transform);
    case keLineEndTriangle:
    case keLineEndSteppedTriangle:
    case keLineEndTaper:
    case keLineEndDiamond: return LinesTo(sink, p, 1, count, transform);
    case keLineEndShoulderedPoint:
    case keLineEndNotched: return LinesTo(sink, p, 1, 8, transform);
    case keLineEndCurvedPoint:
        return sink.LineTo(p[1], transform) && cubic(1, 2, 3) && cubic(3, 2, 4) && sink.LineTo(p[5], transform);
    case keLineEndOrnament:
        return LinesTo(sink, p, 1, 2, transform) && cubic(3, 4, 5) && cubic(6, 7, 8) && cubic(7, 9, 9) &&
               cubic(9, 10, 11) && cubic(10, 12, 13) && cubic(14, 15, 16) && sink.LineTo(p[17], transform);
    case keLineEndRoundedPoint:
        return sink.LineTo(p[1], transform) && cubic(2, 3, 4) && cubic(5, 6, 7) && sink.LineTo(p[8], transform);
    case keLineEndProngs:
        return sink.LineTo(p[1], transform) && cubic(2, 3, 3) && LinesTo(sink, p, 4, 9, transform) &&
               cubic(9, 10, 11) && sink.LineTo(p[12], transform);
    case keLineEndRoundedNotched:
        return sink.LineTo(p[1], transform) && cubic(1, 9, 2) && cubic(10, 3, 3) && cubic(3, 11, 4) &&
               cubic(12, 5, 5) && cubic(5, 13, 6) && cubic(14, 7, 7) && sink.LineTo(p[8], transform);
    default: return true;
    }
}

class CStrokeOutline : public CPipelineStage, public ISubpathInfo {
public:
    CStrokeOutline(std::vector<DoublePoint> points, int32_t subpath, bool closed, const PenSettings& pen,
                   int32_t startEntry, int32_t endEntry, const CMatrix3* transform, const DoublePoint* dot)
        : points_(std::move(points)), subpath_(subpath), closed_(closed), pen_(pen), startEntry_(startEntry),
          endEntry_(endEntry), hasTransform_(!CMatrix3::IsIdentity(transform)), hasDot_(dot != nullptr) {
        if (hasTransform_) transform_ = *transform;
        if (dot) dot_ = *dot;
    }

    bool Initialise() { return Rewind(); }

    bool Rewind() override {
        step_ = 0;
        contour_ = {};
        if (buffer_.Capacity() == 0 && !buffer_.Reset(kOutlineBufferElements)) return false;
        buffer_.Rewind();
        buffer_.SetSubpathIndex(subpath_);
        buffer_.SetClosed(closed_);
        return true;
    }

    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        while (!buffer_.NextBatch(elements, count)) {
            if (!Step()) return false;
        }
        return true;
    }

    bool IsValid() override { return true; }
    ISubpathInfo* GetSubpathInfo() override { return this; }
    int32_t GetSubpathCount() override { return 1; }
    bool IsSubpathClosed(int32_t) override { return closed_; }
    bool IsSubpathHidden(int32_t) override { return false; }

private:
    const CMatrix3* Transform() const { return hasTransform_ ? &transform_ : nullptr; }
    double HalfWidth() const { return pen_.width * 0.5; }
    int32_t Count() const { return static_cast<int32_t>(points_.size()); }

    bool Join(int32_t index, int32_t direction) {
        DoublePoint record[kJoinSlots];
        const int32_t n = StrokeJoin(index, Count(), direction, record, HalfWidth(), pen_, points_.data());
        return EmitJoin(contour_, record, buffer_, Transform(), n, pen_);
    }

    bool LineEnd(int32_t entry, const DoublePoint& end, const DoublePoint& neighbour) {
        DoublePoint record[kLineEndSlots];
        const int32_t n = StrokeLineEndAt(entry, end, neighbour, record, HalfWidth(), pen_);
        return EmitLineEnd(contour_, record, buffer_, Transform(), n, pen_, entry);
    }

    // One step into the buffer; false when no step is left (or the buffer refused).
    bool Step() {
        const int32_t n = Count();
        const int32_t step = step_++;
        const CMatrix3* transform = Transform();
        if (closed_) {
            // Two contours: the joins along the first side, closed back to its first point, then
            // the joins along the second side, from the last vertex back to the first.
            if (n < 3 || step >= 2 * n) return false;
            if (step == 0 || step == n) contour_ = {};
            if (step < n)
                return Join(step, +1) && (step != n - 1 || !contour_.open || buffer_.LineTo(contour_.start, transform));
            const int32_t index = 2 * n - 1 - step;
            return Join(index, -1) && (index != 0 || buffer_.Close(transform));
        }
        if (n >= 2) {
            // One contour: the start's line end, the joins out, the end's line end, the joins back.
            const int32_t last = n == 2 ? 1 : 2 * n - 3;
            if (step > last) return false;
            if (step == 0) return LineEnd(startEntry_, points_[0], points_[1]);
            if (step < n - 1) return Join(step, +1);
            if (step == n - 1) return LineEnd(endEntry_, points_[n - 1], points_[n - 2]) && (n > 2 || buffer_.Close(transform));
            const int32_t index = 2 * n - 2 - step;
            return Join(index, -1) && (index != 1 || buffer_.Close(transform));
        }
        if (n == 1 && hasDot_) {
            if (step == 0) return LineEnd(startEntry_, points_[0], Add(points_[0], dot_));
            if (step == 1) return LineEnd(endEntry_, points_[0], Sub(points_[0], dot_)) && buffer_.Close(transform);
        }
        return false;
    }

    std::vector<DoublePoint> points_;
    int32_t subpath_;
    bool closed_;
    PenSettings pen_;
    int32_t startEntry_;
    int32_t endEntry_;
    bool hasTransform_;
    CMatrix3 transform_;
    bool hasDot_;
    DoublePoint dot_;
    CSegmentBuffer buffer_;
    int32_t step_ = 0;
    Contour contour_;
};

class CHairlineStage : public CPipelineStage {
public:
    CHairlineStage(IPathIterator* source, bool adopt) : source_(source) {
        if (!adopt) AddRefIterator(source);
        source_->Rewind();
    }
    ~CHairlineStage() override { ReleaseIterator(source_); }
    bool Rewind() override { return source_->Rewind(); }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        return source_->NextBatch(elements, count);
    }
    bool IsValid() override { return source_->IsValid(); }
    ISubpathInfo* GetSubpathInfo() override { return source_->GetSubpathInfo(); }

private:
    IPathIterator* source_;
};

}  // namespace

DoublePoint RotateOffset(const DoublePoint& base, const DoublePoint& offset, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {base.x + offset.x * c - offset.y * s, base.y + offset.x * s + offset.y * c};
}

void SmoothCapCurve(const DoublePoint& p, DoublePoint& a, DoublePoint& b) {
    a = Add(p, Times(Sub(a, p), kSmoothQuarter));
    b = Add(p, Times(Sub(b, p), kSmoothQuarter));
    const DoublePoint d = Sub(a, b);
    const double dLength = Length(d);
    const double aDistance = Length(Sub(a, p));
    const double bDistance = Length(Sub(b, p));
    if (dLength >= kSmoothTolerance) {
        a = Add(p, Times(d, aDistance / dLength));
        b = Sub(p, Times(d, bDistance / dLength));
    } else {
        a = Add(p, d);
        b = Sub(p, d);
    }
    const double aNow = Length(Sub(a, p));
    const double bNow = Length(Sub(b, p));
    const double mean = (aNow + bNow) / 2;
    if (aNow >= kSmoothTolerance) a = Add(p, Times(Sub(a, p), mean / aNow));
    if (bNow >= kSmoothTolerance) b = Add(p, Times(Sub(b, p), mean / bNow));
}

int32_t StrokeJoin(int32_t index, int32_t count, int32_t direction, DoublePoint record[kJoinSlots], double w,
                   const PenSettings& pen, const DoublePoint* points) {
    if (count < 2 || index < 0 || index >= count) return 0;
    const DoublePoint& before = points[index == 0 ? count - 1 : index - 1];
    const DoublePoint& after = points[index == count - 1 ? 0 : index + 1];
    const DoublePoint& a = direction > 0 ? before : after;
    const DoublePoint& b = direction > 0 ? after : before;
    const DoublePoint& v = points[index];
    DoublePoint u, t;
    if (!DirectionVector(u, 1.0, a, v) || !DirectionVector(t, 1.0, b, v)) return 0;
    auto bevel = [&] {
        record[0] = {v.x + w * u.y, v.y - w * u.x};
        record[1] = {v.x - w * t.y, v.y + w * t.x};
        return 2;
    };
    switch (pen.lineJoin) {
    case keJoinMiter: {
        const double cross = u.x * t.y - u.y * t.x;
        const double side = cross > 0 ? 1.0 : (cross < 0 ? -1.0 : 0.0);
        const double h = Length(Sub(u, t)) / 2;
        const double limit = side > 0 ? kInnerMiterLimit * w : pen.miterLimit * w;
        const double miter = std::fabs(h) < kGeometryTolerance ? 2 * limit : w / h;
        DoublePoint tip;
        if (limit >= miter && ScaleVectorTo(tip, -miter * side, Add(u, t))) {
            record[0] = Add(v, tip);
            return 1;
        }
        return bevel();
    }
    case keJoinBevel: return bevel();
    case keJoinRound: {
        DoublePoint normal;
        if (!NormalVector(normal, 1.0, v, b)) return 0;
        record[0] = {v.x + w * u.y, v.y - w * u.x};
        record[1] = v;
        record[2] = {w, w};
        record[3] = Sub(v, Times(normal, w));
        return 4;
    }
    default: return 0;
    }
}

int32_t StrokeLineEndAt(int32_t entry, const DoublePoint& e, const DoublePoint& neighbour,
                        DoublePoint p[kLineEndSlots], double w, const PenSettings& pen) {
    if (entry < 0 || entry > 3) return 0;
    const LineEndStyle& style = pen.lineEnds[entry];
    if (style.kind < keLineEndButt || style.kind > keLineEndDiamond) return 0;
    DoublePoint n;
    if (!NormalVector(n, w, neighbour, e)) return 0;
    const double theta = std::atan2(e.y - neighbour.y, e.x - neighbour.x);
    const DoublePoint s = Sub(e, n);
    const DoublePoint l = Add(e, n);
    const double sx = style.scaleX;
    const double sy = style.scaleY;
    const double fullWidth = 2 * w;
    auto at = [&](double along, double across) { return RotateOffset(e, {along, across}, theta); };
    const bool unscaled = NearlyEqual(sx, 1.0) && NearlyEqual(sy, 1.0);
    p[0] = s;
    switch (style.kind) {
    case keLineEndButt: p[1] = l; return 2;
    case keLineEndSquare:
        if (unscaled) {
            DoublePoint d;
            DirectionVector(d, w, neighbour, e);
            p[1] = Add(s, d);
            p[2] = Add(l, d);
            p[3] = l;
            return 3;
        }
        p[1] = at(0, -w * sy);
        p[2] = at(w * sx, -w * sy);
        p[3] = at(w * sx, w * sy);
        p[4] = at(0, w * sy);
        p[5] = l;
        return 5;
    case keLineEndRound:
        if (unscaled) {
            p[1] = l;
            p[2] = {w, w};
            p[3] = l;
            return 3;
        }
        p[1] = at(0, -w * sy);
        p[2] = {w * sy, w * sy};
        p[3] = at(0, w * sy);
        p[4] = l;
        return 4;
    case keLineEndBall:
        p[1] = l;
        p[2] = {w * sx, w * sx};
        p[3] = l;
        return 4;
    default: break;
    }
    const DecoratedShape* shape = FindDecorated(style.kind);
    if (!shape) return 0;
    int32_t slot = 1;
    if (shape->repeatStart) p[slot++] = s;
    for (const Offset& offset : shape->offsets) p[slot++] = at(offset.along * fullWidth * sx, offset.across * fullWidth * sy);
    p[slot++] = l;
    if (shape->extraControls > 0) {
        // Each outer corner of the notched point gets controls that start as its neighbours.
        const int corners[3][3] = {{2, 1, 3}, {4, 3, 5}, {6, 5, 7}};
        for (const auto& corner : corners) {
            DoublePoint first = p[corner[1]];
            DoublePoint second = p[corner[2]];
            SmoothCapCurve(p[corner[0]], first, second);
            p[slot++] = first;
            p[slot++] = second;
        }
    }
    // The count names the last slot, except that the ornament counts its repeated start as well.
    return shape->repeatStart ? slot : slot - 1;
}

IPathIterator* CreateStrokeOutline(std::vector<DoublePoint> points, int32_t subpath, bool closed,
                                   const PenSettings& pen, int32_t startEntry, int32_t endEntry,
                                   const CMatrix3* transform, const DoublePoint* dotDirection) {
    CStrokeOutline* outline = new (std::nothrow)
        CStrokeOutline(std::move(points), subpath, closed, pen, startEntry, endEntry, transform, dotDirection);
    if (outline && !outline->Initialise()) {
        outline->Release();
        return nullptr;
    }
    return outline;
}

IPathIterator* CreateHairlineStage(IPathIterator* source, bool adopt) {
    if (!source) return nullptr;
    CHairlineStage* stage = new (std::nothrow) CHairlineStage(source, adopt);
    if (!stage && adopt) ReleaseIterator(source);
    return stage;
}
