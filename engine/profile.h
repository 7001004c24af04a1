// The noise profile: how strong the noise is in each plane at each pyramid level, and the mean
// brightness of the patch it was measured on; and its estimator over a patch of pure noise.
#pragma once

#include <cstdint>

#include "engine/image.h"

// Triples of noise_profile::measures.
enum rg_profile_triple : int {
    RG_PROFILE_RED_A = 0,
    RG_PROFILE_GREEN_A = 1,
    RG_PROFILE_BLUE_A = 2,
    RG_PROFILE_RED_B = 3,
    RG_PROFILE_GREEN_B = 4,
    RG_PROFILE_BLUE_B = 5,
    RG_PROFILE_LUMA_A = 6,
    RG_PROFILE_CB_A = 7,
    RG_PROFILE_CR_A = 8,
    RG_PROFILE_LUMA_B = 9,
    RG_PROFILE_CB_B = 10,
    RG_PROFILE_CR_B = 11,
};

constexpr int RG_PROFILE_TRIPLES = 12;
constexpr int RG_PROFILE_LEVELS = 3;
constexpr int32_t RG_PROFILE_EMPTY = -1;  // mean level of a profile not measured yet

struct noise_profile {
    int32_t mean_level;  // mean brightness 0..255 of the patch's luma or grey plane
    // Measure A is the noise the five-input band weighting sees, measure B the ten-input one's.
    double measures[RG_PROFILE_TRIPLES][RG_PROFILE_LEVELS];
};

void rg_profile_default(noise_profile* profile);

// A new profile measured on the rectangle of the image, which the caller frees with std::free;
// null for palette or 16-bit images, invalid records, a rectangle that is empty or not inside the
// image, or a failed engine run.
noise_profile* rg_profile_estimate(const rg_image* image, const rg_rect* rect);

// The plane's triples (A, B) by plane type: the channel key of the plane.
void rg_profile_triples(int type, int* a, int* b);

double rg_image_mean(const rg_image* grey);
// The largest sample of the centre block (rows and columns from a quarter to three quarters);
// 0 when the block is empty.
int rg_image_centre_max(const rg_image* grey);
