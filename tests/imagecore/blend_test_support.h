// Rows, grids and reference arithmetic for the blend and composite tests. The references are
// written from the formulas, one scalar step at a time, independent of the kernels' templates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imagecore/rowops/core_tables.h"
#include "imagecore/rowops/row_op.h"

namespace blendtest {

inline uint32_t T(uint32_t i) { return (i + 128) / 255; }
inline uint32_t R(uint32_t r, uint32_t i) { return i == 0 ? 0 : (r * 65536 + i / 2) / i; }
inline uint32_t M255(uint32_t a, uint32_t b) { return (a * b + 128 + ((a * b + 128) >> 8)) >> 8; }
inline uint32_t M65535(uint64_t a, uint64_t b) {
    const uint64_t e = a * b + 32768;
    return static_cast<uint32_t>((e + (e >> 16)) >> 16);
}
inline uint32_t Lerp(uint32_t d, uint32_t s, uint64_t w) {
    return s > d ? d + static_cast<uint32_t>(((s - d) * w + 32768) >> 16)
                 : d - static_cast<uint32_t>(((d - s) * w + 32768) >> 16);
}
inline uint32_t Fraction(uint64_t as, uint64_t ar) {
    return ar == as ? 65536 : ar == 0 ? 0 : static_cast<uint32_t>(((ar >> 1) + as * 65536) / ar);
}

// Samples of one row in any depth; pixels hold `step` samples.
struct Row {
    EFormat format;
    int step;
    bool wide;
    std::vector<uint8_t> bytes;

    Row(EFormat f, int width) : format(f) {
        const CPixelFormat pf(f);
        step = pf.GetChannelCount();
        wide = pf.Is16BitChannels();
        bytes.assign(static_cast<std::size_t>(width) * step * (wide ? 2 : 1), 0);
    }
    int Width() const { return static_cast<int>(bytes.size() / (step * (wide ? 2 : 1))); }
    uint32_t Get(int i, int c) const {
        const std::size_t at = static_cast<std::size_t>(i) * step + c;
        if (!wide) return bytes[at];
        uint16_t v;
        std::memcpy(&v, &bytes[2 * at], 2);
        return v;
    }
    void Set(int i, int c, uint32_t v) {
        const std::size_t at = static_cast<std::size_t>(i) * step + c;
        if (!wide) {
            bytes[at] = static_cast<uint8_t>(v);
            return;
        }
        const uint16_t n = static_cast<uint16_t>(v);
        std::memcpy(&bytes[2 * at], &n, 2);
    }
};

// Binds the operation to the pair of the rows (best kernels) and runs it over the destination.
inline bool RunOp(const CRowOp& op, Row& destination, const Row& source, int32_t x = 0, int32_t y = 0,
                  bool* converting = nullptr) {
    RowOpArgs args;
    args.destination.format = destination.format;
    args.destination.width = destination.Width();
    args.destination.row = destination.bytes.data();
    args.destination.x = x;
    args.destination.y = y;
    args.source.format = source.format;
    args.source.width = destination.Width();
    args.source.row = source.bytes.data();
    CRowProcessor processor;
    if (!processor.Bind(op, args, keKernelBest)) return false;
    if (converting) *converting = processor.IsConverting();
    return processor.Run(args).GetCode() == 0;
}

// Runs one kernel directly with the operation.
inline void RunKernel(RowKernel kernel, const CRowOp& op, Row& destination, const Row& source) {
    RowOpArgs args;
    args.destination = {destination.format, destination.Width(), destination.bytes.data()};
    args.source = {source.format, destination.Width(), source.bytes.data()};
    kernel(op, args);
}

// Every combination of destination value, source value, source alpha and destination alpha, one
// pixel each, so that a single row covers the grid.
struct GridPoint {
    uint32_t d, s, sa, da;
};
inline std::vector<GridPoint> Grid(const std::vector<uint32_t>& values, const std::vector<uint32_t>& alphas) {
    std::vector<GridPoint> grid;
    for (uint32_t d : values)
        for (uint32_t s : values)
            for (uint32_t sa : alphas)
                for (uint32_t da : alphas) grid.push_back({d, s, sa, da});
    return grid;
}

inline const std::vector<uint32_t> kValues8 = {0, 1, 50, 127, 128, 129, 200, 254, 255};
inline const std::vector<uint32_t> kAlphas8 = {0, 1, 100, 128, 254, 255};
inline const std::vector<uint32_t> kOpacities = {0, 1, 100, 128, 200, 255};
inline const std::vector<uint32_t> kValues16 = {0, 1, 12850, 32767, 32768, 40000, 65534, 65535};
inline const std::vector<uint32_t> kAlphas16 = {0, 1, 300, 32768, 65280, 65535};

// The colour channels of grid pixel i get three different values derived from the grid's value so
// that a channel mix-up shows: the value itself, its inverse and the value turned by a third.
inline uint32_t ChannelValue(uint32_t v, int c, uint32_t max) {
    switch (c) {
        case 0:
            return v;
        case 1:
            return max - v;
        default:
            return (v + max / 3) % (max + 1);
    }
}

// Fills a destination and a source row from the grid; a side without alpha ignores the grid alpha.
inline void FillFromGrid(const std::vector<GridPoint>& grid, Row& destination, Row& source) {
    const CPixelFormat df(destination.format), sf(source.format);
    const uint32_t dMax = destination.wide ? 65535 : 255, sMax = source.wide ? 65535 : 255;
    const int dColours = df.HasAlpha() ? destination.step - 1 : destination.step;
    const int sColours = sf.HasAlpha() ? source.step - 1 : source.step;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const int p = static_cast<int>(i);
        for (int c = 0; c < dColours; ++c) destination.Set(p, c, ChannelValue(grid[i].d, c, dMax));
        for (int c = 0; c < sColours; ++c) source.Set(p, c, ChannelValue(grid[i].s, c, sMax));
        if (df.HasAlpha()) destination.Set(p, dColours, grid[i].da);
        if (sf.HasAlpha()) source.Set(p, sColours, grid[i].sa);
    }
}

class BlendTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitCoreTables(nullptr)); }
};

}  // namespace blendtest
