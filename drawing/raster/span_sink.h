// The receiver of coverage: a mask delivers its alpha values (0..255) for pixels of device rows
// through these three operations. A paint implements it; the two defaults fall back on FillSpan.
#pragma once

#include <cstdint>

class ISpanSink {
public:
    virtual ~ISpanSink() = default;
    // Pixels x .. x + length - 1 of row y, all with one alpha.
    virtual void FillSpan(int32_t x, int32_t y, uint8_t alpha, int32_t length) = 0;
    // Pixel x + i of row y gets alphas[i]; the default sends each run of equal non-zero values as one
    // span and skips zeros.
    virtual void FillCoverageRun(int32_t x, int32_t y, const uint8_t* alphas, int32_t length);
    // The default sends one span per row.
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha);
};
