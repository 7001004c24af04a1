// Plane geometry shared by the image core and the drawing engine: integer rectangles (right and
// bottom exclusive), rectangles and points of doubles, and the functions on them. Doubles compare
// through one tolerance, kGeometryTolerance. Plain values; callable from any thread.
#pragma once

#include <cstdint>

inline constexpr double kGeometryTolerance = 1e-8;

struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

struct DoublePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const DoublePoint&, const DoublePoint&) = default;
};

// Nothing forces left <= right or top <= bottom.
class CDoubleRect {
public:
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    void Set(double newLeft, double newTop, double newRight, double newBottom);
    // The smallest integer rectangle covering this one; coordinates within the tolerance of an
    // integer on the inner side snap to it.
    void ToOuterRect(IntRect& out) const;
    void ScaleXY(const DoublePoint& factors);
    void Scale(double factor);
    void Inflate(double dx, double dy);
    void Offset(double dx, double dy);
    static void Add(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b);
    // With count >= 4: (left, top), (right, top), (right, bottom), (left, bottom).
    void GetCorners(DoublePoint* points, int count) const;
    // 2 minus one for each axis whose extent is near zero.
    int CountExtents() const;
    friend bool operator==(const CDoubleRect&, const CDoubleRect&) = default;
};

bool IsNearZero(double x);
bool IsNear(double a, double b);
// Intervals that only touch intersect; on failure the outputs stay untouched.
bool IntersectIntervals(double& outLow, double& outHigh, double aLow, double aHigh, double bLow, double bHigh);
// The system's rectangle intersection: false and an all-zero result when the overlap is empty.
bool IntersectIntRects(IntRect& out, const IntRect& a, const IntRect& b);
// Null stands for unbounded; with neither given, out stays untouched.
bool IntersectOptionalRects(IntRect* out, const IntRect* a, const IntRect* b);
bool IntersectDoubleRects(CDoubleRect* out, const CDoubleRect* a, const CDoubleRect* b);
bool IntersectRectWithDoubleRect(CDoubleRect& out, const IntRect* a, const CDoubleRect* b);
IntRect ScaleRect(const IntRect& rect, double factor);
IntRect MultiplyRect(const IntRect& rect, int32_t factor);
// Each coordinate through MulDivRounded.
IntRect MulDivRect(const IntRect& rect, int32_t numerator, int32_t denominator);
// value × numerator / denominator in 64 bits, rounded half away from zero; -1 when the denominator
// is 0 or the quotient does not fit, as the system's MulDiv answers. Named apart from that function
// so that this header and the system's can meet in one file.
int32_t MulDivRounded(int32_t value, int32_t numerator, int32_t denominator);
// A rectangle given relative to r (0..1 spans r's width and height), rounded ties to even.
void MapRelativeRect(IntRect& out, const IntRect& r, const CDoubleRect& relative);
bool SameRectSize(const IntRect& a, const IntRect& b);
// The bounding box of points; no points gives the zero rectangle and false.
bool BoundPoints(CDoubleRect& out, const DoublePoint* points, int count);
