// Drawing a CDib32 on a device context: the part of the buffer inside the context's clip box, at
// the buffer's position, rows top-down.
#pragma once

#include <windows.h>

#include "controls/draw/dib32.h"

void DrawDib32(const CDib32& dib, HDC dc);
