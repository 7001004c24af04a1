// The image sampler's edge modes, whole-pixel bypass, bilinear rounding and refused transforms, and
// the paints: the three painting paths agreeing, checkerboards, opacity and opaque copies.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/paint/image_sampler.h"
#include "drawing/paint/paint.h"
#include "paint_support.h"

namespace {

using drawing_test::AllPixels;
using drawing_test::CoreTablesTest;
using drawing_test::FillImage;
using drawing_test::MakeImage;
using drawing_test::PixelAt;

class SamplerTest : public CoreTablesTest {};

TEST_F(SamplerTest, EdgeModesBringPointsBackIntoTheImage) {
    struct Case {
        int32_t mode;
        int32_t x;
        int32_t expected;
    };
    // A 10-pixel-wide image: 24.8 positions 0 .. 2559.
    const Case cases[] = {
        {keEdgeTile, -256, 9 * 256},  {keEdgeExtend, -256, 0},   {keEdgeMirror, -256, 255},
        {keEdgeTile, 2560, 0},        {keEdgeExtend, 2560, 2559}, {keEdgeMirror, 2560, 2559},
        {keEdgeMirror, -1, 0},        {keEdgeMirror, 5120, 0},    {keEdgeTile, -2561, 2559},
        {keEdgeColor, -256, -256},
    };
    for (const Case& c : cases) {
        FixedPoint points[2] = {{c.x, 0}, {100, 0}};
        ApplyEdgeMode(points, 2, c.mode, 10, 1);
        EXPECT_EQ(points[0].x, c.expected) << "mode " << c.mode << " x " << c.x;
    }
    // Mirror and the tiled copy agree: position -1 pixel reads pixel 0, as the edge blocks do.
    CImageBuffer image = MakeImage(4, 1, keFormatGrey, {10, 20, 30, 40});
    CImageSampler sampler;
    const SamplingOptions options = MakeSamplerOptions(keResamplerNearest, keEdgeMirror, 0, false);
    ASSERT_EQ(sampler.Init(image, &options), 0);
    CMatrix3 half = CMatrix3::kIdentity;
    CMatrix3::Scale(&half, 0.5, 1);
    CMatrix3::Translate(&half, -3, 0);
    std::vector<uint8_t> row(8);
    RowOpSide<uint8_t*> request{keFormatGrey, 8, row.data()};
    ASSERT_EQ(sampler.FetchRow(request, &half, CTransformMatrix::kKindUnknown), 0);
    // Pixels -3, -2 and -1 read 2, 1 and 0.
    EXPECT_EQ(row, (std::vector<uint8_t>{30, 30, 20, 20, 10, 10, 10, 10}));
}

TEST_F(SamplerTest, TurnedImagesAreSeenAtPixelCentres) {
    CImageBuffer image = MakeImage(4, 1, keFormatGrey, {10, 20, 30, 40});
    // Half a turn about the image's centre: canvas pixel x shows image pixel 3 - x, none outside.
    CMatrix3 turn = CMatrix3::kIdentity;
    CMatrix3::Translate(&turn, -2, -0.5);
    CMatrix3::Rotate(&turn, 3.14159265358979323846);
    CMatrix3::Translate(&turn, 2, 0.5);
    for (int32_t kind : {keResamplerNearest, keResamplerBilinear}) {
        CImageSampler sampler;
        const SamplingOptions options = MakeSamplerOptions(kind, keEdgeColor, 0xFF000000u, false);
        ASSERT_EQ(sampler.Init(image, &options), 0);
        std::vector<uint8_t> row(4);
        RowOpSide<uint8_t*> request{keFormatGrey, 4, row.data()};
        ASSERT_EQ(sampler.FetchRow(request, &turn, CTransformMatrix::kKindUnknown), 0);
        EXPECT_EQ(row, (std::vector<uint8_t>{40, 30, 20, 10})) << "resampler " << kind;
    }
    // Doubled: each image pixel covers two canvas pixels, the first pair starting at column 0.
    CMatrix3 half = CMatrix3::kIdentity;
    CMatrix3::Scale(&half, 0.5, 1);
    CImageSampler nearest;
    const SamplingOptions options = MakeSamplerOptions(keResamplerNearest, keEdgeExtend, 0, false);
    ASSERT_EQ(nearest.Init(image, &options), 0);
    std::vector<uint8_t> row(8);
    RowOpSide<uint8_t*> request{keFormatGrey, 8, row.data()};
    ASSERT_EQ(nearest.FetchRow(request, &half, CTransformMatrix::kKindUnknown), 0);
    EXPECT_EQ(row, (std::vector<uint8_t>{10, 10, 20, 20, 30, 30, 40, 40}));
}

TEST_F(SamplerTest, IntegerTranslationsAreRecognised) {
    struct Case {
        double tx, ty, sx;
        bool expected;
    };
    for (const Case& c : {Case{2, -3, 1, true}, Case{2.5, 0, 1, false}, Case{1e-9, 4, 1, true}, Case{0, 0, 2, false}}) {
        CMatrix3 m = CMatrix3::kIdentity;
        CMatrix3::Scale(&m, c.sx, 1);
        CMatrix3::Translate(&m, c.tx, c.ty);
        EXPECT_EQ(IsIntegerTranslation(&m, CTransformMatrix::kKindUnknown), c.expected) << c.tx << "," << c.ty;
    }
    EXPECT_TRUE(IsIntegerTranslation(nullptr, 0));
}

TEST_F(SamplerTest, WholePixelShiftsCopyAndHalfPixelShiftsInterpolate) {
    std::vector<uint8_t> pixels(8 * 8);
    for (int i = 0; i < 64; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 3);
    CImageBuffer image = MakeImage(8, 8, keFormatGrey, pixels);
    CImageSampler sampler;
    const SamplingOptions options = MakeSamplerOptions(keResamplerBilinear, keEdgeExtend, 0, false);
    ASSERT_EQ(sampler.Init(image, &options), 0);
    std::vector<uint8_t> row(4);
    RowOpSide<uint8_t*> request{keFormatGrey, 4, row.data()};
    request.x = 1;
    request.y = 5;
    CMatrix3 shift = CMatrix3::kIdentity;
    CMatrix3::Translate(&shift, 2.0, -3.0);
    ASSERT_EQ(sampler.FetchRow(request, &shift, CTransformMatrix::kKindUnknown), 0);
    EXPECT_EQ(row, (std::vector<uint8_t>{pixels[2 * 8 + 3], pixels[2 * 8 + 4], pixels[2 * 8 + 5], pixels[2 * 8 + 6]}));
    CMatrix3 half = CMatrix3::kIdentity;
    CMatrix3::Translate(&half, 2.5, 0);
    ASSERT_EQ(sampler.FetchRow(request, &half, CTransformMatrix::kKindUnknown), 0);
    // Between two pixels 3 apart: (3 x 128) >> 8 more than the left one.
    EXPECT_EQ(row[0], pixels[5 * 8 + 3] + 1);
}

TEST_F(SamplerTest, BilinearTruncatesAndWideSamplesDoNotOverflow) {
    struct Case {
        EFormat format;
        std::vector<uint8_t> pixels;  // 2 x 2
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {keFormatGrey, {0, 255, 0, 255}, {127}},
        {keFormatGrey_u16, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}, {0xFF, 0x7F}},
        // 16-bit alpha half way, colours at full scale: premultiplied products need 64 bits.
        {keFormatGreyA_u16, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
         {0xFF, 0xFF, 0xFF, 0x7F}},
        // A transparent neighbour does not darken a straight-alpha colour.
        {keFormatBGRA, {200, 100, 50, 255, 0, 0, 0, 0, 200, 100, 50, 255, 0, 0, 0, 0}, {200, 100, 50, 127}},
    };
    for (const Case& c : cases) {
        CImageBuffer image = MakeImage(2, 2, c.format, c.pixels);
        CImageSampler sampler;
        const SamplingOptions options = MakeSamplerOptions(keResamplerBilinear, keEdgeExtend, 0, false);
        ASSERT_EQ(sampler.Init(image, &options), 0);
        std::vector<uint8_t> row(c.expected.size());
        RowOpSide<uint8_t*> request{c.format, 1, row.data()};
        CMatrix3 half = CMatrix3::kIdentity;
        CMatrix3::Translate(&half, 0.5, 0.5);
        ASSERT_EQ(sampler.FetchRow(request, &half, CTransformMatrix::kKindUnknown), 0);
        EXPECT_EQ(row, c.expected) << CPixelFormat(c.format).GetName();
    }
}

TEST_F(SamplerTest, ColourEdgeAndRefusedPerspective) {
    CImageBuffer image = MakeImage(2, 1, keFormatBGRA, {1, 2, 3, 255, 4, 5, 6, 255});
    CImageSampler sampler;
    const SamplingOptions options = MakeSamplerOptions(keResamplerNearest, keEdgeColor, 0x80112233u, false);
    ASSERT_EQ(sampler.Init(image, &options), 0);
    std::vector<uint8_t> row(4 * 4, 0xEE);
    RowOpSide<uint8_t*> request{keFormatBGRA, 4, row.data()};
    request.x = -1;
    CMatrix3 scale = CMatrix3::kIdentity;
    CMatrix3::Scale(&scale, 1.0001, 1);
    ASSERT_EQ(sampler.FetchRow(request, &scale, CTransformMatrix::kKindUnknown), 0);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + 4, row.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + 12, row.end()), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));

    CMatrix3 behind = CMatrix3::kIdentity;
    behind.m[2][0] = -1;  // w = 1 - x: not positive from column 1 on
    std::vector<uint8_t> untouched(row.size(), 0xEE);
    std::vector<uint8_t> target = untouched;
    RowOpSide<uint8_t*> refused{keFormatBGRA, 4, target.data()};
    EXPECT_EQ(sampler.FetchRow(refused, &behind, CTransformMatrix::kKindUnknown), keErrBadArgument);
    EXPECT_EQ(target, untouched);
    FixedPoint points[4];
    EXPECT_FALSE(ComputeSampleCoords(points, 4, 0, 0, &behind));
    EXPECT_TRUE(ComputeSampleCoords(points, 1, 0, 0, &behind));
}

class PaintTest : public CoreTablesTest {
protected:
    RenderRecord RecordFor(CImageBuffer& canvas) {
        RenderRecord record;
        record.canvas = &canvas;
        record.canvasBounds = {0, 0, canvas.GetWidth(), canvas.GetHeight()};
        record.canvasClip = record.canvasBounds;
        record.deviceRect = record.canvasBounds;
        return record;
    }
};

TEST_F(PaintTest, RectSpansAndRunsAgreeAtHalfOpacity) {
    for (EFormat format : {keFormatBGRA, keFormatBGR, keFormatGrey, keFormatGreyA}) {
        std::vector<CImageBuffer> canvases;
        for (int path = 0; path < 3; ++path) {
            CImageBuffer canvas = MakeImage(6, 4, format);
            std::vector<uint8_t> background(static_cast<std::size_t>(canvas.GetBitsPerPixel() / 8), 90);
            FillImage(canvas, background);
            PaintRef paint(CreateSolidPaint(0xFF3060C0u));
            paint->SetOpacity(128);
            ASSERT_TRUE(paint->Begin(RecordFor(canvas)));
            const uint8_t alphas[4] = {255, 255, 255, 255};
            for (int32_t y = 1; y < 3; ++y) {
                if (path == 1) paint->FillSpan(1, y, 255, 4);
                if (path == 2) paint->FillCoverageRun(1, y, alphas, 4);
            }
            if (path == 0) paint->FillRect(1, 1, 4, 2, 255);
            ASSERT_TRUE(paint->End());
            canvases.push_back(std::move(canvas));
        }
        EXPECT_EQ(AllPixels(canvases[0]), AllPixels(canvases[1])) << CPixelFormat(format).GetName();
        EXPECT_EQ(AllPixels(canvases[0]), AllPixels(canvases[2])) << CPixelFormat(format).GetName();
        EXPECT_NE(PixelAt(canvases[0], 1, 1), PixelAt(canvases[0], 0, 0));
        EXPECT_EQ(PixelAt(canvases[0], 5, 1), PixelAt(canvases[0], 0, 0));  // outside the rectangle
    }
}

TEST_F(PaintTest, CheckerCellsCountFromTheDeviceOriginAndFloor) {
    const uint32_t one = 0x000000FF;  // red, made opaque
    const uint32_t two = 0x00FF0000;  // blue
    const std::vector<uint8_t> red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
    struct Case {
        int32_t deviceLeft;
        int32_t column, row;
        const std::vector<uint8_t>* expected;
    };
    const Case cases[] = {
        {0, 0, 0, &red}, {0, 7, 0, &red}, {0, 8, 0, &blue}, {0, 15, 0, &blue}, {0, 0, 8, &blue}, {0, 8, 8, &red},
        // device columns -3 .. -1 lie in cell -1, which is odd
        {-3, 0, 0, &blue}, {-3, 2, 0, &blue}, {-3, 3, 0, &red},
    };
    for (const Case& c : cases) {
        CImageBuffer canvas = MakeImage(20, 12, keFormatBGRA);
        PaintRef paint(CreateCheckerPaint(8, one, two));
        ASSERT_TRUE(paint);
        RenderRecord record = RecordFor(canvas);
        record.deviceRect.left = c.deviceLeft;
        ASSERT_TRUE(paint->Begin(record));
        paint->FillRect(0, 0, 20, 12, 255);
        paint->End();
        EXPECT_EQ(PixelAt(canvas, c.column, c.row), *c.expected) << c.deviceLeft << ": " << c.column << "," << c.row;
    }
    for (int32_t cell : {0, -8}) EXPECT_EQ(CreateCheckerPaint(cell, one, two), nullptr) << cell;
}

TEST_F(PaintTest, OpaqueCopiesAndPaletteCanvases) {
    PaintRef translucent(CreateSolidPaint(0x80FFFFFFu));
    PaintRef opaque(CreateSolidPaint(0xFFFFFFFFu));
    EXPECT_FALSE(translucent->IsOpaqueCopy());
    EXPECT_TRUE(opaque->IsOpaqueCopy());
    opaque->SetOpacity(254);
    EXPECT_FALSE(opaque->IsOpaqueCopy());

    // On an indexed canvas a span covers fully whatever its alpha.
    CImageBuffer canvas;
    const uint32_t palette[2] = {0x000000, 0xFFFFFF};
    ASSERT_EQ(canvas.Create(4, 1, keFormatIndex8, palette, 2).GetCode(), 0);
    PaintRef white(CreateSolidPaint(0xFFFFFFFFu));
    ASSERT_TRUE(white->Begin(RecordFor(canvas)));
    white->FillSpan(0, 0, 40, 2);
    // A coverage run is not forced: 40 of 255 white over black stays nearest to black, 220 to white.
    const uint8_t alphas[2] = {40, 220};
    white->FillCoverageRun(2, 0, alphas, 2);
    white->End();
    EXPECT_EQ(AllPixels(canvas), (std::vector<uint8_t>{1, 1, 0, 1}));
}

TEST_F(PaintTest, ImagePaintsSampleThroughThePatternTransform) {
    CImageBuffer tile = MakeImage(2, 1, keFormatBGRA, {0, 0, 255, 255, 0, 255, 0, 255});
    CMatrix3 doubled = CMatrix3::kIdentity;
    CMatrix3::Scale(&doubled, 2, 2);
    const SamplingOptions nearestTile = MakeSamplerOptions(keResamplerNearest, keEdgeTile, 0, false);
    PaintRef paint(CreateImagePaint(tile, false, &doubled, &nearestTile));
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->GetType(), kePaintImage);
    EXPECT_TRUE(paint->IsOpaqueCopy());
    CImageBuffer canvas = MakeImage(8, 2, keFormatBGRA);
    ASSERT_TRUE(paint->Begin(RecordFor(canvas)));
    paint->FillSpan(0, 0, 255, 8);
    paint->End();
    const std::vector<uint8_t> red = {0, 0, 255, 255}, green = {0, 255, 0, 255};
    const std::vector<std::vector<uint8_t>> expected = {red, red, green, green, red, red, green, green};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(canvas, x, 0), expected[static_cast<std::size_t>(x)]) << x;
    EXPECT_TRUE(PixelAt(canvas, 0, 1) == (std::vector<uint8_t>{0, 0, 0, 0}));

    // A 16-bit image with a half-size transform keeps its full size; an 8-bit one is reduced.
    CImageBuffer wide = MakeImage(8, 8, keFormatBGRA_u16);
    CImageBuffer narrow = MakeImage(8, 8, keFormatBGRA);
    CMatrix3 half = CMatrix3::kIdentity;
    CMatrix3::Scale(&half, 0.5, 0.5);
    auto wideSource = CreateImageSource(wide, false, &half, nullptr);
    auto narrowSource = CreateImageSource(narrow, false, &half, nullptr);
    ASSERT_TRUE(wideSource && narrowSource);
    EXPECT_EQ(wideSource->Image().GetWidth(), 8);
    EXPECT_EQ(narrowSource->Image().GetWidth(), 4);
    EXPECT_DOUBLE_EQ(narrowSource->PatternTransform().m[0][0], 1.0);
}

}  // namespace
