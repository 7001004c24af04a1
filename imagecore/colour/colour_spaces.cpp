#include "imagecore/colour/colour_spaces.h"

#include <algorithm>

namespace {

// The hue numerator of the largest channel's sector; ties at the maximum agree in either branch.
int32_t HueNumerator(int32_t red, int32_t green, int32_t blue, int32_t max, int32_t delta) {
    if (red == max) {
        const int32_t n = green - blue;
        return n < 0 ? n + 6 * delta : n;
    }
    if (green == max) return 2 * delta + blue - red;
    return 4 * delta + red - green;
}

int32_t Round16(int32_t v) { return (v & 15) >= 8 ? (v >> 4) + 1 : v >> 4; }

int32_t HlsChannel(int32_t h, int32_t m1, int32_t m2) {
    if (h < 680) return m1 + (h * (m2 - m1) * 72) / 48960;
    if (h < 2040) return m2;
    if (h < 2720) return m1 + ((3840 - (h * 72) / 51) * (m2 - m1)) / 960;
    return m1;
}

}  // namespace

void RgbToHls(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation, int32_t& lightness) {
    const int32_t max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const int32_t delta = max - min;
    if (delta == 0) {
        hue = saturation = 0;
        lightness = red;
        return;
    }
    lightness = (max + min + ((red ^ green ^ blue) & 1)) >> 1;
    const int32_t n = HueNumerator(red, green, blue, max, delta);
    hue = (n * 128 + (3 * delta) / 2) / (3 * delta);
    if (hue > 255) hue = 0;
    const int32_t d = lightness < 128 ? max + min : 510 - max - min;
    saturation = std::min((delta * 256 + d / 2) / d, 255);
}

void RgbToHls12(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& saturation, int32_t& lightness) {
    red *= 16, green *= 16, blue *= 16;
    const int32_t max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const int32_t delta = max - min;
    if (delta == 0) {
        hue = saturation = 0;
        lightness = red;
        return;
    }
    lightness = (max + min) >> 1;
    const int32_t n = HueNumerator(red, green, blue, max, delta);
    hue = (n * 2048 + (3 * delta) / 2) / (3 * delta);
    if (hue > 4080) hue = 0;
    const int32_t d = lightness < 2048 ? max + min : 8160 - max - min;
    saturation = std::min((delta * 4096 + d / 2) / d, 4080);
}

void Hls12ToRgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t& red, int32_t& green, int32_t& blue) {
    if (saturation == 0) {
        red = green = blue = Round16(lightness);
        return;
    }
    const int32_t m2 = lightness < 2040 ? ((saturation + 4080) * lightness) / 4080
                                        : saturation + lightness - (saturation * lightness) / 4080;
    const int32_t m1 = 2 * lightness - m2;
    int32_t redHue = hue + 1360;
    if (redHue > 4080) redHue -= 4080;
    int32_t blueHue = hue - 1360;
    if (blueHue < 0) blueHue += 4080;
    red = Round16(HlsChannel(redHue, m1, m2));
    green = Round16(HlsChannel(hue, m1, m2));
    blue = Round16(HlsChannel(blueHue, m1, m2));
}

void RgbToHueChromaLuma(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& chroma, int32_t& luma) {
    const int32_t r = red * 16, g = green * 16, b = blue * 16;
    luma = (300 * r + 590 * g + 110 * b) / 1000;
    const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
    chroma = max - min;
    if (chroma == 0) hue = -1;
    else if (r == max) hue = ((g - b) * 680) / chroma + (b > g ? 4080 : 0);
    else if (g == max) hue = ((b - r) * 680) / chroma + 1360;
    else hue = ((r - g) * 680) / chroma + 2720;
}

void HueChromaLumaToRgb(int32_t hue, int32_t chroma, int32_t luma, int32_t& red, int32_t& green, int32_t& blue) {
    if (chroma == 0 || hue < 0) {
        red = green = blue = (luma + 8) >> 4;
        return;
    }
    const int32_t sextant = hue / 680, f = hue % 680;
    const int32_t falling = ((680 - f) * chroma) / 680, rising = (f * chroma) / 680, c = chroma;
    int32_t r = 0, g = 0, b = 0;
    switch (sextant) {
        case 0: r = c, g = rising; break;
        case 1: r = falling, g = c; break;
        case 2: g = c, b = rising; break;
        case 3: g = falling, b = c; break;
        case 4: r = rising, b = c; break;
        case 5: r = c, b = falling; break;
        default: break;
    }
    const int32_t y0 = (300 * r + 590 * g + 110 * b) / 1000;
    if (y0 > luma) {
        r = (r * luma) / y0, g = (g * luma) / y0, b = (b * luma) / y0;
    } else {
        const int32_t lift = luma - y0;
        r += lift, g += lift, b += lift;
        const int32_t m = std::max({r, g, b});
        if (m > 4080) {
            // Pulls the colour toward the grey of the target luma until its largest channel is 4080.
            const int32_t t = m - luma, w = 4080 - luma;
            r = (w * r) / t + luma - (w * luma) / t;
            g = (w * g) / t + luma - (w * luma) / t;
            b = (w * b) / t + luma - (w * luma) / t;
        }
    }
    red = (r + 8) >> 4, green = (g + 8) >> 4, blue = (b + 8) >> 4;
}
