// Point operations (window 1) and the two small builders made of general kernels.
#include <cstdlib>
#include <cstring>

#include "engine/kernels.h"

void rg_copy(rg_node* node) {
    std::memcpy(node->output_row, node->inputs[0][node->row], size_t(node->width) * node->output_bytes);
}

void rg_difference(rg_node* node) {
    const uint8_t* a = node->inputs[0][node->row];
    const uint8_t* b = node->inputs[1][node->row];
    rg_kernel::loops(node).differences(node->output_row, a, b, node->width);
}

void rg_abs_shift(rg_node* node) {
    const uint8_t* in = node->inputs[0][node->row];
    const unsigned shift = unsigned(node->params.shift) & 31u;
    // The low 8 bits of the shifted magnitude, nothing clamped.
    rg_kernel::loops(node).magnitudes(node->output_row, in, node->width, shift);
}

void rg_average(rg_node* node) {
    const uint8_t* a = node->inputs[0][node->row];
    const uint8_t* b = node->inputs[1][node->row];
    uint8_t* out = node->output_row;
    for (int x = 0; x < node->width; ++x) out[x] = uint8_t((a[x] + b[x]) >> 1);
}

// The local mean of |input - local mean of input| << shift, both over the caller's window; or,
// when the input already is a signed difference, the local mean of its magnitude.
void rg_build_noise_estimates(rg_node* node) {
    rg_params params = node->params;
    const int w = node->width, h = node->height;
    if (params.estimate_mode == 1) {
        rg_node* entry = rg_node_new(RG_KIND_ABS_SHIFT, w, h, nullptr, &params);
        if (!entry) return;
        node->subgraph = entry;
        rg_node_append(entry, RG_KIND_BLUR, &params);
        return;
    }
    rg_node* entry = rg_node_new(RG_KIND_NONE, w, h, nullptr, nullptr);
    if (!entry) return;
    node->subgraph = entry;
    rg_node* mean = rg_node_append(entry, RG_KIND_BLUR, &params);
    if (!mean) return;
    rg_node* pair[2] = {entry, mean};
    rg_node* difference = rg_node_join(pair, RG_KIND_DIFFERENCE, 2, &params);
    if (!difference) return;
    rg_node* magnitude = rg_node_append(difference, RG_KIND_ABS_SHIFT, &params);
    if (!magnitude) return;
    rg_node_append(magnitude, RG_KIND_BLUR, &params);
}

void rg_build_remove_jpeg_artefacts(rg_node* node) {
    rg_params params = node->params;
    params.window = 5;
    rg_node* entry = rg_node_new(RG_KIND_NONE, node->width, node->height, nullptr, nullptr);
    if (!entry) return;
    node->subgraph = entry;
    rg_node* fit = rg_node_append(entry, RG_KIND_INTERPOLAR, &params);
    if (!fit) return;
    rg_node* pair[2] = {entry, fit};
    rg_node_join(pair, RG_KIND_AVERAGE, 2, &params);
}
