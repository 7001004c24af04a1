// Element-wise operations on arrays of 16-bit integers, one table for unsigned and one for signed
// elements: fills, narrowing and widening, copies, in-place arithmetic, shifts, a correlation and a
// record copy. Arithmetic wraps modulo 65,536. A floating-point value is truncated toward zero and
// its low 16 bits used. The tables are built once and live for the module's life; every slot may
// be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

template <class T>
struct VectorOps {
    void (*fillNumber)(T* destination, double value, std::size_t n);
    // Unsigned: min(v, 255); signed: clamped to 0..255.
    void (*narrowToBytes)(uint8_t* destination, const T* source, std::size_t n);
    void (*widenBytes)(T* destination, const uint8_t* source, std::size_t n);
    // The signed table replaces negative values by 0.
    void (*copyClamped)(T* destination, const T* source, std::size_t n);
    void (*copy)(T* destination, const T* source, std::size_t n);
    void (*add)(T* destination, const T* source, std::size_t n);
    void (*bitAnd)(T* destination, const T* source, std::size_t n);
    void (*subtract)(T* destination, const T* source, std::size_t n);
    void (*addNumber)(T* destination, double value, std::size_t n);
    void (*sum)(T* destination, const T* a, const T* b, std::size_t n);
    void (*multiplyAdd)(T* destination, const T* a, const T* b, std::size_t n);
    void (*addScaled)(T* destination, const T* source, double k, std::size_t n);
    // 101 with the destination left as it was when k's low 16 bits are 0; else 0.
    int32_t (*divideByNumber)(T* destination, double k, std::size_t n);
    // Both outputs stay untouched when n is 0.
    void (*minMax)(T* minimum, T* maximum, const T* source, std::size_t n);
    void (*bitOr)(T* destination, const T* a, const T* b, std::size_t n);
    // Shifts by 16 bits or more empty the element (the signed right shift leaves its sign).
    void (*shiftRight)(T* values, int32_t bits, std::size_t n);
    void (*shiftLeft)(T* values, int32_t bits, std::size_t n);
    // output[j] = sum over i of round(weights[i]) * input[i + j]. When outputCount is not
    // inputCount - weightCount + 1, nothing is written and that count is returned (it may be 0 or
    // less when the input is shorter than the weights); 0 after correlating.
    int32_t (*correlate)(T* output, int32_t outputCount, const T* input, int32_t inputCount, const double* weights,
                         int32_t weightCount);
    void (*fillWord)(T* destination, T value, std::size_t n);
    // Words 0..5 and 7..12 of an 18-word record into words 0..11, and word 17 into word 12.
    void (*recordCopy)(T* destination, const T* source);
};

using U16VectorOps = VectorOps<uint16_t>;
using S16VectorOps = VectorOps<int16_t>;

// Only the plain forms exist: where no element overflows, the saturating forms would give the same
// results, and the plain forms give the same bytes on every processor.
const U16VectorOps& GetU16VectorOps();
const S16VectorOps& GetS16VectorOps();
