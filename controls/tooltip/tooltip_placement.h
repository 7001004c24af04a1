// Where the tooltip window goes for a text measured at a point: its window and text rectangles,
// 8 pixels below and right of the point, pushed back inside the work area's right and bottom edges
// (the left and top edges are not checked).
#pragma once

#include <cstdint>

#include "imagecore/geometry/rect.h"

inline constexpr int32_t kToolTipMargin = 2;
inline constexpr int32_t kToolTipCursorOffset = 8;

struct ToolTipPlacement {
    IntRect window;  // screen coordinates
    IntRect text;    // window coordinates
};

ToolTipPlacement PlaceToolTip(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight, int32_t borderWidth,
                              int32_t borderHeight, const IntRect& workArea);
