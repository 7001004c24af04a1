#include "imagecore/numeric/numeric_helpers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "imagecore/error/error_result.h"

bool NearlyEqual(double a, double b) { return std::fabs(a - b) < kGeometryTolerance; }

int Log2OfPowerOfTwo(uint32_t n) {
    if (n == 0 || (n & (n - 1)) != 0) return -1;
    int bit = 0;
    while ((n >> bit) != 1) ++bit;
    return bit;
}

void* CoreAlloc(std::size_t size) { return new (std::nothrow) uint8_t[size]; }
void CoreFree(void* pointer, std::size_t) { delete[] static_cast<uint8_t*>(pointer); }

int32_t CGrowBuffer::Allocate(std::size_t size) {
    Free();
    if (size == 0) return 0;
    data_.reset(new (std::nothrow) uint8_t[size]);
    if (!data_) return keErrOutOfMemory;
    size_ = size;
    return 0;
}

int32_t CGrowBuffer::Reserve(std::size_t size) { return size > size_ ? Allocate(size) : 0; }

void CGrowBuffer::Free() {
    data_.reset();
    size_ = 0;
}

void WidenSamples(uint16_t* destination, const uint8_t* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = static_cast<uint16_t>(source[i] * 257);
}

namespace {
uint8_t ScaleByte(uint8_t value, uint32_t factor) {
    const uint32_t product = value * factor;
    return static_cast<uint8_t>((product + product / 256 + 128) >> 8);
}
constexpr int kAlphaByte = 3;
constexpr int kPixelBytes = 4;
}  // namespace

void ScaleAlphaBytes(uint8_t* pixels, std::size_t n, uint32_t factor) {
    for (std::size_t i = 0; i < n; ++i) pixels[i * kPixelBytes + kAlphaByte] = ScaleByte(pixels[i * kPixelBytes + kAlphaByte], factor);
}

void ScalePixelBytes(uint8_t* pixels, std::size_t n, uint32_t factor) {
    for (std::size_t i = 0; i < n * kPixelBytes; ++i) pixels[i] = ScaleByte(pixels[i], factor);
}

bool ScaleVectorTo(DoublePoint& out, double length, const DoublePoint& vector) {
    const double current = std::hypot(vector.x, vector.y);
    if (current < kGeometryTolerance) return false;
    out = {vector.x * length / current, vector.y * length / current};
    return true;
}

bool DirectionVector(DoublePoint& out, double length, const DoublePoint& from, const DoublePoint& to) {
    return ScaleVectorTo(out, length, {to.x - from.x, to.y - from.y});
}

bool NormalVector(DoublePoint& out, double length, const DoublePoint& from, const DoublePoint& to) {
    return ScaleVectorTo(out, length, {-(to.y - from.y), to.x - from.x});
}

bool PointsEqual(const DoublePoint& a, const DoublePoint& b) { return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y); }

bool VectorAngle(double& out, const DoublePoint& vector) {
    if (IsNearZero(vector.x) && IsNearZero(vector.y)) return false;
    out = std::atan2(vector.y, vector.x);
    return true;
}

bool IsStraightThrough(const DoublePoint& a, const DoublePoint& vertex, const DoublePoint& b) {
    DoublePoint toA, toB;
    if (!DirectionVector(toA, 1.0, vertex, a) || !DirectionVector(toB, 1.0, vertex, b)) return true;
    return IsNearZero(toA.x + toB.x) && IsNearZero(toA.y + toB.y);
}

void CopyPoints(DoublePoint* destination, const DoublePoint* source, int n) {
    if (n > 0) std::memmove(destination, source, sizeof(DoublePoint) * static_cast<std::size_t>(n));
}

void ScalePoints(DoublePoint* points, int n, double factor) {
    for (int i = 0; i < n; ++i) {
        points[i].x *= factor;
        points[i].y *= factor;
    }
}
