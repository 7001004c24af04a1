#include "testhost/drive/screen_shot.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "testhost/image_file.h"

namespace drive {

namespace {

Shot CaptureScreen(const RECT& screen) {
    Shot shot;
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    if (width <= 0 || height <= 0) return shot;
    HDC screen_dc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen_dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen_dc, screen.left, screen.top, SRCCOPY);
        GdiFlush();
        const auto* words = static_cast<const uint32_t*>(bits);
        shot.width = width;
        shot.height = height;
        shot.pixels.assign(words, words + static_cast<std::size_t>(width) * height);
        for (auto& p : shot.pixels) p &= 0xFFFFFF;
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen_dc);
    return shot;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

RECT Clip(const Shot& shot, const RECT& region) {
    return {std::max(0L, region.left), std::max(0L, region.top), std::min<LONG>(shot.width, region.right),
            std::min<LONG>(shot.height, region.bottom)};
}

}  // namespace

Shot Capture(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return CaptureScreen(rect);
}

Shot CaptureClientRect(HWND window, const RECT& client) {
    RECT screen = client;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    return CaptureScreen(screen);
}

bool SavePng(const Shot& shot, const std::filesystem::path& path) {
    TestImage image;
    image.width = shot.width;
    image.height = shot.height;
    image.channels = 3;
    image.samples.resize(shot.pixels.size() * 3);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        image.samples[i * 3] = static_cast<uint16_t>(Channel(shot.pixels[i], 16));
        image.samples[i * 3 + 1] = static_cast<uint16_t>(Channel(shot.pixels[i], 8));
        image.samples[i * 3 + 2] = static_cast<uint16_t>(Channel(shot.pixels[i], 0));
    }
    std::string error;
    return WriteImageFile(path, image, error);
}

double MeanDifference(const Shot& a, const Shot& b, const RECT& region) {
    if (a.width != b.width || a.height != b.height) return 255.0;
    const RECT r = Clip(a, region);
    double sum = 0;
    long count = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            for (int shift : {0, 8, 16}) {
                sum += std::abs(Channel(a.At(x, y), shift) - Channel(b.At(x, y), shift));
                ++count;
            }
    return count ? sum / count : 0.0;
}

int CountNear(const Shot& shot, const RECT& region, uint32_t colour, int tolerance) {
    const RECT r = Clip(shot, region);
    int count = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.At(x, y);
            bool within = true;
            for (int shift : {0, 8, 16}) within = within && std::abs(Channel(p, shift) - Channel(colour, shift)) <= tolerance;
            count += within;
        }
    return count;
}

uint32_t MeanColour(const Shot& shot, const RECT& region) {
    const RECT r = Clip(shot, region);
    uint64_t sums[3] = {};
    uint64_t count = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.At(x, y);
            sums[0] += Channel(p, 16);
            sums[1] += Channel(p, 8);
            sums[2] += Channel(p, 0);
            ++count;
        }
    if (!count) return 0;
    return uint32_t(sums[0] / count) << 16 | uint32_t(sums[1] / count) << 8 | uint32_t(sums[2] / count);
}

}  // namespace drive
