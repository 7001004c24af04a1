#include "imagecore/vector/vector_ops.h"

#include <cmath>
#include <type_traits>

namespace {

// Sums and products run in 32 bits of the element's signedness and are then stored modulo 65,536.
template <class T>
using Wide = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;

// Truncated toward zero, low 16 bits; values outside any integer range count as 0.
template <class T>
T NumberToElement(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<T>(static_cast<uint16_t>(static_cast<int64_t>(value) & 0xFFFF));
}

template <class T>
T Wrap(int64_t value) {
    return static_cast<T>(static_cast<uint16_t>(value & 0xFFFF));
}

template <class T>
void FillNumber(T* destination, double value, std::size_t n) {
    const T v = NumberToElement<T>(value);
    for (std::size_t i = 0; i < n; ++i) destination[i] = v;
}

template <class T>
void NarrowToBytes(uint8_t* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t v = source[i];
        destination[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

template <class T>
void WidenBytes(T* destination, const uint8_t* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = source[i];
}

template <class T>
void Copy(T* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = source[i];
}

template <class T>
void CopyClamped(T* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = source[i] < 0 ? T(0) : source[i];
}

template <class T>
void Add(T* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{destination[i]} + source[i]);
}

template <class T>
void BitAnd(T* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = static_cast<T>(destination[i] & source[i]);
}

template <class T>
void Subtract(T* destination, const T* source, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{destination[i]} - source[i]);
}

template <class T>
void AddNumber(T* destination, double value, std::size_t n) {
    const T v = NumberToElement<T>(value);
    if (v == 0) return;
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{destination[i]} + v);
}

template <class T>
void Sum(T* destination, const T* a, const T* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{a[i]} + b[i]);
}

template <class T>
void MultiplyAdd(T* destination, const T* a, const T* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{destination[i]} + int64_t{a[i]} * b[i]);
}

template <class T>
void AddScaledBy(T* destination, const T* source, T k, std::size_t n) {
    if (k == 0) return;
    if (k == 1) return Add(destination, source, n);
    for (std::size_t i = 0; i < n; ++i) destination[i] = Wrap<T>(int64_t{destination[i]} + int64_t{source[i]} * k);
}

template <class T>
void AddScaled(T* destination, const T* source, double k, std::size_t n) {
    AddScaledBy(destination, source, NumberToElement<T>(k), n);
}

template <class T>
int32_t DivideByNumber(T* destination, double value, std::size_t n) {
    const T k = NumberToElement<T>(value);
    if (k == 0) return 101;
    if (k == 1) return 0;
    int shift = -1;
    if (k > 0 && (k & (k - 1)) == 0)
        for (shift = 0; (1 << shift) != k; ++shift) {}
    for (std::size_t i = 0; i < n; ++i) {
        const Wide<T> d = destination[i];
        destination[i] = Wrap<T>(shift > 0 ? d >> shift : d / Wide<T>(k));
    }
    return 0;
}

template <class T>
void MinMax(T* minimum, T* maximum, const T* source, std::size_t n) {
    if (n == 0) return;
    T low = source[0], high = source[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (source[i] < low) low = source[i];
        else if (source[i] > high) high = source[i];
    }
    *minimum = low;
    *maximum = high;
}

template <class T>
void BitOr(T* destination, const T* a, const T* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = static_cast<T>(a[i] | b[i]);
}

template <class T>
void ShiftRight(T* values, int32_t bits, std::size_t n) {
    if (bits <= 0) return;
    const int32_t shift = bits > 15 ? 15 : bits;
    for (std::size_t i = 0; i < n; ++i) {
        const Wide<T> v = values[i];
        // A shift of 16 or more leaves only the sign: 0 for unsigned elements.
        values[i] = std::is_signed_v<T> ? static_cast<T>(v >> shift) : bits > 15 ? T(0) : static_cast<T>(v >> shift);
    }
}

template <class T>
void ShiftLeft(T* values, int32_t bits, std::size_t n) {
    if (bits <= 0) return;
    for (std::size_t i = 0; i < n; ++i)
        values[i] = bits > 15 ? T(0) : Wrap<T>(static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint16_t>(values[i])) << bits));
}

template <class T>
int32_t Correlate(T* output, int32_t outputCount, const T* input, int32_t inputCount, const double* weights,
                  int32_t weightCount) {
    const int32_t needed = inputCount - weightCount + 1;
    if (outputCount != needed || needed <= 0) return needed;
    for (int32_t j = 0; j < outputCount; ++j) output[j] = 0;
    for (int32_t i = 0; i < weightCount; ++i)
        AddScaledBy(output, input + i, NumberToElement<T>(std::nearbyint(weights[i])), std::size_t(outputCount));
    return 0;
}

template <class T>
void FillWord(T* destination, T value, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) destination[i] = value;
}

template <class T>
void RecordCopy(T* destination, const T* source) {
    for (int i = 0; i < 6; ++i) destination[i] = source[i];
    for (int i = 7; i < 13; ++i) destination[i - 1] = source[i];
    destination[12] = source[17];
}

template <class T>
constexpr VectorOps<T> kPlainOps = {
    FillNumber<T>, NarrowToBytes<T>, WidenBytes<T>, std::is_signed_v<T> ? CopyClamped<T> : Copy<T>, Copy<T>,
    Add<T>, BitAnd<T>, Subtract<T>, AddNumber<T>, Sum<T>, MultiplyAdd<T>, AddScaled<T>, DivideByNumber<T>,
    MinMax<T>, BitOr<T>, ShiftRight<T>, ShiftLeft<T>, Correlate<T>, FillWord<T>, RecordCopy<T>,
};

}  // namespace

const U16VectorOps& GetU16VectorOps() { return kPlainOps<uint16_t>; }
const S16VectorOps& GetS16VectorOps() { return kPlainOps<int16_t>; }
