// The one font the skinned controls caption with, and the drawing buffer's colour order; the
// owners of GDI objects are the ui layer's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/gdi.h"

// "Verdana", 11 pixels high, normal weight: the captions of the skinned controls.
ui::CFont MakeCaptionFont(int escapement = 0);

// A COLORREF (0x00BBGGRR) as the drawing buffer's 0x00RRGGBB.
inline uint32_t BufferColour(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}
