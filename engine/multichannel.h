// The multi-level noise-reduction graph: for each plane, three pyramid levels compare a blurred
// base with four directional smoothings, keep the detail that stands out of the measured noise,
// replace the rest by edge-directed smoothing, and add the changes of all levels back to the input,
// scaled by the blending curve.
#pragma once

#include <cstdint>

#include "engine/graph.h"
#include "engine/profile.h"

// The noise-reduction parameters.
struct nr_params {
    int32_t levels;       // 1..3
    int32_t strength;     // 0..100, 50 = the noise as measured
    int32_t blending;     // 0..100, share of the change that reaches the result
    int32_t detail_mode;  // rg_detail_mode
    const noise_profile* profile;  // null: the default profile
    int32_t impulse;      // remove impulse noise first
    int32_t speckle_size; // speckle window of the impulse stage
};

enum rg_detail_mode : int32_t {
    RG_DETAIL_NONE = 0,
    RG_DETAIL_SHARPEN = 1,
    RG_DETAIL_SHARPEN_MORE = 2,
    RG_DETAIL_SOFTEN = 3,
    RG_DETAIL_SOFTEN_MORE = 4,
};

// True for a usable record. The graph refuses any other with RG_ERR_PARAMETER; without a record
// (a null user pointer) it runs with nr_params_defaults().
bool rg_params_check(const nr_params* params);
nr_params nr_params_defaults();
int rg_detail_byte(int32_t detail_mode);
int rg_level_window(int level);
