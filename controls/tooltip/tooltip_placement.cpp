#include "controls/tooltip/tooltip_placement.h"

ToolTipPlacement PlaceToolTip(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight, int32_t borderWidth,
                              int32_t borderHeight, const IntRect& workArea) {
    const int32_t insetX = kToolTipMargin + borderWidth;
    const int32_t insetY = kToolTipMargin + borderHeight;
    ToolTipPlacement placement;
    placement.text = {insetX, insetY, insetX + textWidth, insetY + textHeight};
    const int32_t width = textWidth + 2 * insetX;
    const int32_t height = textHeight + 2 * insetY;
    int32_t left = x + kToolTipCursorOffset;
    int32_t top = y + kToolTipCursorOffset;
    if (left + width > workArea.right) left = workArea.right - width;
    if (top + height > workArea.bottom) top = workArea.bottom - height;
    placement.window = {left, top, left + width, top + height};
    return placement;
}
