#include "drawing/geometry/bezier.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kFourThirds = 1.3333333333333333;
// A half chord this far past the unit circle still counts as touching it.
constexpr double kHalfChordSlack = 1.000001;

DoublePoint Mid(const DoublePoint& a, const DoublePoint& b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }
DoublePoint Lerp(const DoublePoint& a, const DoublePoint& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Control points within the tolerance (a squared distance) of the chord a-b, or of a when a is b.
bool ControlsNearChord(const DoublePoint* points, int count, double tolerance) {
    const DoublePoint& a = points[0];
    const DoublePoint& b = points[count - 1];
    const double chordX = b.x - a.x;
    const double chordY = b.y - a.y;
    const double chord2 = chordX * chordX + chordY * chordY;
    for (int i = 1; i < count - 1; ++i) {
        const DoublePoint& c = points[i];
        if (a.x != b.x || a.y != b.y) {
            const double cross = (b.x * a.y - a.x * b.y) + (b.y - a.y) * c.x + (a.x - b.x) * c.y;
            if (!(cross * cross < tolerance * chord2)) return false;
        } else {
            const double dx = c.x - a.x;
            const double dy = c.y - a.y;
            if (!(dx * dx + dy * dy < tolerance)) return false;
        }
    }
    return true;
}

bool IsFlat(const DoublePoint* points, int count, const CMatrix3* transform, double tolerance) {
    DoublePoint mapped[4];
    CMatrix3::TransformPointsTo(transform, mapped, points, count);
    return ControlsNearChord(mapped, count, tolerance);
}

// A quadratic (3 points) or cubic (4): a line to its end when flat or deep enough, else its halves.
template <int Count>
bool FlattenCurveAt(IPathSink& sink, const DoublePoint* curve, const CMatrix3* transform, double tolerance, int depth) {
    if (depth > kMaxFlattenDepth || IsFlat(curve, Count, transform, tolerance)) return sink.LineTo(curve[Count - 1], transform);
    DoublePoint halves[2 * Count - 1];
    if constexpr (Count == 3) SplitQuadratic(halves, curve);
    else SplitCubic(halves, curve);
    return FlattenCurveAt<Count>(sink, halves, transform, tolerance, depth + 1) &&
           FlattenCurveAt<Count>(sink, halves + Count - 1, transform, tolerance, depth + 1);
}

DoublePoint UnitCirclePoint(const CMatrix3& arcMatrix, double angle) {
    DoublePoint point{std::cos(angle), std::sin(angle)};
    CMatrix3::TransformPoint(&arcMatrix, point);
    return point;
}

bool FlattenArcAt(IPathSink& sink, double start, double sweep, const CMatrix3& arcMatrix, const CMatrix3* transform,
                  double tolerance, int depth) {
    DoublePoint arc[3] = {UnitCirclePoint(arcMatrix, start), UnitCirclePoint(arcMatrix, start + sweep * 0.5),
                          UnitCirclePoint(arcMatrix, start + sweep)};
    if (depth > kMaxFlattenDepth || IsQuadraticFlat(arc, transform, tolerance)) return sink.LineTo(arc[2], transform);
    const double half = sweep * 0.5;
    return FlattenArcAt(sink, start, half, arcMatrix, transform, tolerance, depth + 1) &&
           FlattenArcAt(sink, start + half, half, arcMatrix, transform, tolerance, depth + 1);
}

}  // namespace

void LineToCubic(DoublePoint out[4], const DoublePoint& p0, const DoublePoint& p3) {
    out[0] = p0;
    out[1] = Lerp(p0, p3, kOneThird);
    out[2] = Lerp(p0, p3, kTwoThirds);
    out[3] = p3;
}

void QuadraticToCubic(DoublePoint out[4], const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2) {
    out[0] = p0;
    out[1] = {p0.x + 2 * (p1.x - p0.x) / 3, p0.y + 2 * (p1.y - p0.y) / 3};
    out[2] = {p1.x + (p2.x - p1.x) / 3, p1.y + (p2.y - p1.y) / 3};
    out[3] = p2;
}

void SplitQuadratic(DoublePoint out[5], const DoublePoint in[3]) {
    const DoublePoint a = Mid(in[0], in[1]);
    const DoublePoint b = Mid(in[1], in[2]);
    out[0] = in[0];
    out[1] = a;
    out[2] = Mid(a, b);
    out[3] = b;
    out[4] = in[2];
}

void SplitCubic(DoublePoint out[7], const DoublePoint in[4]) {
    const DoublePoint a = Mid(in[0], in[1]);
    const DoublePoint b = Mid(in[1], in[2]);
    const DoublePoint c = Mid(in[2], in[3]);
    const DoublePoint ab = Mid(a, b);
    const DoublePoint bc = Mid(b, c);
    out[0] = in[0];
    out[1] = a;
    out[2] = ab;
    out[3] = Mid(ab, bc);
    out[4] = bc;
    out[5] = c;
    out[6] = in[3];
}

void SampleCubic(DoublePoint* out, int32_t n, const DoublePoint cubic[4], double step) {
    if (n <= 0) return;
    out[0] = cubic[0];
    if (n == 1) return;
    if (std::fabs(step) < kGeometryTolerance) step = 1.0 / (n - 1);
    // Power-basis coefficients, then forward differences of the third degree.
    auto coefficients = [&](double p0, double p1, double p2, double p3, double* d) {
        const double a = -p0 + 3 * p1 - 3 * p2 + p3;
        const double b = 3 * p0 - 6 * p1 + 3 * p2;
        const double c = -3 * p0 + 3 * p1;
        const double h = step, h2 = step * step, h3 = h2 * step;
        d[0] = p0;
        d[1] = a * h3 + b * h2 + c * h;
        d[2] = 6 * a * h3 + 2 * b * h2;
        d[3] = 6 * a * h3;
    };
    double dx[4], dy[4];
    coefficients(cubic[0].x, cubic[1].x, cubic[2].x, cubic[3].x, dx);
    coefficients(cubic[0].y, cubic[1].y, cubic[2].y, cubic[3].y, dy);
    for (int32_t i = 1; i < n; ++i) {
        dx[0] += dx[1];
        dx[1] += dx[2];
        dx[2] += dx[3];
        dy[0] += dy[1];
        dy[1] += dy[2];
        dy[2] += dy[3];
        out[i] = {dx[0], dy[0]};
    }
}

bool IsQuadraticFlat(const DoublePoint quadratic[3], const CMatrix3* transform, double tolerance) {
    return IsFlat(quadratic, 3, transform, tolerance);
}

bool IsCubicFlat(const DoublePoint cubic[4], const CMatrix3* transform, double tolerance) {
    return IsFlat(cubic, 4, transform, tolerance);
}

bool FlattenQuadratic(IPathSink& sink, const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2,
                      const CMatrix3* transform, double tolerance) {
    const DoublePoint q[3] = {p0, p1, p2};
    return FlattenCurveAt<3>(sink, q, transform, tolerance, 0);
}

bool FlattenCubic(IPathSink& sink, const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2,
                  const DoublePoint& p3, const CMatrix3* transform, double tolerance) {
    const DoublePoint c[4] = {p0, p1, p2, p3};
    return FlattenCurveAt<4>(sink, c, transform, tolerance, 0);
}

bool ArcEndpointToCentre(ArcGeometry& out, const DoublePoint& current, const DoublePoint& end,
                         const DoublePoint& radii, double rotationDegrees, bool large, bool sweep) {
    double rx = std::fabs(radii.x);
    double ry = std::fabs(radii.y);
    const double phi = rotationDegrees * kDegreesToRadians;
    if (!(rx * ry >= kGeometryTolerance)) return false;
    const double ex = end.x - current.x;
    const double ey = end.y - current.y;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    DoublePoint d{(ex * cosPhi + ey * sinPhi) / rx, (-ex * sinPhi + ey * cosPhi) / ry};
    double length = std::hypot(d.x, d.y);
    // The end coincides with the start: no circle is defined by one point.
    if (!(length > 0) || !std::isfinite(length)) return false;
    if (length > 2) {
        d.x *= 2 / length;
        d.y *= 2 / length;
        rx *= length / 2;
        ry *= length / 2;
    }
    const double g = d.x / 2;
    const double h = -d.y / 2;
    double halfChord = std::hypot(g, h);
    if (halfChord > kHalfChordSlack) return false;
    if (halfChord > 1) halfChord = 1;
    const double m = std::sqrt(std::max(0.0, 1 - halfChord * halfChord)) * (large == sweep ? -1.0 : 1.0) / halfChord;
    const DoublePoint centre{d.x / 2 + h * m, d.y / 2 + g * m};
    const double theta = std::atan2(-centre.y, -centre.x);
    double delta = std::atan2(d.y - centre.y, d.x - centre.x) - theta;
    if (large) {
        if (-kPi < delta && delta < 0) delta += kTwoPi;
        else if (0 < delta && delta < kPi) delta -= kTwoPi;
    } else {
        if (delta < -kPi) delta += kTwoPi;
        else if (delta > kPi) delta -= kTwoPi;
    }
    if (std::fabs(std::fabs(delta) - kPi) < kGeometryTolerance) delta = sweep ? kPi : -kPi;

    CMatrix3 toUnit;
    CMatrix3::Translate(&toUnit, -current.x, -current.y);
    CMatrix3::Rotate(&toUnit, -phi);
    CMatrix3::Scale(&toUnit, 1 / rx, 1 / ry);
    CMatrix3::Translate(&toUnit, -centre.x, -centre.y);
    if (!CMatrix3::Invert(&toUnit, out.matrix)) return false;
    out.startAngle = theta;
    out.sweep = delta;
    return true;
}

int32_t ArcToCubicPieces(DoublePoint* out, double startAngle, double sweep, const CMatrix3& arcMatrix) {
    const double direction = sweep < 0 ? -1.0 : 1.0;
    double left = std::fabs(sweep);
    if (!std::isfinite(left)) return 0;
    if (left > kTwoPi + kGeometryTolerance) left = std::fmod(left, kTwoPi);
    if (std::fabs(left) < kGeometryTolerance) return 0;
    int32_t pieces = 0;
    double start = startAngle;
    while (left > kGeometryTolerance && pieces < kMaxArcPieces) {
        const double s = std::min(left, kHalfPi);
        const double half = s / 2;
        const double sinHalf = std::sin(half);
        const double cosHalf = std::cos(half);
        const double k = (1 - cosHalf) / sinHalf * kFourThirds;
        DoublePoint* piece = out + pieces * 4;
        piece[0] = {sinHalf, cosHalf};
        piece[1] = {sinHalf - k * cosHalf, cosHalf + k * sinHalf};
        piece[2] = {-sinHalf + k * cosHalf, cosHalf + k * sinHalf};
        piece[3] = {-sinHalf, cosHalf};
        if (direction < 0)
            for (int i = 0; i < 4; ++i) piece[i].x = -piece[i].x;
        CMatrix3 rotation;
        CMatrix3::Rotate(&rotation, start + direction * half - kHalfPi);
        CMatrix3::TransformPoints(&rotation, piece, 4);
        CMatrix3::TransformPoints(&arcMatrix, piece, 4);
        left -= s;
        start += direction * s;
        ++pieces;
    }
    return pieces;
}

int32_t ArcPiecesFrom(DoublePoint* out, const DoublePoint& current, const DoublePoint& radii, double rotationDegrees,
                      bool large, bool sweep, const DoublePoint& end) {
    ArcGeometry arc;
    if (std::fabs(radii.x * radii.y) < kGeometryTolerance ||
        !ArcEndpointToCentre(arc, current, end, radii, rotationDegrees, large, sweep))
        return 0;
    return ArcToCubicPieces(out, arc.startAngle, arc.sweep, arc.matrix);
}

int32_t ArcElementPieces(DoublePoint* out, const DoublePoint& current, const PathElement& arc) {
    return ArcPiecesFrom(out, current, arc.control1, arc.control2.x, arc.arcLarge != 0, arc.arcSweep != 0, arc.end);
}

bool FlattenArc(IPathSink& sink, double startAngle, double sweep, const CMatrix3& arcMatrix,
                const CMatrix3* transform, double tolerance) {
    return FlattenArcAt(sink, startAngle, sweep, arcMatrix, transform, tolerance, 0);
}
