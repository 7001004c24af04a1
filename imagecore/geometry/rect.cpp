#include "imagecore/geometry/rect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void CDoubleRect::Set(double newLeft, double newTop, double newRight, double newBottom) {
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
}

void CDoubleRect::ToOuterRect(IntRect& out) const {
    out.left = static_cast<int32_t>(std::floor(left + kGeometryTolerance));
    out.top = static_cast<int32_t>(std::floor(top + kGeometryTolerance));
    out.right = static_cast<int32_t>(std::ceil(right - kGeometryTolerance));
    out.bottom = static_cast<int32_t>(std::ceil(bottom - kGeometryTolerance));
}

void CDoubleRect::ScaleXY(const DoublePoint& factors) {
    left *= factors.x;
    right *= factors.x;
    top *= factors.y;
    bottom *= factors.y;
}

void CDoubleRect::Scale(double factor) { ScaleXY({factor, factor}); }

void CDoubleRect::Inflate(double dx, double dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
}

void CDoubleRect::Offset(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void CDoubleRect::Add(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b) {
    out.Set(a.left + b.left, a.top + b.top, a.right + b.right, a.bottom + b.bottom);
}

void CDoubleRect::GetCorners(DoublePoint* points, int count) const {
    if (!points || count < 4) return;
    points[0] = {left, top};
    points[1] = {right, top};
    points[2] = {right, bottom};
    points[3] = {left, bottom};
}

int CDoubleRect::CountExtents() const {
    return 2 - (IsNearZero(right - left) ? 1 : 0) - (IsNearZero(bottom - top) ? 1 : 0);
}

bool IsNearZero(double x) { return std::fabs(x) < kGeometryTolerance; }
bool IsNear(double a, double b) { return std::fabs(a - b) < kGeometryTolerance; }

bool IntersectIntervals(double& outLow, double& outHigh, double aLow, double aHigh, double bLow, double bHigh) {
    if (bLow > aHigh || bHigh < aLow) return false;
    outLow = std::max(aLow, bLow);
    outHigh = std::min(aHigh, bHigh);
    return true;
}

bool IntersectIntRects(IntRect& out, const IntRect& a, const IntRect& b) {
    const IntRect overlap{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom)};
    if (overlap.IsEmpty()) {
        out = {};
        return false;
    }
    out = overlap;
    return true;
}

bool IntersectOptionalRects(IntRect* out, const IntRect* a, const IntRect* b) {
    IntRect result;
    bool found = true;
    if (a && b) found = IntersectIntRects(result, *a, *b);
    else if (a || b) result = a ? *a : *b;
    else return true;
    if (out) *out = result;
    return found;
}

bool IntersectDoubleRects(CDoubleRect* out, const CDoubleRect* a, const CDoubleRect* b) {
    if (!a && !b) return true;
    if (!a || !b) {
        if (out) *out = a ? *a : *b;
        return true;
    }
    CDoubleRect result;
    if (!IntersectIntervals(result.left, result.right, a->left, a->right, b->left, b->right) ||
        !IntersectIntervals(result.top, result.bottom, a->top, a->bottom, b->top, b->bottom)) {
        if (out) *out = {};
        return false;
    }
    if (out) *out = result;
    return true;
}

bool IntersectRectWithDoubleRect(CDoubleRect& out, const IntRect* a, const CDoubleRect* b) {
    CDoubleRect converted;
    if (a) converted.Set(a->left, a->top, a->right, a->bottom);
    return IntersectDoubleRects(&out, a ? &converted : nullptr, b);
}

namespace {
int32_t RoundEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
}  // namespace

IntRect ScaleRect(const IntRect& rect, double factor) {
    return {RoundEven(rect.left * factor), RoundEven(rect.top * factor), RoundEven(rect.right * factor),
            RoundEven(rect.bottom * factor)};
}

IntRect MultiplyRect(const IntRect& rect, int32_t factor) {
    return {rect.left * factor, rect.top * factor, rect.right * factor, rect.bottom * factor};
}

int32_t MulDivRounded(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t{value} * numerator;
    // Rounds half away from zero.
    const int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int32_t>(result);
}

IntRect MulDivRect(const IntRect& rect, int32_t numerator, int32_t denominator) {
    return {MulDivRounded(rect.left, numerator, denominator), MulDivRounded(rect.top, numerator, denominator),
            MulDivRounded(rect.right, numerator, denominator), MulDivRounded(rect.bottom, numerator, denominator)};
}

void MapRelativeRect(IntRect& out, const IntRect& r, const CDoubleRect& q) {
    const double w = r.right - r.left;
    const double h = r.bottom - r.top;
    out.left = r.left + RoundEven(w * q.left);
    out.right = r.left + RoundEven(w * q.right);
    out.top = r.top + RoundEven(h * q.top);
    out.bottom = r.top + RoundEven(h * q.bottom);
}

bool SameRectSize(const IntRect& a, const IntRect& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

bool BoundPoints(CDoubleRect& out, const DoublePoint* points, int count) {
    if (!points || count <= 0) {
        out = {};
        return false;
    }
    out.Set(points[0].x, points[0].y, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        out.left = std::min(out.left, points[i].x);
        out.right = std::max(out.right, points[i].x);
        out.top = std::min(out.top, points[i].y);
        out.bottom = std::max(out.bottom, points[i].y);
    }
    return true;
}
