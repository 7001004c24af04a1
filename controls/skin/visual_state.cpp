#include "controls/skin/visual_state.h"

#include <algorithm>

EVisualState VisualState(bool enabled, bool focused, bool hot) {
    if (!enabled) return keVisualDisabled;
    if (focused) return keVisualFocused;
    return hot ? keVisualHot : keVisualNormal;
}

bool UsesHighlightedArt(EVisualState state) { return state == keVisualFocused || state == keVisualHot; }

double ArtOpacity(EVisualState state) { return state == keVisualDisabled ? kDisabledOpacity : 1.0; }

ControlSize InPlaceSize(ControlSize preferred, ControlSize placement, bool fixedWidth, bool fixedHeight) {
    ControlSize size = preferred;
    if (!fixedWidth) size.width = std::max(preferred.width, placement.width);
    if (!fixedHeight) size.height = std::max(preferred.height, placement.height);
    if (size.width <= 0) size.width = placement.width;
    if (size.height <= 0) size.height = placement.height;
    return size;
}
