// Arithmetic on points taken as 2-D vectors, for the stroker and the curve fit. Plain inline values.
#pragma once

#include <cmath>

#include "imagecore/geometry/rect.h"

inline DoublePoint Add(const DoublePoint& a, const DoublePoint& b) { return {a.x + b.x, a.y + b.y}; }
inline DoublePoint Sub(const DoublePoint& a, const DoublePoint& b) { return {a.x - b.x, a.y - b.y}; }
inline DoublePoint Times(const DoublePoint& a, double k) { return {a.x * k, a.y * k}; }
inline double Dot(const DoublePoint& a, const DoublePoint& b) { return a.x * b.x + a.y * b.y; }
inline double Length(const DoublePoint& a) { return std::hypot(a.x, a.y); }
