// Row functions and graph builders of the node-kind table. Each row function is called once per
// output row with its node; it reads its inputs around the node's row counter and writes one row.
// Failures go to the node's error word only.
#pragma once

#include <cstring>

#include "engine/graph.h"

// Box means, their step-2 forms and line means.
void rg_blur(rg_node* node);
void rg_median(rg_node* node);
void rg_motion_blur(rg_node* node);
void rg_motion_blur_sparse(rg_node* node);
// Local deviations.
void rg_std_deviation(rg_node* node);
void rg_std_deviation_pair(rg_node* node);
void rg_std_deviation_pair_sparse(rg_node* node);
void rg_rms_difference(rg_node* node);
void rg_rms_difference_sparse(rg_node* node);
// Point operations.
void rg_copy(rg_node* node);
void rg_difference(rg_node* node);
void rg_abs_shift(rg_node* node);
void rg_average(rg_node* node);
// Smoothing and impulse removal.
void rg_interpolar(rg_node* node);
void rg_salt_n_pepper(rg_node* node);
// Colour planes.
void rg_colour_split(rg_node* node);
void rg_colour_join(rg_node* node);
// The noise-reduction graph's own kernels.
void rg_band_weight5(rg_node* node);
void rg_band_weight10(rg_node* node);
void rg_reconstruct(rg_node* node);
void rg_reconstruct_levels(rg_node* node);

// Builders.
void rg_build_multichannel(rg_node* node);
void rg_build_noise_estimates(rg_node* node);
void rg_build_remove_jpeg_artefacts(rg_node* node);
void rg_build_noise_measure(rg_node* node);

// Engine-wide tables, built on first use.
struct rg_tables {
    int32_t square[512];      // i × i for i = -256..255, indexed by i + 256
    uint8_t root[16256];      // truncated square roots
    int32_t impulse_square[256];
};
const rg_tables& rg_engine_tables();

// Helpers shared by the kernels.
namespace rg_kernel {

// True on an odd row of a step-2 node: the row then repeats the previous even row.
bool repeat_odd_row(rg_node* node);
// Writes a step-2 result to column x and, when it exists, to column x + 1.
template <class T>
inline void put_pair(T* out, int x, int width, T value) {
    out[x] = value;
    if (x + 1 < width) out[x + 1] = value;
}
// 32-bit samples of rows that may start anywhere (a caller's pixel rows need not be aligned).
inline int32_t load32(const uint8_t* row, int x) {
    int32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
}
inline void store32(uint8_t* row, int x, int32_t v) { std::memcpy(row + size_t(x) * 4, &v, 4); }
// The row loops of the node's run: those its root was given, else the best this processor runs.
inline const rg_vector_loops& loops(const rg_node* node) {
    const rg_vector_loops* given = node->root ? node->root->loops : nullptr;
    return given ? *given : *rg_vector_loops_for(RG_VECTOR_BEST);
}
// Scratch and normalising table on the node's first row; false after an error.
bool start(rg_node* node, size_t scratch_bytes, int divisor);

}  // namespace rg_kernel
