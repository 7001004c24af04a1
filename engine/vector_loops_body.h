// The loops of vector_loops.h, compiled once per instruction set: the including file names the
// namespace (VELMORA_LOOPS) and its compiler flags choose the vector width. Plain loops that the
// compiler vectorises; what keeps them exact is said in vector_loops.h.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "engine/vector_loops.h"

namespace VELMORA_LOOPS {
namespace {

void accumulate(int32_t* __restrict sums, const uint8_t* __restrict enter, const uint8_t* __restrict leave,
                int count, int step) {
    if (step == 1) {
        for (int i = 0; i < count; ++i) sums[i] += int32_t(enter[i]) - int32_t(leave[i]);
    } else {
        for (int i = 0; i < count; ++i) sums[i] += int32_t(enter[2 * i]) - int32_t(leave[2 * i]);
    }
}

void shift_accumulate(int32_t* __restrict next, const int32_t* __restrict previous, const uint8_t* __restrict enter,
                      const uint8_t* __restrict leave, int count, int step) {
    if (step == 1) {
        for (int i = 0; i < count; ++i) next[i] = previous[i] + int32_t(enter[i]) - int32_t(leave[i]);
    } else {
        for (int i = 0; i < count; ++i) next[i] = previous[i] + int32_t(enter[2 * i]) - int32_t(leave[2 * i]);
    }
}

inline int32_t square_of_difference(uint8_t a, uint8_t b) {
    const int32_t d = int32_t(a) - int32_t(b);
    return d * d;
}

// (a − b)² − (c − d)² of sixteen-bit differences in one multiply-add: the pairs (a − b, c − d)
// times the pairs (a − b, d − c). Squares of byte differences and their difference fit its
// 32-bit sums exactly.
#if defined(__AVX2__)
constexpr int kSquareLanes = 16;
inline __m256i widen16(const uint8_t* p, int step) {
    if (step == 1) return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi16(0xFF));
}
inline void add_square_differences(int32_t* sums, const uint8_t* ea, const uint8_t* eb, const uint8_t* la,
                                   const uint8_t* lb, int step) {
    const __m256i entering = _mm256_sub_epi16(widen16(ea, step), widen16(eb, step));
    const __m256i leaving = _mm256_sub_epi16(widen16(la, step), widen16(lb, step));
    const __m256i negated = _mm256_sub_epi16(_mm256_setzero_si256(), leaving);
    // Within each half: the low products hold samples 0-3 (8-11), the high ones 4-7 (12-15).
    const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(entering, leaving),
                                          _mm256_unpacklo_epi16(entering, negated));
    const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(entering, leaving),
                                           _mm256_unpackhi_epi16(entering, negated));
    auto* first = reinterpret_cast<__m256i*>(sums);
    auto* second = reinterpret_cast<__m256i*>(sums + 8);
    _mm256_storeu_si256(first, _mm256_add_epi32(_mm256_loadu_si256(first), _mm256_permute2x128_si256(low, high, 0x20)));
    _mm256_storeu_si256(second,
                        _mm256_add_epi32(_mm256_loadu_si256(second), _mm256_permute2x128_si256(low, high, 0x31)));
}
#else
constexpr int kSquareLanes = 8;
inline __m128i widen16(const uint8_t* p, int step) {
    if (step == 1) return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(0xFF));
}
inline void add_square_differences(int32_t* sums, const uint8_t* ea, const uint8_t* eb, const uint8_t* la,
                                   const uint8_t* lb, int step) {
    const __m128i entering = _mm_sub_epi16(widen16(ea, step), widen16(eb, step));
    const __m128i leaving = _mm_sub_epi16(widen16(la, step), widen16(lb, step));
    const __m128i negated = _mm_sub_epi16(_mm_setzero_si128(), leaving);
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(entering, leaving), _mm_unpacklo_epi16(entering, negated));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(entering, leaving), _mm_unpackhi_epi16(entering, negated));
    auto* first = reinterpret_cast<__m128i*>(sums);
    auto* second = reinterpret_cast<__m128i*>(sums + 4);
    _mm_storeu_si128(first, _mm_add_epi32(_mm_loadu_si128(first), low));
    _mm_storeu_si128(second, _mm_add_epi32(_mm_loadu_si128(second), high));
}
#endif

void accumulate_squares(int32_t* __restrict sums, const uint8_t* __restrict enter_a, const uint8_t* __restrict enter_b,
                        const uint8_t* __restrict leave_a, const uint8_t* __restrict leave_b, int count, int step) {
    // A vector at a step of 2 reads the byte after its last sample: the next sample must exist.
    const int vectors_end = count - (step - 1);
    int i = 0;
    for (; i + kSquareLanes <= vectors_end; i += kSquareLanes) {
        const size_t x = size_t(i) * step;
        add_square_differences(sums + i, enter_a + x, enter_b + x, leave_a + x, leave_b + x, step);
    }
    for (; i < count; ++i) {
        const size_t x = size_t(i) * step;
        sums[i] += square_of_difference(enter_a[x], enter_b[x]) - square_of_difference(leave_a[x], leave_b[x]);
    }
}

#if defined(__AVX2__)
constexpr int kLanes = 8;
using lanes = __m256i;
#else
constexpr int kLanes = 4;
using lanes = __m128i;
#endif

// Columns summed by the window loops: 32-bit sums, or the bytes of a row at a step of 1 or 2.
struct int_columns {
    const int32_t* sums;
    int tail() const { return 0; }
    int32_t at(int j) const { return sums[j]; }
    lanes vector(int j) const {
#if defined(__AVX2__)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + j));
#else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j));
#endif
    }
};

struct byte_columns {
    const uint8_t* samples;
    int step;
    // A vector at a step of 2 reads the byte after its last sample: the next column's must exist.
    int tail() const { return step - 1; }
    int32_t at(int j) const { return samples[size_t(j) * step]; }
    lanes vector(int j) const {
        const uint8_t* p = samples + size_t(j) * step;
#if defined(__AVX2__)
        if (step == 1) return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        const __m128i even = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(0xFF));
        return _mm256_cvtepu8_epi32(_mm_packus_epi16(even, even));
#else
        const __m128i zero = _mm_setzero_si128();
        if (step == 1) {
            int32_t four;
            std::memcpy(&four, p, 4);
            return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        }
        const __m128i even = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(0xFF));
        return _mm_unpacklo_epi16(even, zero);
#endif
    }
};

// Each vector adds its differences (entering column minus leaving column) as an inclusive prefix
// sum, then the last window sum before it; whole-number sums wrap alike in any order. The carry
// to the next vector grows by the vector's total alone, so that only one addition a vector waits
// on the one before.
template <class Columns>
void running_windows(int32_t* __restrict windows, const Columns& columns, int count, int taps) {
    if (count <= 0) return;
    int32_t sum = 0;
    for (int t = 0; t < taps; ++t) sum += columns.at(t);
    windows[0] = sum;
    // Column i + taps - 1 enters window i and column i - 1 leaves it.
    const int entering = taps - 1, vectors_end = count - columns.tail();
    int i = 1;
#if defined(__AVX2__)
    __m256i carry = _mm256_set1_epi32(sum);
    for (; i + kLanes <= vectors_end; i += kLanes) {
        __m256i d = _mm256_sub_epi32(columns.vector(i + entering), columns.vector(i - 1));
        d = _mm256_add_epi32(d, _mm256_slli_si256(d, 4));
        d = _mm256_add_epi32(d, _mm256_slli_si256(d, 8));
        // The low half's total into every lane of the high half.
        const __m256i low_total = _mm256_shuffle_epi32(d, 0xFF);
        d = _mm256_add_epi32(d, _mm256_permute2x128_si256(low_total, low_total, 0x08));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(windows + i), _mm256_add_epi32(d, carry));
        carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(d, _mm256_set1_epi32(7)));
    }
    sum = _mm_cvtsi128_si32(_mm256_castsi256_si128(carry));
#else
    __m128i carry = _mm_set1_epi32(sum);
    for (; i + kLanes <= vectors_end; i += kLanes) {
        __m128i d = _mm_sub_epi32(columns.vector(i + entering), columns.vector(i - 1));
        d = _mm_add_epi32(d, _mm_slli_si128(d, 4));
        d = _mm_add_epi32(d, _mm_slli_si128(d, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(windows + i), _mm_add_epi32(d, carry));
        carry = _mm_add_epi32(carry, _mm_shuffle_epi32(d, 0xFF));
    }
    sum = _mm_cvtsi128_si32(carry);
#endif
    for (; i < count; ++i) {
        sum += columns.at(i + entering) - columns.at(i - 1);
        windows[i] = sum;
    }
}

void window_sums(int32_t* windows, const int32_t* columns, int count, int taps) {
    running_windows(windows, int_columns{columns}, count, taps);
}

void line_sums(int32_t* windows, const uint8_t* samples, int count, int taps, int step) {
    running_windows(windows, byte_columns{samples, step}, count, taps);
}

// 8 · sum / n is rounded once, and an integer square k² lies at least 1/n from any other
// quotient, far beyond that rounding; so the floor of the square root of the rounded quotient is
// the floor of the exact one, which is what the root table held.
inline uint8_t rms_value(int32_t sum, double n) {
    const double root = std::sqrt(double(sum) * 8.0 / n);
    const int32_t v = int32_t(root);
    return uint8_t(v < 127 ? v : 127);
}

// The vectors' form: a single-precision root lies within 10^-4 of the exact one; raised by 2^-10
// its floor k is the exact floor or one more, and k² · n > 8 · sum, compared in whole numbers,
// takes the one away. Sums are capped first where the answer is 127 anyway, so that 8 · sum and
// k² · n stay in 31 bits for n <= 181², and k² and n in the 16 bits whose products the
// multiply-add forms exactly.
constexpr int kRmsLargestVectorN = 181 * 181;
constexpr int32_t kRmsCap = 2032;  // 8 · 2032 = 16256 > 127.5²: every sum from 2032 · n gives 127

struct rms_constants {
    __m128i cap, n;
    __m128 reciprocal, raise;
    explicit rms_constants(int count)
        : cap(_mm_set1_epi32(kRmsCap * count)),
          n(_mm_set1_epi32(count)),
          reciprocal(_mm_set1_ps(1.0f / float(count))),
          raise(_mm_set1_ps(1.0f / 1024)) {}
};

// The lesser of a and b in each 32-bit lane (SSE2 has no such instruction).
inline __m128i lesser(__m128i a, __m128i b) {
    const __m128i a_larger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(a_larger, b), _mm_andnot_si128(a_larger, a));
}

// floor(sqrt(8 · sums / n)) for four sums, at most 128, in 32-bit lanes.
inline __m128i rms_roots4(__m128i sums, const rms_constants& c) {
    const __m128i x = _mm_slli_epi32(lesser(sums, c.cap), 3);
    const __m128 root = _mm_sqrt_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), c.reciprocal));
    const __m128i k = _mm_cvttps_epi32(_mm_add_ps(root, c.raise));
    return _mm_add_epi32(k, _mm_cmpgt_epi32(_mm_madd_epi16(_mm_madd_epi16(k, k), c.n), x));
}

#if defined(__AVX2__)
inline __m256i rms_roots8(__m256i sums, const rms_constants& c) {
    const __m256i cap = _mm256_broadcastsi128_si256(c.cap), n = _mm256_broadcastsi128_si256(c.n);
    const __m256 reciprocal = _mm256_set_m128(c.reciprocal, c.reciprocal), raise = _mm256_set_m128(c.raise, c.raise);
    const __m256i x = _mm256_slli_epi32(_mm256_min_epi32(sums, cap), 3);
    const __m256 root = _mm256_sqrt_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), reciprocal));
    const __m256i k = _mm256_cvttps_epi32(_mm256_add_ps(root, raise));
    return _mm256_add_epi32(k, _mm256_cmpgt_epi32(_mm256_madd_epi16(_mm256_madd_epi16(k, k), n), x));
}
#endif

// Eight RMS values as bytes in the low half, saturated at 127.
inline __m128i rms_bytes8(const int32_t* sums, const rms_constants& c) {
#if defined(__AVX2__)
    const __m256i roots = rms_roots8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums)), c);
    const __m128i low = _mm256_castsi256_si128(roots), high = _mm256_extracti128_si256(roots, 1);
#else
    const __m128i low = rms_roots4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums)), c);
    const __m128i high = rms_roots4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4)), c);
#endif
    const __m128i words = _mm_min_epi16(_mm_packs_epi32(low, high), _mm_set1_epi16(127));
    return _mm_packus_epi16(words, words);
}

void rms_values(uint8_t* __restrict out, const int32_t* __restrict sums, int count, int step, int width, int n) {
    const double divisor = n;
    const int pairs = width / 2;  // columns whose right neighbour exists
    const int whole = step == 1 ? count : count < pairs ? count : pairs;
    int i = 0;
    if (n >= 1 && n <= kRmsLargestVectorN) {
        const rms_constants constants(n);
        for (; i + 8 <= whole; i += 8) {
            const __m128i bytes = rms_bytes8(sums + i, constants);
            if (step == 1)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(bytes, bytes));
        }
    }
    if (step == 1) {
        for (; i < count; ++i) out[i] = rms_value(sums[i], divisor);
        return;
    }
    for (; i < whole; ++i) {
        const uint8_t v = rms_value(sums[i], divisor);
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    for (; i < count; ++i) out[2 * i] = rms_value(sums[i], divisor);
}

// Takes (r, d) in place of (best_r, best_d) where r <= best_r.
inline void take(uint8_t& best_r, uint8_t& best_d, uint8_t r, uint8_t d) {
    const uint8_t mask = uint8_t(-int(r <= best_r));
    best_r = uint8_t((r & mask) | (best_r & ~mask));
    best_d = uint8_t((d & mask) | (best_d & ~mask));
}

inline uint8_t mean(int32_t sum, int shift, uint32_t multiplier, uint32_t addend) {
    const uint32_t v = (uint32_t(sum >> shift) * multiplier + addend) >> 22;
    return uint8_t(v < 255 ? v : 255);
}

void means(uint8_t* __restrict out, const int32_t* __restrict sums, int count, int step, int width, int shift,
           uint32_t multiplier, uint32_t addend) {
    if (step == 1) {
        for (int i = 0; i < count; ++i) out[i] = mean(sums[i], shift, multiplier, addend);
        return;
    }
    const int pairs = width / 2;
    const int whole = count < pairs ? count : pairs;
    for (int i = 0; i < whole; ++i) {
        const uint8_t v = mean(sums[i], shift, multiplier, addend);
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    for (int i = whole; i < count; ++i) out[2 * i] = mean(sums[i], shift, multiplier, addend);
}

template <int Step>
void quietest_by(uint8_t* __restrict least_r, uint8_t* __restrict its_d, const uint8_t* const* r,
                 const uint8_t* const* d, int count) {
    const uint8_t* __restrict r0 = r[0];
    const uint8_t* __restrict r1 = r[1];
    const uint8_t* __restrict r2 = r[2];
    const uint8_t* __restrict r3 = r[3];
    const uint8_t* __restrict d0 = d[0];
    const uint8_t* __restrict d1 = d[1];
    const uint8_t* __restrict d2 = d[2];
    const uint8_t* __restrict d3 = d[3];
    for (int i = 0; i < count; ++i) {
        const int x = i * Step;
        // Selections by masks, not branches, so that the loop vectorises.
        uint8_t best_r = r0[x], best_d = d0[x];
        take(best_r, best_d, r1[x], d1[x]);
        take(best_r, best_d, r2[x], d2[x]);
        take(best_r, best_d, r3[x], d3[x]);
        least_r[i] = best_r;
        its_d[i] = best_d;
    }
}

void quietest(uint8_t* least_r, uint8_t* its_d, const uint8_t* const* r, const uint8_t* const* d, int count,
              int step) {
    if (step == 1)
        quietest_by<1>(least_r, its_d, r, d, count);
    else
        quietest_by<2>(least_r, its_d, r, d, count);
}

inline uint8_t mixed(uint8_t x, uint8_t d, int32_t w) {
    return uint8_t(((int32_t(x) * w) >> 5) - ((int32_t(d) * w) >> 5) + int32_t(d));
}

void mix(uint8_t* __restrict out, const uint8_t* __restrict x, const uint8_t* __restrict d, const int32_t* __restrict w,
         int count, int step, int width) {
    if (step == 1) {
        for (int i = 0; i < count; ++i) out[i] = mixed(x[i], d[i], w[i]);
        return;
    }
    const int pairs = width / 2;
    const int whole = count < pairs ? count : pairs;
    for (int i = 0; i < whole; ++i) {
        const uint8_t v = mixed(x[2 * i], d[i], w[i]);
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    for (int i = whole; i < count; ++i) out[2 * i] = mixed(x[2 * i], d[i], w[i]);
}

// 16·j·blending is below 2^19 in size, exact in single precision, and a quotient by 100 that is
// not whole lies at least 0.01 from the next integer, far beyond the quotient's rounding (below
// 2^-24 · 2^13); so truncating it truncates the exact quotient, as whole-number division does.
inline int32_t band_change(uint8_t x, uint8_t s, uint8_t b, int32_t w, int blending, double root, int detail) {
    const int32_t kept = ((int32_t(s) * w) >> 5) - ((int32_t(b) * w) >> 5);
    const int32_t j = int32_t(b) + kept - int32_t(x);
    const int32_t change = root >= 0 ? int32_t(double(16 * j) * root) : int32_t(float(16 * j * blending) / 100.0f);
    return change + 8 * (kept & ~1) * detail;
}

inline void store32(uint8_t* out, int x, int32_t v) { std::memcpy(out + size_t(x) * 4, &v, 4); }

template <bool Root>
void band_changes_by(uint8_t* __restrict out, const uint8_t* __restrict x, const uint8_t* __restrict s,
                     const uint8_t* __restrict b, const int32_t* __restrict w, int count, int step, int width,
                     int blending, double root, int detail) {
    const double r = Root ? root : -1.0;
    if (step == 1) {
        for (int i = 0; i < count; ++i) store32(out, i, band_change(x[i], s[i], b[i], w[i], blending, r, detail));
        return;
    }
    const int pairs = width / 2;
    const int whole = count < pairs ? count : pairs;
    for (int i = 0; i < whole; ++i) {
        const int32_t v = band_change(x[2 * i], s[2 * i], b[2 * i], w[i], blending, r, detail);
        store32(out, 2 * i, v);
        store32(out, 2 * i + 1, v);
    }
    for (int i = whole; i < count; ++i)
        store32(out, 2 * i, band_change(x[2 * i], s[2 * i], b[2 * i], w[i], blending, r, detail));
}

void band_changes(uint8_t* out, const uint8_t* x, const uint8_t* s, const uint8_t* b, const int32_t* w, int count,
                  int step, int width, int blending, double root, int detail) {
    if (root >= 0)
        band_changes_by<true>(out, x, s, b, w, count, step, width, blending, root, detail);
    else
        band_changes_by<false>(out, x, s, b, w, count, step, width, blending, root, detail);
}

inline int32_t at_most_255(int32_t v) { return v < 255 ? v : 255; }
inline int32_t clamp_byte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

template <int Bytes, int Red, int Green, int Blue>
void derive_by(uint8_t* __restrict out, const uint8_t* __restrict pixels, int count, int plane) {
    if (plane == 0) {
        for (int i = 0; i < count; ++i) {
            const int32_t r = pixels[i * Bytes + Red], g = pixels[i * Bytes + Green], b = pixels[i * Bytes + Blue];
            out[i] = uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
        }
    } else if (plane == 1) {
        for (int i = 0; i < count; ++i) {
            const int32_t r = pixels[i * Bytes + Red], g = pixels[i * Bytes + Green], b = pixels[i * Bytes + Blue];
            out[i] = uint8_t(at_most_255(((128 * b - 43 * r - 85 * g + 128) >> 8) + 128));
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const int32_t r = pixels[i * Bytes + Red], g = pixels[i * Bytes + Green], b = pixels[i * Bytes + Blue];
            out[i] = uint8_t(at_most_255(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128));
        }
    }
}

template <int Bytes, int Red, int Green, int Blue>
void join_by(uint8_t* __restrict pixels, const uint8_t* __restrict luma, const uint8_t* __restrict cb,
             const uint8_t* __restrict cr, int count) {
    for (int i = 0; i < count; ++i) {
        const int32_t y = 128 * int32_t(luma[i]) + 64, u = cb[i], v = cr[i];
        pixels[i * Bytes + Red] = uint8_t(clamp_byte(((y + 179 * v) >> 7) - 179));
        pixels[i * Bytes + Green] = uint8_t(clamp_byte(((y - 44 * u - 92 * v) >> 7) + 136));
        pixels[i * Bytes + Blue] = uint8_t(clamp_byte(((y + 227 * u) >> 7) - 227));
    }
}

// The layouts taken: 0 none, else which instantiation.
int layout(int bytes, int red, int green, int blue) {
    if (green != 1 || (bytes != 3 && bytes != 4)) return 0;
    if (red == 2 && blue == 0) return bytes == 3 ? 1 : 2;
    if (red == 0 && blue == 2) return bytes == 3 ? 3 : 4;
    return 0;
}

bool derive_plane(uint8_t* out, const uint8_t* pixels, int count, int bytes, int red, int green, int blue, int plane) {
    switch (layout(bytes, red, green, blue)) {
        case 1: derive_by<3, 2, 1, 0>(out, pixels, count, plane); return true;
        case 2: derive_by<4, 2, 1, 0>(out, pixels, count, plane); return true;
        case 3: derive_by<3, 0, 1, 2>(out, pixels, count, plane); return true;
        case 4: derive_by<4, 0, 1, 2>(out, pixels, count, plane); return true;
        default: return false;
    }
}

bool join_planes(uint8_t* pixels, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, const uint8_t* alpha,
                 int count, int bytes, int red, int green, int blue, int alpha_offset) {
    switch (layout(bytes, red, green, blue)) {
        case 1: join_by<3, 2, 1, 0>(pixels, luma, cb, cr, count); break;
        case 2: join_by<4, 2, 1, 0>(pixels, luma, cb, cr, count); break;
        case 3: join_by<3, 0, 1, 2>(pixels, luma, cb, cr, count); break;
        case 4: join_by<4, 0, 1, 2>(pixels, luma, cb, cr, count); break;
        default: return false;
    }
    if (alpha && alpha_offset >= 0)
        for (int i = 0; i < count; ++i) pixels[size_t(i) * bytes + alpha_offset] = alpha[i];
    return true;
}

void differences(uint8_t* __restrict out, const uint8_t* __restrict a, const uint8_t* __restrict b, int count) {
    for (int i = 0; i < count; ++i) store32(out, i, int32_t(a[i]) - int32_t(b[i]));
}

void magnitudes(uint8_t* __restrict out, const uint8_t* __restrict in, int count, unsigned shift) {
    for (int i = 0; i < count; ++i) {
        int32_t v;
        std::memcpy(&v, in + size_t(i) * 4, 4);
        const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        out[i] = uint8_t(magnitude << shift);
    }
}

template <int Bytes>
void extract_by(uint8_t* __restrict out, const uint8_t* __restrict pixels, int count) {
    for (int i = 0; i < count; ++i) out[i] = pixels[i * Bytes];
}

void extract(uint8_t* out, const uint8_t* pixels, int count, int bytes_per_pixel) {
    switch (bytes_per_pixel) {
        case 1: std::memcpy(out, pixels, size_t(count)); break;
        case 2: extract_by<2>(out, pixels, count); break;
        case 3: extract_by<3>(out, pixels, count); break;
        default: extract_by<4>(out, pixels, count); break;
    }
}

void interleave3(uint8_t* __restrict pixels, const uint8_t* const* planes, int count) {
    const uint8_t* __restrict p0 = planes[0];
    const uint8_t* __restrict p1 = planes[1];
    const uint8_t* __restrict p2 = planes[2];
    for (int i = 0; i < count; ++i) {
        pixels[3 * i] = p0[i];
        pixels[3 * i + 1] = p1[i];
        pixels[3 * i + 2] = p2[i];
    }
}

template <bool Merged>
void reconstruct_by(uint8_t* __restrict out, const uint8_t* __restrict x, const uint8_t* __restrict level0,
                    const uint8_t* __restrict merged, int count) {
    for (int i = 0; i < count; ++i) {
        int32_t v;
        std::memcpy(&v, level0 + size_t(i) * 4, 4);
        const int32_t change = Merged ? (v + int32_t(merged[i]) - 128) >> 4 : v >> 4;
        out[i] = uint8_t(clamp_byte(int32_t(x[i]) + change));
    }
}

void reconstruct(uint8_t* out, const uint8_t* x, const uint8_t* level0, const uint8_t* merged, int count) {
    if (merged)
        reconstruct_by<true>(out, x, level0, merged, count);
    else
        reconstruct_by<false>(out, x, level0, merged, count);
}

// Sums the changes; false when one lies outside ±2^28.
bool sum_changes(int32_t* __restrict sums, const uint8_t* const* changes, int n, int count) {
    constexpr int32_t kLimit = 1 << 28;
    for (int i = 0; i < count; ++i) sums[i] = 0;
    int32_t low = 0, high = 0;
    for (int k = 0; k < n; ++k) {
        const uint8_t* __restrict change = changes[k];
        for (int i = 0; i < count; ++i) {
            int32_t c;
            std::memcpy(&c, change + size_t(i) * 4, 4);
            sums[i] += c;
            low = c < low ? c : low;
            high = c > high ? c : high;
        }
    }
    return low > -kLimit && high < kLimit;
}

template <bool Odd>
inline void merged_at(uint8_t* __restrict out, uint8_t* __restrict kept, int x, int32_t v) {
    out[x] = Odd ? uint8_t((v + kept[x]) >> 1) : uint8_t(v);
    kept[x] = uint8_t(v);
}

template <bool Odd>
void merge_row(uint8_t* __restrict out, uint8_t* __restrict kept, const int32_t* __restrict sums, int count) {
    int x = 0;
    for (; x + 2 < count; x += 2) {  // an even column, and the odd one between it and the next
        const int32_t even = clamp_byte(128 + sums[x]);
        const int32_t between = clamp_byte(((sums[x] + sums[x + 2]) >> 1) + 128);
        merged_at<Odd>(out, kept, x, even);
        merged_at<Odd>(out, kept, x + 1, between);
    }
    for (; x < count; ++x) merged_at<Odd>(out, kept, x, clamp_byte(128 + sums[x & 1 ? x - 1 : x]));
}

bool level_merge(uint8_t* out, uint8_t* kept, const uint8_t* const* changes, int n, int count, bool odd,
                 int32_t* sums) {
    if (n > 4 || !sum_changes(sums, changes, n, count)) return false;
    if (odd)
        merge_row<true>(out, kept, sums, count);
    else
        merge_row<false>(out, kept, sums, count);
    return true;
}

}  // namespace

extern const rg_vector_loops loops;
const rg_vector_loops loops = {
    VELMORA_LOOPS_NAME, accumulate, shift_accumulate, accumulate_squares, window_sums, line_sums, rms_values,
    means, quietest, mix, band_changes, derive_plane, join_planes, differences, magnitudes, extract, interleave3,
    reconstruct, level_merge,
};

}  // namespace VELMORA_LOOPS
