// The visual state of a skinned control and the choices that follow from it, as plain functions:
// which art a state draws, at what opacity, and how big a control becomes in place of its dialog
// item.
#pragma once

#include <cstdint>

enum EVisualState : int32_t {
    keVisualNormal = 0,
    keVisualFocused = 1,
    keVisualHot = 2,
    keVisualDisabled = 3,
};

inline constexpr double kDisabledOpacity = 0.4;

// Disabled wins over focused, focused over hot.
EVisualState VisualState(bool enabled, bool focused, bool hot);
// The highlighted art in the focused and hot states.
bool UsesHighlightedArt(EVisualState state);
double ArtOpacity(EVisualState state);

struct ControlSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ControlSize&, const ControlSize&) = default;
};

// Unless fixed, each side grows to the placement's; a side still 0 or less takes the placement's.
ControlSize InPlaceSize(ControlSize preferred, ControlSize placement, bool fixedWidth, bool fixedHeight);
