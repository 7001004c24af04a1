#include <gtest/gtest.h>

#include <numeric>

#include "imagecore/imageop/resample_op.h"
#include "imagecore/progress/progress.h"
#include "imagecore/resample/resample_methods.h"
#include "sample_images.h"

namespace {

int32_t Resample(EResampleMethod method, CImageBuffer& destination, CImageBuffer& source,
                 const CDoubleRect* sourceRect = nullptr, int32_t samples = 0) {
    CResampleOp op(method, nullptr, sourceRect, samples);
    ImageOpRequest request;
    request.destination = &destination;
    request.source = &source;
    return op.Run(request);
}

constexpr EResampleMethod kMethods[] = {keResampleNearest, keResampleBilinear, keResampleBicubic, keResampleAreaAverage};

}  // namespace

TEST(ResampleWeights, BilinearQuads) {
    const BilinearQuad* quads = GetBilinearWeights();
    const BilinearQuad& q11 = quads[1 * 32 + 1];
    EXPECT_EQ((std::array<int, 4>{q11.w00, q11.w01, q11.w10, q11.w11}), (std::array<int, 4>{240, 7, 7, 2}));
    EXPECT_EQ(quads[0].w00, 256);
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(quads[i].w00 + quads[i].w01 + quads[i].w10 + quads[i].w11, 256);
}

TEST(ResampleWeights, BicubicSets) {
    const int16_t* sets = GetBicubicWeights();
    auto set = [&](int p, int q) { return sets + (p * 32 + q) * 16; };
    EXPECT_EQ(set(0, 0)[5], 16384);
    EXPECT_EQ(std::accumulate(set(0, 0), set(0, 0) + 16, 0), 16384);
    EXPECT_EQ((std::vector<int16_t>(set(0, 16) + 4, set(0, 16) + 8)), (std::vector<int16_t>{-2048, 10240, 10240, -2048}));
    const int16_t* middle = set(16, 16);
    EXPECT_EQ(middle[0], 256);
    EXPECT_EQ(middle[15], 256);
    EXPECT_EQ(middle[5], 6400);
    EXPECT_EQ(middle[10], 6400);
    for (int p = 0; p < 32; ++p)
        for (int q = 0; q < 32; ++q) EXPECT_EQ(std::accumulate(set(p, q), set(p, q) + 16, 0), 16384) << p << " " << q;
}

TEST(ResampleWeights, BoxWeightsSumToTheTotal) {
    for (const auto& [count, start, end] : {std::tuple{2, 0.0, 4.0}, {3, 0.5, 7.25}, {7, 0.0, 3.0}, {1, 2.0, 2.5}}) {
        int32_t stride = 0;
        const auto weights = BuildBoxWeights(stride, count, start, end, 0, 65536);
        ASSERT_TRUE(weights);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* entry = weights.get() + i * stride;
            EXPECT_EQ(std::accumulate(entry + 2, entry + 2 + entry[1], 0), 65536);
            EXPECT_LE(entry[1], stride - 2);
        }
    }
    int32_t stride = 0;
    EXPECT_FALSE(BuildBoxWeights(stride, 0, 0, 4, 0, 65536));
}

TEST(ResampleOp, ChoosesTheMethod) {
    struct Case {
        EResampleMethod asked;
        IntRect d;
        EFormat destination, source;
        EResampleMethod used;
    } cases[] = {
        {keResampleAutoBicubic, {0, 0, 50, 100}, keFormatBGRA, keFormatBGRA, keResampleAreaAverage},
        {keResampleAutoBicubic, {0, 0, 200, 200}, keFormatBGRA, keFormatBGRA, keResampleBicubic},
        {keResampleAutoBicubic, {0, 0, 100, 100}, keFormatBGRA, keFormatBGRA, keResampleBicubic},
        {keResampleAutoBilinear, {0, 0, 100, 99}, keFormatGrey, keFormatGrey, keResampleAreaAverage},
        {keResampleAutoBilinear, {0, 0, 101, 101}, keFormatGrey, keFormatGrey, keResampleBilinear},
        {keResampleAutoNearest, {0, 0, 10, 10}, keFormatGrey, keFormatGrey, keResampleAreaAverage},
        {keResampleAutoNearest, {0, 0, 300, 100}, keFormatGrey, keFormatGrey, keResampleNearest},
        {keResampleBicubic, {0, 0, 10, 10}, keFormatBGR, keFormatIndex8, keResampleNearest},
        {keResampleAutoBicubic, {0, 0, 10, 10}, keFormatIndex4, keFormatBGR, keResampleNearest},
        {keResampleBilinear, {0, 0, 10, 10}, keFormatBGR, keFormatBGR, keResampleBilinear},
    };
    const CDoubleRect s{0, 0, 100, 100};
    for (const Case& c : cases) {
        const CResampleOp op(c.asked, nullptr, nullptr);
        EXPECT_EQ(op.ChooseMethod(c.d, s, c.destination, c.source), c.used);
    }
}

TEST(ResampleOp, SampledAverageOnlyForReductionsOfTwo) {
    CImageBuffer source = MakeImage(100, 100, keFormatGrey);
    // Every pixel is its column: the sampled average of N = 1 picks the left column of each cell,
    // exact averaging the middle of the cell.
    FillBytesBy(source, [](std::size_t x, int32_t) { return uint8_t(x); });
    CImageBuffer sampled = MakeImage(40, 40, keFormatGrey);
    EXPECT_EQ(Resample(keResampleAreaAverage, sampled, source, nullptr, 1), 0);
    EXPECT_EQ(RowOf(sampled, 0)[1], 3);  // ceil(2.5)
    CImageBuffer averaged = MakeImage(60, 40, keFormatGrey);
    EXPECT_EQ(Resample(keResampleAreaAverage, averaged, source, nullptr, 1), 0);
    EXPECT_NEAR(RowOf(averaged, 0)[30], 50, 1);
}

TEST(ResampleOp, AnEqualSizeCopiesWithEveryMethod) {
    for (EFormat format : {keFormatGrey, keFormatBGRA, keFormatBGR_u16, keFormatGreyA_u16}) {
        SCOPED_TRACE(CPixelFormat(format).GetName());
        CImageBuffer source = MakeImage(9, 7, format);
        FillBytesBy(source, [](std::size_t b, int32_t y) { return uint8_t(b * 31 + y * 17); });
        for (EResampleMethod method : kMethods) {
            CImageBuffer destination = MakeImage(9, 7, format);
            EXPECT_EQ(Resample(method, destination, source), 0);
            EXPECT_EQ(BytesOf(destination), BytesOf(source)) << method;
        }
    }
}

TEST(ResampleOp, FlatImagesStayFlat) {
    struct Case {
        EFormat format;
        std::vector<uint8_t> pixel;
        EResampleMethod method;
        int32_t width, height;
        std::vector<uint8_t> expected;
    } cases[] = {
        {keFormatGrey, {77}, keResampleAreaAverage, 3, 2, {77}},
        {keFormatBGR, {1, 128, 255}, keResampleAreaAverage, 4, 3, {1, 128, 255}},
        {keFormatBGRA_u16, {255, 255, 1, 2, 3, 4, 255, 255}, keResampleAreaAverage, 3, 5, {255, 255, 1, 2, 3, 4, 255, 255}},
        {keFormatGrey, {77}, keResampleBicubic, 17, 23, {77}},
        {keFormatGrey_u16, {255, 255}, keResampleBicubic, 17, 23, {0xFC, 0xFF}},  // 65532
        {keFormatBGR, {9, 99, 199}, keResampleBilinear, 17, 23, {9, 99, 199}},
        {keFormatBGRA, {9, 99, 199, 255}, keResampleBicubic, 3, 30, {9, 99, 199, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CPixelFormat(c.format).GetName());
        CImageBuffer source = MakeImage(7, 11, c.format);
        FillPixel(source, c.pixel);
        CImageBuffer destination = MakeImage(c.width, c.height, c.format);
        EXPECT_EQ(Resample(c.method, destination, source), 0);
        const std::vector<uint8_t> bytes = BytesOf(destination);
        for (std::size_t b = 0; b < bytes.size(); ++b) ASSERT_EQ(bytes[b], c.expected[b % c.expected.size()]) << b;
    }
}

TEST(ResampleOp, AreaAveragingTruncatesRowsThenColumns) {
    CImageBuffer source = MakeImage(4, 4, keFormatGrey);
    FillBytesBy(source, [](std::size_t x, int32_t y) { return uint8_t(y == 0 && x == 0 ? 1 : y == 0 && x == 1 ? 3 : 0); });
    CImageBuffer destination = MakeImage(2, 2, keFormatGrey);
    EXPECT_EQ(Resample(keResampleAreaAverage, destination, source), 0);
    EXPECT_EQ(RowOf(destination, 0)[0], 0);
}

TEST(ResampleOp, NearestTakesTheLeftEdgeOfEachCell) {
    CImageBuffer source = MakeImage(4, 1, keFormatBGR);
    FillBytesBy(source, [](std::size_t b, int32_t) { return uint8_t(b / 3 * 10); });
    CImageBuffer destination = MakeImage(2, 1, keFormatBGR);
    EXPECT_EQ(Resample(keResampleNearest, destination, source), 0);
    EXPECT_EQ(RowOf(destination, 0), (std::vector<uint8_t>{0, 0, 0, 20, 20, 20}));

    // Converting, and repeated rows copied from the row above.
    CImageBuffer grey = MakeImage(2, 4, keFormatGrey);
    EXPECT_EQ(Resample(keResampleNearest, grey, source), 0);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(RowOf(grey, y), (std::vector<uint8_t>{0, 20})) << y;

    // Indexed, 1 bit a pixel: every gathered bit lands in place.
    CImageBuffer bits = MakeImage(8, 2, keFormatIndex1);
    FillBytesBy(bits, [](std::size_t, int32_t) { return uint8_t(0xB4); });  // 1011 0100
    CImageBuffer wide = MakeImage(16, 1, keFormatIndex1);
    EXPECT_EQ(Resample(keResampleBicubic, wide, bits), 0);
    EXPECT_EQ(RowOf(wide, 0), (std::vector<uint8_t>{0xCF, 0x30}));
}

TEST(ResampleOp, BilinearEndsAThirtySecondShortOfTheLastPixel) {
    CImageBuffer source = MakeImage(2, 1, keFormatGrey);
    FillBytesBy(source, [](std::size_t x, int32_t) { return uint8_t(x ? 64 : 0); });
    CImageBuffer destination = MakeImage(3, 1, keFormatGrey);
    EXPECT_EQ(Resample(keResampleBilinear, destination, source), 0);
    EXPECT_EQ(RowOf(destination, 0), (std::vector<uint8_t>{0, 32, 62}));
    CImageBuffer cubic = MakeImage(3, 1, keFormatGrey);
    EXPECT_EQ(Resample(keResampleBicubic, cubic, source), 0);
    EXPECT_EQ(RowOf(cubic, 0).back(), 64);
}

TEST(ResampleOp, ThinSourcesStayInsideTheirRows) {
    for (const auto& [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}})
        for (EFormat format : {keFormatGrey, keFormatBGRA, keFormatBGR_u16})
            for (EResampleMethod method : kMethods)
                for (const auto& [dw, dh] : {std::pair{4, 10}, std::pair{10, 4}, std::pair{1, 1}, std::pair{3, 3}}) {
                    SCOPED_TRACE(testing::Message() << w << "x" << h << " " << CPixelFormat(format).GetName() << " "
                                                    << method << " " << dw << "x" << dh);
                    CImageBuffer source = MakeImage(w, h, format);
                    FillPixel(source, {200});
                    CImageBuffer destination = MakeImage(dw, dh, format);
                    EXPECT_EQ(Resample(method, destination, source), 0);
                    const std::vector<uint8_t> bytes = BytesOf(destination);
                    for (uint8_t b : bytes) ASSERT_NEAR(b, 200, format == keFormatBGR_u16 ? 3 : 0);
                }
}

TEST(ResampleOp, SourceRectanglesAreClippedToTheSource) {
    CImageBuffer source = MakeImage(8, 8, keFormatGrey);
    FillBytesBy(source, [](std::size_t x, int32_t y) { return uint8_t(10 * x + y); });
    // Half of this rectangle lies right of the source: only the part inside is read.
    const CDoubleRect partly{4, 0, 12, 8};
    for (EResampleMethod method : {keResampleNearest, keResampleAreaAverage}) {
        CImageBuffer destination = MakeImage(4, 8, keFormatGrey);
        EXPECT_EQ(Resample(method, destination, source, &partly), 0) << method;
        EXPECT_EQ(RowOf(destination, 2), (std::vector<uint8_t>{42, 52, 62, 72})) << method;
    }
    CImageBuffer small = MakeImage(2, 2, keFormatGrey);
    EXPECT_EQ(Resample(keResampleAreaAverage, small, source, &partly, 1), 0);
    const CDoubleRect outside{9, 0, 20, 8};
    for (EResampleMethod method : kMethods) {
        CImageBuffer destination = MakeImage(4, 8, keFormatGrey);
        EXPECT_EQ(Resample(method, destination, source, &outside), 101) << method;
        EXPECT_EQ(Resample(keResampleAreaAverage, destination, source, &outside, 4), 101);
        EXPECT_EQ(BytesOf(destination), std::vector<uint8_t>(32, 0));
    }
    // Bilinear and bicubic refuse a partly outside rectangle.
    CImageBuffer destination = MakeImage(4, 8, keFormatGrey);
    EXPECT_EQ(ResampleBilinear(destination, source, {0, 0, 4, 8}, partly, nullptr), 101);
    EXPECT_EQ(ResampleBicubic(destination, source, {0, 0, 4, 8}, partly, nullptr), 101);
    // A degenerate rectangle means the whole source.
    const CDoubleRect degenerate{10, 10, 10, 50};
    CImageBuffer copy = MakeImage(8, 8, keFormatGrey);
    EXPECT_EQ(Resample(keResampleBicubic, copy, source, &degenerate), 0);
    EXPECT_EQ(BytesOf(copy), BytesOf(source));
}

TEST(ResampleOp, RefusedPairsAndStops) {
    CImageBuffer source = MakeImage(8, 8, keFormatBGR);
    CImageBuffer indexed = MakeImage(4, 4, keFormatIndex8);
    EXPECT_EQ(ResampleBilinear(indexed, source, {0, 0, 4, 4}, {0, 0, 8, 8}, nullptr), 101);
    EXPECT_EQ(ResampleNearest(indexed, source, {0, 0, 4, 4}, {0, 0, 8, 8}, nullptr), 101);
    CImageBuffer grey = MakeImage(2, 2, keFormatGrey);
    EXPECT_EQ(ResampleSampledAverage(grey, source, {0, 0, 2, 2}, {0, 0, 8, 8}, nullptr, 4), 101);
    CImageBuffer colour = MakeImage(5, 5, keFormatBGR);
    EXPECT_EQ(ResampleSampledAverage(colour, source, {0, 0, 5, 5}, {0, 0, 8, 8}, nullptr, 4), 101);
    EXPECT_EQ(ResampleBicubic(colour, source, {0, 0, 6, 5}, {0, 0, 8, 8}, nullptr), 101);

    FillPixel(source, {5, 6, 7});
    for (EResampleMethod method : kMethods) {
        CProgress progress;
        double now = 0;
        progress.SetClock([&] { return now += 1; });
        int asked = 0;
        progress.SetAbortCallback([&](CProgress&) { return ++asked == 3 ? 1 : 0; });
        CResampleOp op(method, nullptr, nullptr);
        op.SetProgress(&progress);
        CImageBuffer destination = MakeImage(5, 6, keFormatBGR);
        EXPECT_EQ(op.Apply(destination, &source).GetCode(), 100);
        EXPECT_EQ(RowOf(destination, 1)[0], 5) << method;
        EXPECT_EQ(RowOf(destination, 2)[0], 0) << method;
    }
}

namespace {

// Bilinear and bicubic written out for 8-bit grey from their definition: positions in 1/32 pixel,
// the phase as the low five bits, the weights from their formulas, the edge rules of each method.
struct AxisPosition {
    int32_t pixel, phase;
};

AxisPosition At(double start, int32_t i, double step) {
    const int32_t c = static_cast<int32_t>((start + i * step) * 32);
    return {c / 32, c & 31};
}

double Step(double sourceLength, int32_t destinationLength) {
    return destinationLength > 1 ? (sourceLength - 1) / (destinationLength - 1) : sourceLength;
}

std::vector<uint8_t> BilinearByFormula(const std::vector<uint8_t>& source, int32_t sw, int32_t sh, int32_t dw,
                                       int32_t dh, const CDoubleRect& s) {
    const double a = Step(s.right - s.left, dw), b = Step(s.bottom - s.top, dh);
    std::vector<uint8_t> out;
    for (int32_t k = 0; k < dh; ++k) {
        AxisPosition row = At(s.top, k, b);
        int32_t top = row.pixel, bottom = row.pixel + 1;
        if (row.pixel < 0) top = bottom = 0, row.phase = 0;
        else if (row.pixel >= sh - 1) top = bottom = sh - 1, row.phase = 0;
        for (int32_t i = 0; i < dw; ++i) {
            AxisPosition col = At(s.left, i, a);
            if (col.pixel < 0) col = {0, 0};
            else if (col.pixel >= sw - 1) col = {sw - 2, 31};
            const int32_t fx = col.phase, fy = row.phase;
            const int32_t w00 = (32 - fx) * (32 - fy) / 4, w01 = fx * (32 - fy) / 4, w10 = (32 - fx) * fy / 4;
            const int32_t w11 = 256 - w00 - w01 - w10;
            auto p = [&](int32_t y, int32_t x) { return int32_t(source[std::size_t(y) * sw + x]); };
            out.push_back(uint8_t((w00 * p(top, col.pixel) + w01 * p(top, col.pixel + 1) + w10 * p(bottom, col.pixel) +
                                   w11 * p(bottom, col.pixel + 1) + 128) >> 8));
        }
    }
    return out;
}

double CubicWeight(int32_t tap, double t) {
    switch (tap) {
        case 0: return -t + 2 * t * t - t * t * t;
        case 1: return 1 - 2 * t * t + t * t * t;
        case 2: return t + t * t - t * t * t;
        default: return -t * t + t * t * t;
    }
}

std::vector<uint8_t> BicubicByFormula(const std::vector<uint8_t>& source, int32_t sw, int32_t sh, int32_t dw,
                                      int32_t dh, const CDoubleRect& s, int32_t coveringLeft, int32_t coveringWidth) {
    const double a = Step(s.right - s.left, dw), b = Step(s.bottom - s.top, dh);
    std::vector<uint8_t> out;
    for (int32_t k = 0; k < dh; ++k) {
        const AxisPosition row = At(s.top, k, b);
        const int32_t j = row.pixel, last = sh - 1;
        int32_t rows[4];
        if (j < 1) rows[0] = 0, rows[1] = 0, rows[2] = std::min(1, last), rows[3] = std::min(2, last);
        else if (j < sh - 2) rows[0] = j - 1, rows[1] = j, rows[2] = j + 1, rows[3] = j + 2;
        else if (j == sh - 2) rows[0] = std::max(j - 1, 0), rows[1] = j, rows[2] = last, rows[3] = last;
        else rows[0] = rows[1] = rows[2] = rows[3] = last;
        for (int32_t i = 0; i < dw; ++i) {
            AxisPosition col = At(s.left, i, a);
            col.pixel -= coveringLeft;
            if (col.pixel < 0) col = {0, 0};
            else if (col.pixel > coveringWidth - 1) col = {coveringWidth - 1, 31};
            int32_t weights[16], sum = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    weights[r * 4 + c] =
                        int32_t(CubicWeight(r, row.phase / 32.0) * CubicWeight(c, col.phase / 32.0) * 16384);
            weights[5] = 16384 - (std::accumulate(weights, weights + 16, 0) - weights[5]);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const int32_t x = std::clamp(coveringLeft + col.pixel - 1 + c, 0, sw - 1);
                    sum += weights[r * 4 + c] * source[std::size_t(rows[r]) * sw + x];
                }
            out.push_back(uint8_t(std::clamp((sum + 8192) >> 14, 0, 255)));
        }
    }
    return out;
}

}  // namespace

// A source narrower than one pixel spread over several makes the step negative: the last positions
// fall just below 0, where the phase must still be 0 to 31 and the weights read from the tables.
TEST(ResampleOp, NegativeStepsKeepThePhaseInTheTables) {
    struct Case {
        const char* name;
        CDoubleRect rect;
        int32_t coveringLeft, coveringWidth;  // the covering rectangle of the source rectangle, as columns
    };
    const Case cases[] = {
        {"narrow", {0.5, 0, 0.75, 4}, 0, 1},
        {"short", {0, 0.5, 4, 0.75}, 0, 4},
        {"both", {0.5, 0.5, 0.75, 0.75}, 0, 1},
    };
    CImageBuffer source = MakeImage(4, 4, keFormatGrey);
    FillBytesBy(source, [](std::size_t x, int32_t y) { return uint8_t(20 + 37 * x + 11 * x * x + 29 * y * y); });
    const std::vector<uint8_t> samples = BytesOf(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBuffer bilinear = MakeImage(4, 4, keFormatGrey);
        ASSERT_EQ(ResampleBilinear(bilinear, source, {0, 0, 4, 4}, c.rect, nullptr), 0);
        EXPECT_EQ(BytesOf(bilinear), BilinearByFormula(samples, 4, 4, 4, 4, c.rect));
        CImageBuffer bicubic = MakeImage(4, 4, keFormatGrey);
        ASSERT_EQ(ResampleBicubic(bicubic, source, {0, 0, 4, 4}, c.rect, nullptr), 0);
        EXPECT_EQ(BytesOf(bicubic), BicubicByFormula(samples, 4, 4, 4, 4, c.rect, c.coveringLeft, c.coveringWidth));
    }
}
