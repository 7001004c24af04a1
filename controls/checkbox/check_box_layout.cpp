#include "controls/checkbox/check_box_layout.h"

#include <algorithm>

namespace {

void Grow(IntRect& bounds, bool& any, const IntRect& part) {
    if (part.IsEmpty()) return;
    if (!any) {
        bounds = part;
        any = true;
        return;
    }
    bounds = {std::min(bounds.left, part.left), std::min(bounds.top, part.top), std::max(bounds.right, part.right),
              std::max(bounds.bottom, part.bottom)};
}

}  // namespace

IntRect CheckBoxImageRect(const CSCheckBoxCtrlSkin& skin) {
    IntRect bounds;
    bool any = false;
    for (const CSCheckBoxCtrlSkin::State& state : skin.States()) {
        if (!state.box.IsEmpty()) Grow(bounds, any, {0, 0, state.box.width, state.box.height});
        if (!state.mark.IsEmpty()) {
            Grow(bounds, any, {state.markX, state.markY, state.markX + state.mark.width, state.markY + state.mark.height});
        }
    }
    return bounds;
}

ControlSize CheckBoxPreferredSize(const IntRect& imageRect, ControlSize captionExtent) {
    return {captionExtent.width + imageRect.Width() + 2, std::max(imageRect.Height(), captionExtent.height)};
}

CheckBoxLayout LayoutCheckBox(const IntRect& client, ControlSize captionExtent) {
    CheckBoxLayout layout;
    const int32_t left = client.right - captionExtent.width;
    layout.caption = {left, client.top, client.right, client.top + captionExtent.height};
    layout.focus = {left - 1, client.top, client.right, client.bottom};
    return layout;
}

ECheckBoxArt CheckBoxArt(EVisualState state, bool pressed) {
    if (pressed) return keCheckArtPressed;
    return UsesHighlightedArt(state) ? keCheckArtHighlighted : keCheckArtNormal;
}
