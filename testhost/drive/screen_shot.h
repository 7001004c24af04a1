// Screenshots of this process's windows as the screen shows them, and comparisons by region. Text
// is drawn by whatever fonts the machine has, so compare regions that hold art and colours, never
// text pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace drive {

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down

    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// The screen's pixels under the window's whole rectangle (frame, and whatever lies on top of it).
Shot Capture(HWND window);
// The screen's pixels under a rectangle given in the client coordinates of `window`.
Shot CaptureClientRect(HWND window, const RECT& client);
bool SavePng(const Shot& shot, const std::filesystem::path& path);

// Mean absolute difference per channel (0..255) of two shots within `region` (shot coordinates).
double MeanDifference(const Shot& a, const Shot& b, const RECT& region);
// How many pixels within `region` lie within `tolerance` of `colour` (0x00RRGGBB) in every channel.
int CountNear(const Shot& shot, const RECT& region, uint32_t colour, int tolerance = 8);
// The mean of the region's pixels, 0x00RRGGBB.
uint32_t MeanColour(const Shot& shot, const RECT& region);

inline uint32_t FromColorRef(COLORREF colour) {
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

}  // namespace drive
