// Small numeric helpers for buffers, samples and 2-D vectors. Vector helpers answer false for a
// vector shorter than kGeometryTolerance instead of dividing by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagecore/geometry/rect.h"

bool NearlyEqual(double a, double b);
// The bit index of a power of two; -1 for 0 and for other values.
int Log2OfPowerOfTwo(uint32_t n);

// Arrays for temporary rows and weights; null when memory runs out.
void* CoreAlloc(std::size_t size);
void CoreFree(void* pointer, std::size_t size);

// A byte buffer that is reallocated, never copied, when it must grow.
class CGrowBuffer {
public:
    // Drops the old bytes and allocates exactly `size` (none for 0); 102 when that fails, else 0.
    int32_t Allocate(std::size_t size);
    // Allocates only when size exceeds the current size; contents are not kept.
    int32_t Reserve(std::size_t size);
    void Free();
    std::size_t Size() const { return size_; }
    uint8_t* Data() const { return data_.get(); }

private:
    std::size_t size_ = 0;
    std::unique_ptr<uint8_t[]> data_;
};

void WidenSamples(uint16_t* destination, const uint8_t* source, std::size_t n);
// The alpha byte of n BGRA pixels scaled by factor / 256 with rounding.
void ScaleAlphaBytes(uint8_t* pixels, std::size_t n, uint32_t factor);
// All four bytes of n pixels scaled the same way.
void ScalePixelBytes(uint8_t* pixels, std::size_t n, uint32_t factor);

bool ScaleVectorTo(DoublePoint& out, double length, const DoublePoint& vector);
bool DirectionVector(DoublePoint& out, double length, const DoublePoint& from, const DoublePoint& to);
bool NormalVector(DoublePoint& out, double length, const DoublePoint& from, const DoublePoint& to);
bool PointsEqual(const DoublePoint& a, const DoublePoint& b);
bool VectorAngle(double& out, const DoublePoint& vector);
// The vertex lies on a straight line from a to b (or either leg is degenerate).
bool IsStraightThrough(const DoublePoint& a, const DoublePoint& vertex, const DoublePoint& b);
void CopyPoints(DoublePoint* destination, const DoublePoint* source, int n);
void ScalePoints(DoublePoint* points, int n, double factor);
