#include <gtest/gtest.h>

#include "imagecore/imageop/image_op.h"
#include "imagecore/kernels/channel_kernels.h"
#include "imagecore/progress/progress.h"
#include "imagecore/rowops/core_tables.h"
#include "sample_images.h"

namespace {

// Fills its destination's operation rectangle with one colour and counts its runs.
class CFillOp final : public CImageOp {
public:
    explicit CFillOp(uint32_t colour, int32_t code = 0) : CImageOp(99), colour_(colour), code_(code) {}
    bool IsAvailable() const override { return true; }
    int32_t Run(const ImageOpRequest& request) override {
        ++runs;
        if (code_) return code_;
        const IntRect& r = request.operation;
        return ApplyRowOp(CRowFill(colour_), *request.destination, nullptr, &r, nullptr, nullptr) ? 0 : 101;
    }
    int runs = 0;

private:
    uint32_t colour_;
    int32_t code_;
};

ImageOpRequest MaskedRequest(CImageBuffer& destination, CImageBuffer& mask, const IntRect& rect) {
    ImageOpRequest request;
    request.bounds = request.target = request.operation = {0, 0, destination.GetWidth(), destination.GetHeight()};
    request.destination = &destination;
    request.mask = &mask;
    request.maskRect = rect;
    return request;
}

}  // namespace

TEST(RowOpDrivers, ApplyRowOpRunsOverTheRectangles) {
    CImageBuffer destination = MakeImage(6, 4, keFormatGrey);
    CImageBuffer source = MakeImage(5, 5, keFormatBGRA);
    FillBytesBy(source, [](std::size_t b, int32_t y) { return uint8_t(b % 4 == 3 ? 7 * y : 1); });
    const IntRect d{1, 1, 4, 3}, s{0, 2, 3, 4};
    EXPECT_TRUE(ApplyRowOp(CChannelGet(keChannelNumberAlpha), destination, &source, &d, &s, nullptr));
    EXPECT_EQ(RowOf(destination, 0), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(RowOf(destination, 1), (std::vector<uint8_t>{0, 14, 14, 14, 0, 0}));
    EXPECT_EQ(RowOf(destination, 2), (std::vector<uint8_t>{0, 21, 21, 21, 0, 0}));

    const IntRect wider{0, 0, 4, 2};
    const std::vector<uint8_t> before = BytesOf(destination);
    EXPECT_FALSE(ApplyRowOp(CChannelGet(keChannelNumberAlpha), destination, &source, &d, &wider, nullptr));
    const IntRect outside{3, 3, 6, 5};
    EXPECT_FALSE(ApplyRowOp(CChannelGet(keChannelNumberAlpha), destination, &source, &outside, &s, nullptr));
    EXPECT_EQ(BytesOf(destination), before);
    // A channel operation that no working format serves binds to nothing and writes nothing.
    const std::vector<uint8_t> colour = BytesOf(source);
    const IntRect corner{0, 0, 3, 2};
    EXPECT_FALSE(ApplyRowOp(CChannelGet(keChannelNumberAlpha), source, &destination, &corner, &d, nullptr));
    EXPECT_EQ(BytesOf(source), colour);
}

TEST(RowOpDrivers, ApplyRowOpStopsWhenAsked) {
    CImageBuffer destination = MakeImage(3, 10, keFormatGrey);
    CProgress progress;
    double now = 0;
    progress.SetClock([&] { return now += 1.0; });
    int asked = 0;
    std::vector<int32_t> steps;
    progress.SetAbortCallback([&](CProgress& tracker) {
        steps.push_back(tracker.StepsDone());
        return ++asked == 4 ? 1 : 0;
    });
    EXPECT_FALSE(ApplyRowOp(CRowFill(0xFFFFFF), destination, nullptr, nullptr, nullptr, &progress));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3}));  // one step a row
    EXPECT_EQ(RowOf(destination, 2), std::vector<uint8_t>(3, 255));
    EXPECT_EQ(RowOf(destination, 3), std::vector<uint8_t>(3, 0));
}

TEST(RowOpDrivers, CopyImageConvertsAndCopiesExactly) {
    CImageBuffer source = MakeImage(130, 3, keFormatBGRA);
    FillBytesBy(source, [](std::size_t b, int32_t y) { return uint8_t(b * 7 + y); });
    CImageBuffer same = MakeImage(130, 3, keFormatBGRA);
    EXPECT_TRUE(CopyImage(same, source));
    EXPECT_EQ(BytesOf(same), BytesOf(source));

    CImageBuffer grey = MakeImage(2, 1, keFormatGrey);
    CImageBuffer colour = MakeImage(2, 1, keFormatBGR);
    FillPixel(colour, {51, 34, 17});
    EXPECT_TRUE(CopyImageRect(grey, {0, 0, 2, 1}, colour, {0, 0, 2, 1}));
    EXPECT_EQ(RowOf(grey, 0), (std::vector<uint8_t>{30, 30}));
    EXPECT_FALSE(CopyImageRect(grey, {0, 0, 2, 1}, colour, {0, 0, 1, 1}));
}

TEST(RowOpDrivers, RectanglesOrBounds) {
    CImageBuffer image = MakeImage(8, 5, keFormatGrey);
    IntRect out;
    GetRectOrImageBounds(out, image, nullptr);
    EXPECT_EQ(out, (IntRect{0, 0, 8, 5}));
    const IntRect empty{3, 3, 3, 9};
    GetRectOrImageBounds(out, image, &empty);
    EXPECT_EQ(out, (IntRect{0, 0, 8, 5}));
    const IntRect wide{-2, 1, 20, 3};
    ClipRectToImage(out, image, &wide);
    EXPECT_EQ(out, (IntRect{0, 1, 8, 3}));
}

TEST(ImageOps, ApplyAndExecuteHandTheCodeOn) {
    CImageBuffer image = MakeImage(4, 4, keFormatBGR);
    CFillOp failing(0, 102);
    EXPECT_EQ(failing.Apply(image, nullptr).GetCode(), 102);
    CFillOp fill(0x0000FF);
    EXPECT_EQ(fill.Apply(image, nullptr).GetCode(), 0);
    EXPECT_EQ(RowOf(image, 3)[2], 255);

    CImageBuffer mask = MakeImage(4, 4, keFormatGrey);
    const std::vector<uint8_t> before = BytesOf(image);
    CFillOp other(0x00FF00);
    for (const IntRect& bad : {IntRect{1, 1, 1, 3}, IntRect{2, 2, 5, 4}}) {
        EXPECT_EQ(other.Execute(MaskedRequest(image, mask, bad)).GetCode(), 101);
    }
    ImageOpRequest noMask = MaskedRequest(image, mask, {0, 0, 4, 4});
    noMask.mask = nullptr;
    EXPECT_EQ(other.RunThroughMask(noMask), 101);
    EXPECT_EQ(other.runs, 0);
    EXPECT_EQ(BytesOf(image), before);
}

TEST(ImageOps, RunThroughMaskLetsTheResultThroughTheMask) {
    struct Case {
        EFormat format;
        std::vector<uint8_t> pixel;  // before the operation
    } cases[] = {
        {keFormatBGR, {10, 20, 30}},
        {keFormatBGRA, {10, 20, 30, 255}},
        {keFormatGrey, {40}},
        {keFormatBGR_u16, {0, 10, 0, 20, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CPixelFormat(c.format).GetName());
        CImageBuffer image = MakeImage(3, 2, c.format);
        FillPixel(image, c.pixel);
        CImageBuffer mask = MakeImage(3, 2, keFormatGrey);
        FillBytesBy(mask, [](std::size_t x, int32_t y) { return uint8_t(y == 1 ? 128 : x == 0 ? 0 : 255); });
        CFillOp fill(0xFFFFFFFF);
        EXPECT_EQ(fill.Execute(MaskedRequest(image, mask, {0, 0, 3, 2})).GetCode(), 0);
        const std::vector<uint8_t> top = RowOf(image, 0), bottom = RowOf(image, 1);
        const std::size_t bytes = c.pixel.size();
        EXPECT_TRUE(std::equal(c.pixel.begin(), c.pixel.end(), top.begin()));  // mask 0: as before
        for (std::size_t b = bytes; b < 3 * bytes; ++b) EXPECT_EQ(top[b], 255);  // mask 255: the result
        // Mask 128 between: the half-covered white over the earlier pixel, about half way.
        const bool wide = CPixelFormat(c.format).Is16BitChannels();
        const std::size_t samples = wide ? bytes / 2 : bytes;
        for (std::size_t e = 0; e < samples; ++e) {
            const uint32_t was = wide ? WordAt(c.pixel, e) : c.pixel[e];
            const uint32_t is = wide ? WordAt(bottom, e) : bottom[e];
            const uint32_t full = wide ? 65535 : 255;
            if (was == full) EXPECT_EQ(is, full);
            else EXPECT_NEAR(double(is), (was + full) / 2.0, full / 100.0) << e;
        }
    }
}

TEST(ImageOps, RunThroughMaskKeepsAlphaWhenAsked) {
    CImageBuffer image = MakeImage(2, 1, keFormatBGRA);
    FillPixel(image, {10, 20, 30, 60});
    CImageBuffer mask = MakeImage(2, 1, keFormatGrey);
    FillPixel(mask, {255});
    CFillOp fill(0xFF00FF00);
    ImageOpRequest request = MaskedRequest(image, mask, {0, 0, 2, 1});
    request.keepAlpha = true;
    EXPECT_EQ(fill.Execute(request).GetCode(), 0);
    EXPECT_EQ(RowOf(image, 0), (std::vector<uint8_t>{0, 255, 0, 60, 0, 255, 0, 60}));
    request.keepAlpha = false;
    FillPixel(image, {10, 20, 30, 60});
    EXPECT_EQ(fill.Execute(request).GetCode(), 0);
    EXPECT_EQ(RowOf(image, 0), (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 255}));
}

TEST(ImageOps, EstimateSecondsScalesWithTheArea) {
    CFillOp op(0);
    const double small = op.EstimateSeconds(10, 10), large = op.EstimateSeconds(20, 10);
    EXPECT_GE(small, 0);
    EXPECT_DOUBLE_EQ(large, 2 * small);
    CDoubleRect out, area{1, 2, 3, 4};
    EXPECT_TRUE(op.GetSourceRect(out, area, nullptr));
    EXPECT_EQ(out, area);
}
