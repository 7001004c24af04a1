#include "drawing/geometry/curve_fit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "drawing/geometry/bezier.h"
#include "drawing/geometry/point_math.h"
#include "drawing/geometry/stage_support.h"
#include "imagecore/numeric/numeric_helpers.h"

namespace {

constexpr double kAlphaFloor = 1e-6;
constexpr double kAlphaLimit = 30;
constexpr double kSingularScale = 1e-11;
constexpr int kReparameterisations = 4;
constexpr int32_t kFitSamples = 20;
constexpr double kStageTolerance = 0.01;
constexpr int32_t kFitBufferElements = 100;

DoublePoint Normalised(const DoublePoint& v) {
    const double length = Length(v);
    return length < kGeometryTolerance ? v : Times(v, 1 / length);
}

// The tangent rescaled to length, or as it is when too short to have a direction.
DoublePoint Scaled(const DoublePoint& v, double length) {
    const double current = Length(v);
    return current < kGeometryTolerance ? v : Times(v, length / current);
}

DoublePoint EvalBezier(int degree, const DoublePoint* controls, double t) {
    DoublePoint work[4];
    for (int i = 0; i <= degree; ++i) work[i] = controls[i];
    for (int level = 1; level <= degree; ++level)
        for (int i = 0; i <= degree - level; ++i)
            work[i] = {(1 - t) * work[i].x + t * work[i + 1].x, (1 - t) * work[i].y + t * work[i + 1].y};
    return work[0];
}

double B0(double u) { return (1 - u) * (1 - u) * (1 - u); }
double B1(double u) { return 3 * u * (1 - u) * (1 - u); }
double B2(double u) { return 3 * u * u * (1 - u); }
double B3(double u) { return u * u * u; }

class CFitter {
public:
    CFitter(IFitReceiver& receiver, std::vector<DoublePoint> points, double tolerance)
        : receiver_(receiver), p_(std::move(points)), tolerance_(tolerance) {}

    bool Fit() {
        const int32_t n = static_cast<int32_t>(p_.size());
        const DoublePoint t1 = Normalised(Sub(p_[1], p_[0]));
        const DoublePoint t2 = Normalised(Sub(p_[n - 2], p_[n - 1]));
        return FitCubic(0, n - 1, t1, t2);
    }

private:
    bool Send(const DoublePoint* curve) { return receiver_.AddCurve(curve[0], curve[1], curve[2], curve[3]); }

    bool FitCubic(int32_t first, int32_t last, const DoublePoint& t1, const DoublePoint& t2) {
        DoublePoint curve[4];
        if (last == first + 1) {
            const double d = Length(Sub(p_[last], p_[first])) / 3;
            curve[0] = p_[first];
            curve[1] = Add(p_[first], Scaled(t1, d));
            curve[2] = Add(p_[last], Scaled(t2, d));
            curve[3] = p_[last];
            return Send(curve);
        }
        std::vector<double> u = ChordLengths(first, last);
        Generate(first, last, u, t1, t2, curve);
        int32_t split = (first + last) / 2;
        double error = MaxError(first, last, curve, u, split);
        if (error < tolerance_) return Send(curve);
        if (error < tolerance_ * tolerance_) {
            for (int attempt = 0; attempt < kReparameterisations; ++attempt) {
                Reparameterise(first, last, curve, u);
                Generate(first, last, u, t1, t2, curve);
                error = MaxError(first, last, curve, u, split);
                if (error < tolerance_) return Send(curve);
            }
        }
        const DoublePoint centre = Normalised(Times(Sub(p_[split - 1], p_[split + 1]), 0.5));
        return FitCubic(first, split, t1, centre) && FitCubic(split, last, Times(centre, -1), t2);
    }

    std::vector<double> ChordLengths(int32_t first, int32_t last) const {
        std::vector<double> u(static_cast<std::size_t>(last - first + 1), 0.0);
        for (int32_t i = first + 1; i <= last; ++i)
            u[static_cast<std::size_t>(i - first)] = u[static_cast<std::size_t>(i - first - 1)] + Length(Sub(p_[i], p_[i - 1]));
        const double total = u.back();
        for (double& value : u) value /= total;
        return u;
    }

    void Generate(int32_t first, int32_t last, const std::vector<double>& u, const DoublePoint& t1,
                  const DoublePoint& t2, DoublePoint* curve) const {
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        const DoublePoint& a = p_[first];
        const DoublePoint& b = p_[last];
        for (int32_t i = first; i <= last; ++i) {
            const double t = u[static_cast<std::size_t>(i - first)];
            const DoublePoint a1 = Times(t1, B1(t));
            const DoublePoint a2 = Times(t2, B2(t));
            c00 += Dot(a1, a1);
            c01 += Dot(a1, a2);
            c11 += Dot(a2, a2);
            const DoublePoint rest = Sub(p_[i], Add(Times(a, B0(t) + B1(t)), Times(b, B2(t) + B3(t))));
            x0 += Dot(a1, rest);
            x1 += Dot(a2, rest);
        }
        double det = c00 * c11 - c01 * c01;
        if (det == 0) det = c00 * c11 * kSingularScale;
        double alpha1 = (x0 * c11 - x1 * c01) / det;
        double alpha2 = (c00 * x1 - c01 * x0) / det;
        const double chordThird = Length(Sub(b, a)) / 3;
        // A zero tangent leaves the system without a solution (0 / 0): take a third of the chord.
        if (!std::isfinite(alpha1) || !std::isfinite(alpha2) || alpha1 < kAlphaFloor || alpha2 < kAlphaFloor)
            alpha1 = alpha2 = chordThird;
        alpha1 = std::fmax(-kAlphaLimit, std::fmin(kAlphaLimit, alpha1));
        alpha2 = std::fmax(-kAlphaLimit, std::fmin(kAlphaLimit, alpha2));
        curve[0] = a;
        curve[1] = Add(a, Scaled(t1, alpha1));
        curve[2] = Add(b, Scaled(t2, alpha2));
        curve[3] = b;
    }

    // The largest squared distance over the inner points; split names its point.
    double MaxError(int32_t first, int32_t last, const DoublePoint* curve, const std::vector<double>& u,
                    int32_t& split) const {
        double worst = -1;
        split = (first + last) / 2;
        for (int32_t i = first + 1; i < last; ++i) {
            const DoublePoint d = Sub(EvalBezier(3, curve, u[static_cast<std::size_t>(i - first)]), p_[i]);
            const double error = Dot(d, d);
            if (error > worst) {
                worst = error;
                split = i;
            }
        }
        return worst;
    }

    void Reparameterise(int32_t first, int32_t last, const DoublePoint* curve, std::vector<double>& u) const {
        DoublePoint first1[3], second[2];
        for (int i = 0; i < 3; ++i) first1[i] = Times(Sub(curve[i + 1], curve[i]), 3);
        for (int i = 0; i < 2; ++i) second[i] = Times(Sub(first1[i + 1], first1[i]), 2);
        for (int32_t i = first; i <= last; ++i) {
            double& t = u[static_cast<std::size_t>(i - first)];
            const DoublePoint q = Sub(EvalBezier(3, curve, t), p_[i]);
            const DoublePoint q1 = EvalBezier(2, first1, t);
            const DoublePoint q2 = EvalBezier(1, second, t);
            const double numerator = Dot(q, q1);
            const double denominator = Dot(q1, q1) + Dot(q, q2);
            if (denominator != 0 && std::isfinite(denominator)) t -= numerator / denominator;
        }
    }

    IFitReceiver& receiver_;
    std::vector<DoublePoint> p_;
    double tolerance_;
};

class CBufferReceiver : public IFitReceiver {
public:
    explicit CBufferReceiver(CSegmentBuffer& buffer) : buffer_(buffer) {}
    bool AddCurve(const DoublePoint&, const DoublePoint& c1, const DoublePoint& c2, const DoublePoint& p3) override {
        return buffer_.CubicTo(c1, c2, p3, nullptr);
    }

private:
    CSegmentBuffer& buffer_;
};

class CCubicFitStage : public CPipelineStage {
public:
    CCubicFitStage(IPathIterator* source, IFitGuide& guide, const CMatrix3* transform)
        : source_(source), guide_(guide), hasTransform_(transform != nullptr) {
        if (transform) transform_ = *transform;
    }
    ~CCubicFitStage() override { ReleaseIterator(source_); }
    bool Initialise() { return buffer_.Reset(kFitBufferElements); }

    bool Rewind() override {
        buffer_.Rewind();
        reader_.Reset();
        current_ = start_ = {};
        return source_->Rewind();
    }
    bool NextBatch(const PathElement*& elements, int32_t& count) override {
        if (buffer_.NextBatch(elements, count)) return true;
        while (const PathElement* e = reader_.Next()) {
            if (!Bend(*e)) return false;
            if (buffer_.NextBatch(elements, count)) return true;
        }
        return false;
    }
    bool IsValid() override { return false; }
    ISubpathInfo* GetSubpathInfo() override { return source_->GetSubpathInfo(); }

private:
    DoublePoint Map(DoublePoint p) {
        if (hasTransform_) CMatrix3::TransformPoint(&transform_, p);
        guide_.SetPosition(p.x);
        const DoublePoint point = guide_.Point();
        const DoublePoint normal = guide_.Normal();
        return {point.x + normal.x * p.y, point.y + normal.y * p.y};
    }

    bool FitPiece(const DoublePoint cubic[4]) {
        DoublePoint samples[kFitSamples];
        SampleCubic(samples, kFitSamples, cubic, 1.0 / (kFitSamples - 1));
        for (DoublePoint& sample : samples) sample = Map(sample);
        CBufferReceiver receiver(buffer_);
        return FitCubicCurve(receiver, samples, kFitSamples, kStageTolerance);
    }

    bool Bend(const PathElement& e) {
        buffer_.SetSubpathIndex(e.subpath);
        ISubpathInfo* info = source_->GetSubpathInfo();
        buffer_.SetClosed(info && info->IsSubpathClosed(e.subpath));
        DoublePoint cubic[4];
        bool ok = true;
        switch (e.type) {
        case kePathMove:
            ok = buffer_.MoveTo(Map(e.end), nullptr);
            start_ = e.end;
            break;
        case kePathLine:
            LineToCubic(cubic, current_, e.end);
            ok = FitPiece(cubic);
            break;
        case kePathQuadratic:
            QuadraticToCubic(cubic, current_, e.control1, e.end);
            ok = FitPiece(cubic);
            break;
        case kePathCubic: {
            const DoublePoint given[4] = {current_, e.control1, e.control2, e.end};
            ok = FitPiece(given);
            break;
        }
        case kePathArc: {
            DoublePoint pieces[kMaxArcPieces * 4];
            const int32_t n = ArcElementPieces(pieces, current_, e);
            if (n == 0) {
                LineToCubic(cubic, current_, e.end);
                ok = FitPiece(cubic);
            }
            for (int32_t i = 0; i < n && ok; ++i) ok = FitPiece(pieces + i * 4);
            break;
        }
        case kePathClose:
            ok = buffer_.Close(nullptr);
            // A close carries no point: the path goes on from the sub-path's start.
            current_ = start_;
            return ok;
        default: return true;
        }
        current_ = e.end;
        return ok;
    }

    IPathIterator* source_;
    IFitGuide& guide_;
    bool hasTransform_;
    CMatrix3 transform_;
    CSegmentBuffer buffer_;
    CElementReader reader_{source_};
    DoublePoint current_;
    DoublePoint start_;
};

}  // namespace

bool FitCubicCurve(IFitReceiver& receiver, const DoublePoint* points, int32_t count, double tolerance) {
    std::vector<DoublePoint> kept;
    try {
        kept.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
            if (kept.empty() || !PointsEqual(kept.back(), points[i])) kept.push_back(points[i]);
        }
        // One point has no curve through it.
        if (kept.size() < 2) return true;
        CFitter fitter(receiver, std::move(kept), tolerance);
        return fitter.Fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

IPathIterator* CreateCubicFitStage(IPathIterator* source, IFitGuide& guide, const CMatrix3* transform, bool adopt) {
    return MakeSourceStage<CCubicFitStage>(source, adopt, guide, transform);
}
