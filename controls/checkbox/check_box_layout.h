// A skinned check box's measures as plain arithmetic: the box art's rectangle, the preferred size
// beside its caption, where the caption and the focus rectangle go, and which art a state draws.
#pragma once

#include <cstdint>

#include "controls/skin/skin_components.h"
#include "controls/skin/visual_state.h"
#include "imagecore/geometry/rect.h"

// The union over the three states of the box at the origin and the mark at its place.
IntRect CheckBoxImageRect(const CSCheckBoxCtrlSkin& skin);
// captionExtent: the caption's measured width plus 2, and its height.
ControlSize CheckBoxPreferredSize(const IntRect& imageRect, ControlSize captionExtent);

struct CheckBoxLayout {
    IntRect caption;  // right-aligned in the client area
    IntRect focus;
};
CheckBoxLayout LayoutCheckBox(const IntRect& client, ControlSize captionExtent);

// Pressed art while pressed, else highlighted when focused or hot.
ECheckBoxArt CheckBoxArt(EVisualState state, bool pressed);
