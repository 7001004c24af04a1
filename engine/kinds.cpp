// The node-kind table: each kind's row function or builder and the shape of its window.
#include "engine/graph_detail.h"
#include "engine/kernels.h"

rg_params rg_params_default() {
    rg_params p{};
    p.window = 1;
    p.edge_mode = RG_EDGE_MIRROR;
    p.luma_chroma = 0;
    p.channel = RG_CH_ALL;
    p.source_format = RG_FORMAT_UNKNOWN;
    return p;
}

// clang-format off
const rg_kind rg_kinds[RG_KIND_COUNT] = {
    // row function                      builder                          extra window odd  out inputs name
    {nullptr,                            rg_build_multichannel,            0,    5, false, 0, 1, "Multichannel"},
    {rg_interpolar,                      nullptr,                          1,    0, true,  1, 1, "Interpolar"},
    {rg_blur,                            nullptr,                          1,    0, true,  1, 1, "Blur"},
    {rg_median,                          nullptr,                          2,    0, true,  1, 1, "Median"},
    {rg_motion_blur,                     nullptr,                          1,    0, true,  1, 1, "Motion blur"},
    {rg_motion_blur_sparse,              nullptr,                          2,    0, true,  1, 1, "Motion blur sparse"},
    {rg_copy,                            nullptr,                          0,    1, false, 0, 1, "Copy"},
    {rg_difference,                      nullptr,                          0,    1, false, 4, 2, "difference"},
    {rg_colour_split,                    nullptr,                          0,    1, false, 1, 1, "colour split"},
    {rg_colour_join,                     nullptr,                          0,    1, false, 0, 1, "colour join"},
    {nullptr,                            rg_build_noise_estimates,         0,    0, true,  0, 1, "Noise estimates"},
    {rg_abs_shift,                       nullptr,                          0,    1, false, 1, 1, "absolute difference"},
    {rg_band_weight5,                    nullptr,                          0,    1, false, 4, 5, "five-input band weighting"},
    {rg_band_weight10,                   nullptr,                          0,    1, false, 1, 10, "ten-input band weighting"},
    {rg_reconstruct,                     nullptr,                          0,    1, false, 1, 2, "reconstruction"},
    {rg_reconstruct_levels,              nullptr,                          0,    3, false, 1, 1, "level merge"},
    {nullptr,                            rg_build_remove_jpeg_artefacts,   0,    5, false, 0, 1, "Remove JPEG artefacts"},
    {rg_average,                         nullptr,                          0,    1, false, 1, 2, "average"},
    {rg_std_deviation,                   nullptr,                          1,    0, true,  1, 1, "Std. deviation"},
    {rg_std_deviation_pair,              nullptr,                          1,    0, true,  1, 2, "two-input deviation"},
    {rg_std_deviation_pair_sparse,       nullptr,                          2,    0, true,  1, 2, "two-input deviation sparse"},
    {rg_rms_difference,                  nullptr,                          1,    0, true,  1, 2, "RMS difference"},
    {rg_rms_difference_sparse,           nullptr,                          2,    0, true,  1, 2, "RMS difference sparse"},
    {nullptr,                            rg_build_noise_measure,           0,    0, true,  1, 1, "noise measure"},
    {rg_salt_n_pepper,                   nullptr,                          1,    0, true,  1, 1, "Salt'n'pepper"},
};
// clang-format on

int32_t rg_kind_of_row(rg_row_fn row) {
    for (int i = 0; row && i < RG_KIND_COUNT; ++i)
        if (rg_kinds[i].row == row) return i;
    return RG_KIND_NONE;
}

int32_t rg_kind_of_builder(rg_builder_fn builder) {
    for (int i = 0; builder && i < RG_KIND_COUNT; ++i)
        if (rg_kinds[i].builder == builder) return i;
    return RG_KIND_NONE;
}

namespace rg_detail {

const rg_kind* kind_entry(int32_t kind) {
    return kind >= 0 && kind < RG_KIND_COUNT ? &rg_kinds[kind] : nullptr;
}

}  // namespace rg_detail
