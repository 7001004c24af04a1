// A group frame's drawing as data: the caption's box for each orientation, the four straight
// lines and the anti-aliased corner pixels of a rounded rectangle, so that the corners can be
// checked pixel by pixel. Colours are COLORREF-style words (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "imagecore/geometry/rect.h"

enum EFrameOrientation : int32_t {
    keCaptionTopLeft = 0,
    keCaptionTopRight = 1,
    keCaptionLeftBottom = 2,  // reading upward
    keCaptionLeftTop = 3,     // reading upward
};

inline constexpr int32_t kFrameRadius = 5;

// From the client rectangle and the caption's measured extent (the width grows by 2 here).
IntRect GroupFrameCaptionBox(const IntRect& client, int32_t orientation, int32_t captionWidth, int32_t captionHeight);
// The client rectangle shrunk by 1, its top 6 lower: the rectangle the lines follow.
IntRect GroupFrameOutline(const IntRect& client);

// A line from (x0, y0) that stops one pixel short of (x1, y1), as GDI draws it.
struct FrameLine {
    int32_t x0, y0, x1, y1;
};
struct FramePixel {
    int32_t x, y;
    uint32_t colour;
    friend bool operator==(const FramePixel&, const FramePixel&) = default;
};
struct GroupFrameDrawing {
    std::vector<FrameLine> lines;     // top, left, right, bottom
    std::vector<FramePixel> corners;  // in drawing order; later pixels win
    IntRect captionBox;               // filled with the fill colour over the lines
};
GroupFrameDrawing ComputeGroupFrame(const IntRect& client, int32_t radius, uint32_t line, uint32_t fill, int32_t orientation,
                                    int32_t captionWidth, int32_t captionHeight);

// The default line colour: the shadow colour with red and green 10 darker and blue 20, floored at 0.
uint32_t GroupFrameLineColour(uint32_t shadow);
