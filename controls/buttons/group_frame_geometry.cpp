#include "controls/buttons/group_frame_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// a x wa + b x (1 - wa) per channel, truncated.
uint32_t Mix(uint32_t a, uint32_t b, double wa) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double channel = ((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * (1.0 - wa);
        result |= static_cast<uint32_t>(channel) << shift;
    }
    return result;
}

// The eight places at (r - i, r - g) and (r - g, r - i) from each corner's inner point.
void AddEight(std::vector<FramePixel>& out, const IntRect& R, int32_t r, int32_t i, int32_t g, uint32_t colour) {
    for (const auto& [a, b] : {std::pair{i, g}, std::pair{g, i}}) {
        out.push_back({R.left + r - a, R.top + r - b, colour});
        out.push_back({R.right - r + a, R.top + r - b, colour});
        out.push_back({R.right - r + a, R.bottom - r + b, colour});
        out.push_back({R.left + r - a, R.bottom - r + b, colour});
    }
}

}  // namespace

IntRect GroupFrameCaptionBox(const IntRect& C, int32_t orientation, int32_t captionWidth, int32_t captionHeight) {
    const int32_t cx = captionWidth + 2;
    const int32_t cy = captionHeight;
    switch (orientation) {
        case keCaptionTopRight: {
            const int32_t right = C.right - 16;
            return {right - cx + 1, C.top, right, C.top + cy + 1};
        }
        case keCaptionLeftBottom: {
            const int32_t bottom = C.bottom - 16;
            return {-7, bottom - cx, cy - 6, bottom};
        }
        case keCaptionLeftTop: return {-7, C.top + 20, cy - 6, C.top + cx + 21};
        default: return {C.left + 16, C.top, C.left + cx + 17, C.top + cy + 1};
    }
}

IntRect GroupFrameOutline(const IntRect& client) {
    return {client.left + 1, client.top + 1 + 6, client.right - 1, client.bottom - 1};
}

GroupFrameDrawing ComputeGroupFrame(const IntRect& client, int32_t r, uint32_t line, uint32_t fill, int32_t orientation,
                                    int32_t captionWidth, int32_t captionHeight) {
    GroupFrameDrawing drawing;
    const IntRect R = GroupFrameOutline(client);
    drawing.lines = {
        {R.left + r, R.top, R.right - r + 1, R.top},
        {R.left, R.top + r, R.left, R.bottom - r + 1},
        {R.right, R.top + r, R.right, R.bottom - r + 1},
        {R.left + r, R.bottom, R.right - r + 1, R.bottom},
    };
    for (int32_t i = 1; i < r; ++i) {
        const double d = std::sqrt(static_cast<double>(r * r - i * i));
        const int32_t g = static_cast<int32_t>(d);
        const double f = d - g;
        if (f < 0.9) AddEight(drawing.corners, R, r, i, g, Mix(line, fill, 1.0 - f));
        if (f > 0.1) AddEight(drawing.corners, R, r, i, g + 1, Mix(fill, line, 1.0 - f));
    }
    drawing.captionBox = GroupFrameCaptionBox(client, orientation, captionWidth, captionHeight);
    return drawing;
}

uint32_t GroupFrameLineColour(uint32_t shadow) {
    const auto lower = [](uint32_t channel, uint32_t by) { return channel > by ? channel - by : 0u; };
    const uint32_t red = lower(shadow & 0xFF, 10);
    const uint32_t green = lower((shadow >> 8) & 0xFF, 10);
    const uint32_t blue = lower((shadow >> 16) & 0xFF, 20);
    return red | (green << 8) | (blue << 16);
}
