#include "controls/win32/dib32_draw.h"

#include "controls/win32/caption_font.h"

void DrawDib32(const CDib32& dib, HDC dc) {
    if (dib.IsEmpty()) return;
    RECT clip{};
    if (GetClipBox(dc, &clip) == NULLREGION || IsRectEmpty(&clip)) return;
    IntRect part;
    if (!IntersectIntRects(part, dib.Rect(), {clip.left, clip.top, clip.right, clip.bottom})) return;
    // A header for exactly the rows drawn, so that no scan-line arithmetic of the call is needed.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = dib.Width();
    info.bmiHeader.biHeight = -part.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(dib.Width()) * part.Height() * 4;
    info.bmiHeader.biXPelsPerMeter = 72;
    info.bmiHeader.biYPelsPerMeter = 72;
    const uint32_t* rows = dib.Pixels() + static_cast<size_t>(part.top - dib.Y()) * dib.Width();
    SetDIBitsToDevice(dc, part.left, part.top, part.Width(), part.Height(), part.left - dib.X(), 0, 0,
                      part.Height(), rows, &info, DIB_RGB_COLORS);
}
