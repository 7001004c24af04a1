// The integer arithmetic of the blend and composite kernels. Two roundings of a product divided by
// 255 exist side by side and are not interchangeable: the MulDiv255Table lookup T[a * b] (ties at
// a * b mod 255 == 127 round up) in the 8-bit layer-blend kernels, and Mul255, correctly rounded, in
// the table-driven normal and compositing kernels. Each kernel family keeps the one it was built on.
#pragma once

#include <cstdint>

#include "imagecore/rowops/core_tables.h"

// a * b / 255, correctly rounded (a, b in 0..255).
constexpr uint32_t Mul255(uint32_t a, uint32_t b) {
    const uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// a * b / 65535, rounded (a, b in 0..65535).
constexpr uint32_t Mul65535(uint32_t a, uint32_t b) {
    const uint64_t e = static_cast<uint64_t>(a) * b + 32768;
    return static_cast<uint32_t>((e + (e >> 16)) >> 16);
}

// The 8-bit shift division applied to an already formed product x (before the + 128).
constexpr uint32_t ShiftDiv255(uint32_t product) {
    const uint32_t x = product + 128;
    return (x + (x >> 8)) >> 8;
}

// Moves d toward s by w / 65536 (w in 0..65536); half a step rounds away from d either way.
constexpr uint32_t LerpWeighted(uint32_t d, uint32_t s, uint32_t w) {
    if (s > d) return d + static_cast<uint32_t>((static_cast<uint64_t>(s - d) * w + 32768) >> 16);
    return d - static_cast<uint32_t>((static_cast<uint64_t>(d - s) * w + 32768) >> 16);
}

// The LerpWeighted weight of an 8-bit alpha (255 gives 65536) and of a 16-bit one.
constexpr uint32_t Weight8(uint32_t alpha) { return 257 * alpha + 1; }
constexpr uint32_t Weight16(uint32_t alpha) { return alpha + 1; }

// as / ar as a 16.16 fraction with one division: 65536 when ar == as, 0 when ar == 0.
constexpr uint32_t MixFraction(uint32_t as, uint32_t ar) {
    if (ar == as) return 65536;
    if (ar == 0) return 0;
    return static_cast<uint32_t>(((ar >> 1) + static_cast<uint64_t>(as) * 65536) / ar);
}

// The shared start-up tables as the 8-bit kernels read them; valid only while BlendTablesReady().
struct BlendTables {
    const uint8_t* mulDiv;       // T[i] = (i + 128) / 255, i in 0..65025
    const uint32_t* reciprocal;  // R[r][i] at [r * 256 + i] = r / i in 16.16; column 0 reads 0
    const uint8_t* squareRoot;
    const uint8_t* dither;

    uint32_t T(uint32_t i) const { return mulDiv[i]; }
    uint32_t R(uint32_t r, uint32_t i) const { return reciprocal[r * 256 + i]; }
};

inline BlendTables CurrentBlendTables() {
    return {GetMulDiv255Table(), GetReciprocalTable(), GetSqrtTable(), GetDitherTable()};
}

// The table-reading kernels are handed out only while every table exists.
inline bool BlendTablesReady() {
    const BlendTables t = CurrentBlendTables();
    return t.mulDiv && t.reciprocal && t.squareRoot && t.dither;
}
