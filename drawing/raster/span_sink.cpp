#include "drawing/raster/span_sink.h"

void ISpanSink::FillCoverageRun(int32_t x, int32_t y, const uint8_t* alphas, int32_t length) {
    int32_t i = 0;
    while (i < length) {
        const uint8_t alpha = alphas[i];
        int32_t j = i + 1;
        while (j < length && alphas[j] == alpha) ++j;
        if (alpha != 0) FillSpan(x + i, y, alpha, j - i);
        i = j;
    }
}

void ISpanSink::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha) {
    for (int32_t i = 0; i < height; ++i) FillSpan(x, y + i, alpha, width);
}
