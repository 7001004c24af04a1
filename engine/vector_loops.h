// The kernels' inner loops over one row, written once (vector_loops_body.h) and compiled twice:
// for SSE2, which every processor the module runs on has, and for AVX2, taken at run time where
// the processor has it. Every loop is exact integer arithmetic, or IEEE division and square root,
// which round alike at every width: the two forms give the same bytes, and the tests compare them.
//
// Rows with a step of 2 are read at every second sample; "column i" of a loop is sample i × step.
#pragma once

#include <cstdint>

struct rg_vector_loops {
    const char* name;
    // sums[i] += enter[i·step] − leave[i·step]
    void (*accumulate)(int32_t* sums, const uint8_t* enter, const uint8_t* leave, int count, int step);
    // next[i] = previous[i] + enter[i·step] − leave[i·step]; the two arrays do not overlap
    void (*shift_accumulate)(int32_t* next, const int32_t* previous, const uint8_t* enter, const uint8_t* leave,
                             int count, int step);
    // sums[i] += (enter_a − enter_b)² − (leave_a − leave_b)², the samples at i·step
    void (*accumulate_squares)(int32_t* sums, const uint8_t* enter_a, const uint8_t* enter_b,
                               const uint8_t* leave_a, const uint8_t* leave_b, int count, int step);
    // Sums of taps neighbouring column sums: windows[i] = columns[i] + … + columns[i + taps − 1]
    // for i < count. Running sums in vectors: the same integers in any order of addition.
    void (*window_sums)(int32_t* windows, const int32_t* columns, int count, int taps);
    // The same of a row's samples at a step: windows[i] = samples[i·step] + … + samples[(i + taps − 1)·step].
    void (*line_sums)(int32_t* windows, const uint8_t* samples, int count, int taps, int step);
    // The root-mean-square difference of a window of n squared differences, times sqrt(8),
    // saturating at 127: min(127, floor(sqrt(8 · sums[i] / n))), to out[i·step] (and to the next
    // sample below width when the step is 2). 0 <= sums[i] < 2^31, n >= 1.
    void (*rms_values)(uint8_t* out, const int32_t* sums, int count, int step, int width, int n);
    // Box means by a normalising table's arithmetic form:
    // min(255, ((sums[i] >> shift) · multiplier + addend) >> 22), to out[i·step] (and to the next
    // sample below width when the step is 2). 0 <= sums[i] >> shift < 512.
    void (*means)(uint8_t* out, const int32_t* sums, int count, int step, int width, int shift, uint32_t multiplier,
                  uint32_t addend);
    // The quietest of four directions at each column: the least r (ties to the later direction)
    // and the d of that direction.
    void (*quietest)(uint8_t* least_r, uint8_t* its_d, const uint8_t* const* r, const uint8_t* const* d,
                     int count, int step);
    // out[i·step] = (x·w >> 5) − (d·w >> 5) + d, with x and d at i·step and w at i, 0 <= w <= 32
    // (and to the next sample below width when the step is 2).
    void (*mix)(uint8_t* out, const uint8_t* x, const uint8_t* d, const int32_t* w, int count, int step,
                int width);
    // A band's change in sixteenths, as 32-bit samples to out[i·step] (and the next sample below
    // width when the step is 2), from the samples x, the smoothed row s and the base row b at i·step
    // and the weight w at i (0 <= w <= 32):
    //   kept = (s·w >> 5) − (b·w >> 5),  j = b + kept − x,
    //   change = 16·j·blending / 100 (truncated), or with root >= 0 the truncation of 16·j · root,
    //   out = change + 8 · (kept with its low bit cleared) · detail.
    void (*band_changes)(uint8_t* out, const uint8_t* x, const uint8_t* s, const uint8_t* b, const int32_t* w,
                         int count, int step, int width, int blending, double root, int detail);
    // One plane of 8-bit pixels of 3 or 4 bytes with red, green and blue at the given byte offsets:
    // luma (plane 0), Cb (1) or Cr (2) of the fixed-point transform. False, and nothing written, for
    // a layout the loop does not take (blue-green-red and red-green-blue, with or without a fourth
    // byte after them, are taken).
    bool (*derive_plane)(uint8_t* out, const uint8_t* pixels, int count, int bytes_per_pixel, int red, int green,
                         int blue, int plane);
    // Pixels back from luma, Cb and Cr planes, and alpha where a plane and an offset (>= 0) are
    // given; the same layouts as derive_plane, the same answer where one is not taken.
    bool (*join_planes)(uint8_t* pixels, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                        const uint8_t* alpha, int count, int bytes_per_pixel, int red, int green, int blue,
                        int alpha_offset);
    // Point operations: out[i] = a[i] − b[i] as 32-bit samples; out[i] = the low byte of
    // |in[i]| << shift, of 32-bit samples (shift < 32).
    void (*differences)(uint8_t* out, const uint8_t* a, const uint8_t* b, int count);
    void (*magnitudes)(uint8_t* out, const uint8_t* in, int count, unsigned shift);
    // One byte of each pixel of bytes_per_pixel (1 to 4) bytes: out[i] = pixels[i · bytes_per_pixel].
    void (*extract)(uint8_t* out, const uint8_t* pixels, int count, int bytes_per_pixel);
    // Three planes into the three bytes of each pixel: pixels[3i + k] = planes[k][i].
    void (*interleave3)(uint8_t* pixels, const uint8_t* const* planes, int count);
    // The last step of the noise reduction: out[i] = clamp(x[i] + ((level0[i] + merged[i] − 128) >> 4))
    // to 0..255, or without merged (null) clamp(x[i] + (level0[i] >> 4)); level0 holds 32-bit
    // samples below 2^30 in size.
    void (*reconstruct)(uint8_t* out, const uint8_t* x, const uint8_t* level0, const uint8_t* merged, int count);
    // One row of the level merge: the n changes (32-bit samples) summed, then linearly
    // interpolated to the odd columns, offset by 128 and clamped to 0..255; on an odd row out is
    // the mean (rounded down) of that and kept, on an even one that itself; kept receives it.
    // Sums go to the 32-bit scratch of count samples. False, with nothing in out or kept changed,
    // when n > 4 or a change reaches 2^28 in size: 32 bits would not hold their sums.
    bool (*level_merge)(uint8_t* out, uint8_t* kept, const uint8_t* const* changes, int n, int count, bool odd,
                        int32_t* sums);
};

// Which form a run takes.
enum rg_vector_path : int32_t {
    RG_VECTOR_BEST = 0,  // AVX2 where the processor has it, else SSE2
    RG_VECTOR_SSE2 = 1,
    RG_VECTOR_AVX2 = 2,
};

// The loops of a path; null when this processor cannot run it.
const rg_vector_loops* rg_vector_loops_for(int32_t path);
