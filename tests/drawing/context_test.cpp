// Drawing-context state (clamps, line ends, dashes, reference counts across save and restore,
// device rectangle and clip at scale 2, the operation window) and the raster context's drawing:
// rectangles, paths, device-unit strokes at scale 2, images smaller than the canvas, clipped
// context copies, checkerboards, transformed and antialiased images, masks and pixel transfers.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "drawing/context/raster_context.h"
#include "drawing/effect/offset_effect.h"
#include "drawing_support.h"
#include "imagecore/blend/composite.h"
#include "imagecore/startup/core_startup.h"
#include "paint_support.h"

namespace {

using drawing_test::AllPixels;
using drawing_test::ContextRef;
using drawing_test::MakeContext;
using drawing_test::CoreTablesTest;
using drawing_test::FillImage;
using drawing_test::MakeImage;
using drawing_test::PathRef;
using drawing_test::PixelAt;
using drawing_test::Polygon;


class ContextTest : public CoreTablesTest {};

TEST_F(ContextTest, QualityClampsAndLineEndIndices) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 4, 4});
    struct Case {
        int32_t mode, asked, stored;
    };
    for (const Case& c : {Case{2, 0, 1}, Case{2, 12, 8}, Case{2, 5, 5}, Case{1, 7, 4}, Case{1, 1, 4}}) {
        context->SetAntialiasMode(2);
        context->SetAntialiasMode(c.mode);
        context->SetSupersampling(c.asked);
        EXPECT_EQ(context->GetSupersampling(), c.stored) << "mode " << c.mode << " asked " << c.asked;
    }
    context->SetAntialiasMode(2);
    context->SetSupersampling(8);
    context->SetAntialiasMode(1);
    EXPECT_EQ(context->GetSupersampling(), 4);

    EXPECT_EQ(context->SetLineEndKind(3, -2), -1);
    for (const LineEndStyle& end : context->GetPen().lineEnds) EXPECT_EQ(end.kind, 3);
    EXPECT_EQ(context->SetLineEndKind(5, 4), -1);
    EXPECT_EQ(context->SetLineEndKind(5, -1), -1);
    for (const LineEndStyle& end : context->GetPen().lineEnds) EXPECT_EQ(end.kind, 3);
    EXPECT_EQ(context->SetLineEndKind(6, 1), 3);
    const DoublePoint old = context->SetLineEndScale(2, 3, 1);
    EXPECT_EQ(old, (DoublePoint{1, 1}));
    EXPECT_EQ(context->SetLineEndScale(4, 4, 7), (DoublePoint{0, 0}));

    const double dashes[2] = {4, 2};
    EXPECT_TRUE(context->SetDash(dashes, 2, 1));
    EXPECT_EQ(context->GetPen().dashes.size(), 2u);
    EXPECT_TRUE(context->SetDash(dashes, -3, 5));
    EXPECT_TRUE(context->GetPen().dashes.empty());
    EXPECT_EQ(context->GetPen().dashOffset, 5);
}

TEST_F(ContextTest, SaveAndRestoreKeepPaintsPenAndReferenceCounts) {
    ContextRef context = MakeContext(keFormatBGRA, {0, 0, 8, 8});
    PaintRef paint(CreateSolidPaint(0xFF0000FFu));
    CPaint* before = context->GetFillPaint();
    const int32_t beforeCount = before->References();
    const CRowBlend over(keCompositeNormal);
    ASSERT_TRUE(context->SetFillRowOp(&over));
    ASSERT_TRUE(context->SaveState());
    EXPECT_EQ(before->References(), beforeCount + 1);
    context->SetFillPaint(paint.get());
    context->SetLineWidth(3, false);
    context->SetFillRowOp(nullptr);
    EXPECT_EQ(paint->References(), 2);
    ASSERT_TRUE(context->SaveState());
    EXPECT_EQ(paint->References(), 3);
    ASSERT_TRUE(context->RestoreState());
    EXPECT_EQ(context->GetFillPaint(), paint.get());
    ASSERT_TRUE(context->RestoreState());
    EXPECT_EQ(context->GetFillPaint(), before);
    EXPECT_EQ(context->GetPen().width, 1.0);
    ASSERT_NE(context->GetFillRowOp(), nullptr);
    EXPECT_EQ(context->GetFillRowOp()->Type(), keRoRowBlend);
    EXPECT_EQ(paint->References(), 1);
    EXPECT_EQ(before->References(), beforeCount);
    EXPECT_FALSE(context->RestoreState());
    EXPECT_FALSE(context->RestoreAllStates());
    context->SaveState();
    context->SaveState();
    EXPECT_TRUE(context->RestoreAllStates());
    EXPECT_EQ(context->SavedStateCount(), 0);

    // The stroke slot is its own.
    PaintRef stroke(CreateSolidPaint(0x80000000u));
    context->SetStrokePaint(stroke.get());
    EXPECT_EQ(context->GetStrokePaint(), stroke.get());
    EXPECT_FALSE(context->IsStrokePaintOpaque());
    EXPECT_TRUE(context->IsFillPaintOpaque() == before->IsOpaqueCopy());
}

TEST_F(ContextTest, DeviceRectangleAndClipAtScaleTwo) {
    ContextRef context = MakeContext(keFormatGrey, {10, 10, 60, 60}, 2.0);
    EXPECT_EQ(context->GetBounds(false), (IntRect{0, 0, 100, 100}));
    EXPECT_EQ(context->GetBounds(true), (IntRect{10, 10, 60, 60}));
    EXPECT_EQ(context->GetImage()->GetWidth(), 100);
    const IntRect clip{20, 20, 30, 30};
    context->SetClipRect(&clip);
    EXPECT_EQ(context->GetCanvasClip(), (IntRect{20, 20, 40, 40}));
    const IntRect outside{100, 100, 120, 120};
    context->SetClipRect(&outside);
    EXPECT_TRUE(context->GetCanvasClip().IsEmpty());
    context->SetClipRect(nullptr);
    EXPECT_EQ(context->GetCanvasClip(), (IntRect{0, 0, 100, 100}));
    // A user point reaches the canvas through the device transform in one step.
    DoublePoint p{15, 20};
    CMatrix3::TransformPoint(&context->GetDeviceTransform(), p);
    EXPECT_EQ(p, (DoublePoint{10, 20}));
    // The same canvas size keeps the pixels; another size starts from zeros.
    context->SetFillPaint(nullptr);
    PaintRef white(CreateSolidPaint(0xFFFFFFFFu));
    context->SetFillPaint(white.get());
    context->FillRect(nullptr);
    ASSERT_EQ(context->SetDeviceRect(0, 0, 50, 50, 2.0).GetCode(), 0);
    EXPECT_EQ(PixelAt(*context->GetImage(), 99, 99), (std::vector<uint8_t>{255}));
    ASSERT_EQ(context->SetDeviceRect(0, 0, 40, 50, 2.0).GetCode(), 0);
    EXPECT_EQ(PixelAt(*context->GetImage(), 0, 0), (std::vector<uint8_t>{0}));
}

TEST_F(ContextTest, OperationWindowLetsOnlyItsNumbersDraw) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 6, 1});
    OperationWindowRecord record;
    record.flags = keWindowSetEnabled | keWindowSetNext | keWindowSetRange;
    record.enabled = 1;
    record.count = 1;
    record.first = 3;
    record.last = 3;
    context->SetOperationWindow(record);
    for (int32_t i = 0; i < 5; ++i) {
        const IntRect one{i, 0, i + 1, 1};
        context->FillRect(&one);
    }
    EXPECT_EQ(AllPixels(*context->GetImage()), (std::vector<uint8_t>{0, 0, 255, 0, 0, 0}));
    // A FillPath takes two numbers: its own and its RenderPath's.
    OperationWindowRecord query;
    query.flags = keWindowGetNext;
    context->SetOperationWindow(query);
    EXPECT_EQ(query.count, 6);
    PathRef path(CreateRectPath(0, 0, 6, 1));
    IteratorRef iterator(CreatePathIterator(path.path));
    struct Case {
        int32_t first, last;
        bool draws;
    };
    // FillPath takes numbers 1 and 2 here: both must lie in the window.
    for (const Case& c : {Case{2, 2, false}, Case{1, 1, false}, Case{1, 2, true}}) {
        ContextRef fresh = MakeContext(keFormatGrey, {0, 0, 6, 1});
        record.flags = keWindowSetEnabled | keWindowSetNext | keWindowSetRange;
        record.count = 1;
        record.first = c.first;
        record.last = c.last;
        fresh->SetOperationWindow(record);
        ASSERT_TRUE(fresh->FillPath(iterator.Get(), nullptr));
        EXPECT_EQ(AllPixels(*fresh->GetImage()), (std::vector<uint8_t>(6, c.draws ? 255 : 0))) << c.first << ".." << c.last;
        query.flags = keWindowGetNext;
        fresh->SetOperationWindow(query);
        EXPECT_EQ(query.count, c.draws ? 3 : (c.first == 2 ? 2 : 3));
    }
}

TEST_F(ContextTest, StrokesOfNoWidthOrNoPath) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 8, 8});
    PathRef path;
    Polygon(path.path, {{1, 1}, {7, 7}}, false);
    IteratorRef iterator(CreatePathIterator(path.path));
    context->SetLineWidth(0, false);
    EXPECT_TRUE(context->StrokePath(iterator.Get(), nullptr));
    EXPECT_EQ(AllPixels(*context->GetImage()), (std::vector<uint8_t>(64, 0)));
    context->SetLineWidth(2, false);
    EXPECT_FALSE(context->StrokePath(nullptr, nullptr));
}

// Canvas pixels that a shape covers more than half.
int32_t CountCovered(const CImageBuffer& image) {
    int32_t count = 0;
    for (uint8_t v : AllPixels(image)) count += v > 127;
    return count;
}

TEST_F(ContextTest, DeviceUnitStrokeAtScaleTwoKeepsTheCanvas) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 20, 20}, 2.0);
    PaintRef white(CreateSolidPaint(0xFFFFFFFFu));
    context->SetFillPaint(white.get());
    const IntRect corner{0, 0, 2, 2};
    context->FillRect(&corner);  // canvas (0, 0)-(4, 4)
    PathRef path;
    Polygon(path.path, {{2, 10}, {18, 10}}, false);
    IteratorRef iterator(CreatePathIterator(path.path));
    context->SetLineWidth(4, true);
    ASSERT_TRUE(context->StrokePath(iterator.Get(), nullptr));
    EXPECT_EQ(context->GetScale(), 2.0);
    EXPECT_EQ(context->GetBounds(false), (IntRect{0, 0, 40, 40}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 1, 1), (std::vector<uint8_t>{255}));  // the picture stays
    // From canvas x 4 to 36, 4 canvas pixels wide around canvas row 20.
    EXPECT_EQ(PixelAt(*context->GetImage(), 20, 19), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 20, 23), (std::vector<uint8_t>{0}));
    EXPECT_EQ(CountCovered(*context->GetImage()), 16 + 32 * 4);
    // The same pen through CreateStrokeCoverage gives the same mask.
    ContextRef other = MakeContext(keFormatGrey, {0, 0, 20, 20}, 2.0);
    other->SetLineWidth(4, true);
    CoverageRef coverage(other->CreateStrokeCoverage(iterator.Get(), false, nullptr, true));
    ASSERT_TRUE(coverage);
    other->StrokeCoverage(coverage.get());
    EXPECT_EQ(CountCovered(*other->GetImage()), 32 * 4);
}

TEST_F(ContextTest, FillsAndUserWidthStrokesFollowTheScale) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 10, 10}, 2.0);
    PathRef square(CreateRectPath(1, 1, 4, 4));
    IteratorRef iterator(CreatePathIterator(square.path));
    ASSERT_TRUE(context->FillPath(iterator.Get(), nullptr));
    EXPECT_EQ(CountCovered(*context->GetImage()), 36);
    EXPECT_EQ(PixelAt(*context->GetImage(), 2, 2), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 8, 8), (std::vector<uint8_t>{0}));
}

class RasterTest : public CoreTablesTest {};

TEST_F(RasterTest, DrawImageReadsOnlyRowsTheImageHas) {
    ContextRef context = MakeContext(keFormatBGRA, {0, 0, 8, 8});
    CImageBuffer image = MakeImage(3, 2, keFormatBGRA);
    FillImage(image, {10, 20, 30, 255});
    const CRowBlend over(keCompositeNormal);
    ASSERT_TRUE(context->DrawImage(over, nullptr, &image, nullptr));
    EXPECT_EQ(PixelAt(*context->GetImage(), 2, 1), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 3, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 0, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Sizes that disagree draw nothing; an image without pixels is refused.
    const IntRect a{0, 0, 2, 2}, b{0, 0, 3, 2};
    EXPECT_FALSE(context->DrawImage(over, &a, &image, &b));
    CImageBuffer none;
    EXPECT_FALSE(context->DrawImage(over, nullptr, &none, nullptr));
    EXPECT_FALSE(context->DrawImageTransformed(over, nullptr, none, CMatrix3::kIdentity, nullptr));
}

TEST_F(RasterTest, CheckerUnderASmallImageRestoresClipAndTransform) {
    ContextRef context = MakeContext(keFormatBGRA, {0, 0, 16, 16});
    const IntRect clip{0, 0, 12, 12};
    context->SetClipRect(&clip);
    CMatrix3 user = CMatrix3::kIdentity;
    CMatrix3::Translate(&user, 1, 2);
    context->SetTransform(&user);
    CImageBuffer image = MakeImage(6, 6, keFormatBGRA);
    FillImage(image, {0, 0, 0, 0});
    ASSERT_TRUE(context->DrawImageOnChecker(image, 4, 0xFFFFFFFFu, 0xFF000000u, 0, 0));
    EXPECT_EQ(context->GetClipRect(), clip);
    EXPECT_TRUE(CMatrix3::IsEqual(&context->GetTransform(), &user));
    const CImageBuffer& canvas = *context->GetImage();
    EXPECT_EQ(PixelAt(canvas, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(canvas, 4, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(canvas, 4, 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(canvas, 6, 0), (std::vector<uint8_t>{0, 0, 0, 0}));  // beyond the image
}

TEST_F(RasterTest, ClippedContextCopyIsResampledToTheWholeTarget) {
    ContextRef source = MakeContext(keFormatGrey, {0, 0, 4, 4});
    // Left half 0, right half 200.
    PaintRef grey(CreateSolidPaint(0xFFC8C8C8u));
    source->SetFillPaint(grey.get());
    const IntRect right{2, 0, 4, 4};
    source->FillRect(&right);
    ContextRef target = MakeContext(keFormatGrey, {0, 0, 8, 8});
    const IntRect clip{0, 0, 8, 4};
    target->SetClipRect(&clip);
    const IntRect whole{0, 0, 8, 8};
    // The target rectangle reaches past the canvas: only its visible part is drawn, from the
    // image fitted to the whole rectangle.
    const IntRect beyond{-8, 0, 8, 8};
    ASSERT_TRUE(target->DrawContext(*source, &beyond, nullptr));
    const CImageBuffer& canvas = *target->GetImage();
    // The visible half shows the source's right half: the edge between the halves at x 0, then 200.
    // Fitted to the clipped part instead, x 3 would still lie in the dark half.
    EXPECT_GT(PixelAt(canvas, 0, 0)[0], 0);
    EXPECT_LT(PixelAt(canvas, 0, 0)[0], 200);
    EXPECT_EQ(PixelAt(canvas, 3, 0), (std::vector<uint8_t>{200}));
    EXPECT_EQ(PixelAt(canvas, 7, 7), (std::vector<uint8_t>{200}));
    ASSERT_TRUE(target->DrawContext(*source, &whole, nullptr));
    EXPECT_EQ(PixelAt(canvas, 1, 0), (std::vector<uint8_t>{0}));
}

TEST_F(RasterTest, TranslatedImagesDrawLikeShiftedSourceRectangles) {
    std::vector<uint8_t> pixels(8 * 8);
    for (int i = 0; i < 64; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i + 1);
    CImageBuffer image = MakeImage(8, 8, keFormatGrey, pixels);
    const CRowCopy copy;
    CMatrix3 shift = CMatrix3::kIdentity;
    CMatrix3::Translate(&shift, 3, -2);
    ContextRef transformed = MakeContext(keFormatGrey, {0, 0, 8, 8});
    ASSERT_TRUE(transformed->DrawImageTransformed(copy, nullptr, image, shift, nullptr));
    ContextRef direct = MakeContext(keFormatGrey, {0, 0, 8, 8});
    const IntRect rect{0, 0, 8, 8}, source{-3, 2, 5, 10};
    ASSERT_TRUE(direct->DrawImage(copy, &rect, &image, &source));
    EXPECT_EQ(AllPixels(*transformed->GetImage()), AllPixels(*direct->GetImage()));
    EXPECT_EQ(PixelAt(*direct->GetImage(), 3, 0), (std::vector<uint8_t>{pixels[2 * 8 + 0]}));
    EXPECT_EQ(PixelAt(*direct->GetImage(), 0, 0), (std::vector<uint8_t>{0}));
    // With no shift at all the same rectangle is drawn in place.
    ContextRef identity = MakeContext(keFormatGrey, {0, 0, 8, 8});
    const IntRect part{2, 2, 5, 5};
    ASSERT_TRUE(identity->DrawImageTransformed(copy, &part, image, CMatrix3::kIdentity, nullptr));
    EXPECT_EQ(PixelAt(*identity->GetImage(), 2, 2), (std::vector<uint8_t>{pixels[2 * 8 + 2]}));
    EXPECT_EQ(PixelAt(*identity->GetImage(), 1, 1), (std::vector<uint8_t>{0}));
    // A singular transform shows nothing and says so.
    CMatrix3 flat = CMatrix3::kIdentity;
    CMatrix3::Scale(&flat, 0, 1);
    EXPECT_FALSE(identity->DrawImageTransformed(copy, nullptr, image, flat, nullptr));
}

TEST_F(RasterTest, AntialiasedOneToOneHonoursTheUserTransform) {
    CImageBuffer image = MakeImage(2, 2, keFormatBGR);
    FillImage(image, {50, 60, 70});
    ContextRef context = MakeContext(keFormatBGR, {0, 0, 8, 8});
    CMatrix3 user = CMatrix3::kIdentity;
    CMatrix3::Translate(&user, 3, 4);
    context->SetTransform(&user);
    CDoubleRect rect;
    rect.Set(1, 1, 3, 3);
    ASSERT_EQ(context->DrawImageAntialiased(image, rect, 1, keEdgeExtend, nullptr), 0);
    EXPECT_EQ(PixelAt(*context->GetImage(), 4, 5), (std::vector<uint8_t>{50, 60, 70}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 5, 6), (std::vector<uint8_t>{50, 60, 70}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 1, 1), (std::vector<uint8_t>{0, 0, 0}));
    // Scaled: the image fills the rectangle.
    ContextRef scaled = MakeContext(keFormatBGR, {0, 0, 8, 8});
    rect.Set(0, 0, 6, 6);
    ASSERT_EQ(scaled->DrawImageAntialiased(image, rect, 1, keEdgeExtend, nullptr), 0);
    EXPECT_EQ(PixelAt(*scaled->GetImage(), 3, 3), (std::vector<uint8_t>{50, 60, 70}));
    EXPECT_EQ(PixelAt(*scaled->GetImage(), 7, 7), (std::vector<uint8_t>{0, 0, 0}));
    CImageBuffer none;
    EXPECT_EQ(scaled->DrawImageAntialiased(none, rect, 1, 0, nullptr), keErrBadArgument);

    // An image with alpha on a context at scale 2: resampled to the canvas rectangle (4, 4)-(12, 12)
    // and laid over the canvas there.
    CImageBuffer translucent = MakeImage(2, 2, keFormatBGRA);
    FillImage(translucent, {200, 100, 0, 255});
    ContextRef doubled = MakeContext(keFormatBGRA, {0, 0, 8, 8}, 2.0);
    rect.Set(2, 2, 6, 6);
    ASSERT_EQ(doubled->DrawImageAntialiased(translucent, rect, 1, keEdgeExtend, nullptr), 0);
    const CImageBuffer& canvas = *doubled->GetImage();
    EXPECT_EQ(PixelAt(canvas, 4, 4), (std::vector<uint8_t>{200, 100, 0, 255}));
    EXPECT_EQ(PixelAt(canvas, 11, 11), (std::vector<uint8_t>{200, 100, 0, 255}));
    EXPECT_EQ(PixelAt(canvas, 3, 3), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(canvas, 12, 12), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Turned, the image goes through an image paint over the rectangle's coverage.
    ContextRef turned = MakeContext(keFormatBGRA, {0, 0, 16, 16});
    CMatrix3 quarter = CMatrix3::kIdentity;
    CMatrix3::Rotate(&quarter, 3.14159265358979323846 / 2);
    CMatrix3::Translate(&quarter, 12, 0);
    turned->SetTransform(&quarter);
    rect.Set(0, 0, 8, 4);
    ASSERT_EQ(turned->DrawImageAntialiased(translucent, rect, 1, keEdgeExtend, nullptr), 0);
    // User (x, y) lands at device (12 - y, x): the rectangle covers columns 8..11, rows 0..7.
    EXPECT_EQ(PixelAt(*turned->GetImage(), 9, 5), (std::vector<uint8_t>{200, 100, 0, 255}));
    EXPECT_EQ(PixelAt(*turned->GetImage(), 5, 5), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(turned->SavedStateCount(), 0);
}

TEST_F(RasterTest, MasksPixelsAndCanvases) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 6, 6});
    CImageBuffer mask = MakeImage(2, 2, keFormatGrey, {255, 128, 0, 255});
    const IntRect at{1, 1, 0, 0};
    ASSERT_TRUE(context->FillMaskImage(mask, &at));
    EXPECT_EQ(PixelAt(*context->GetImage(), 1, 1), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 2, 1), (std::vector<uint8_t>{128}));
    // A mask is one coverage byte a pixel: a colour image is refused and paints nothing.
    CImageBuffer colour = MakeImage(2, 2, keFormatBGRA);
    FillImage(colour, {255, 255, 255, 255});
    const IntRect corner{4, 4, 0, 0};
    EXPECT_FALSE(context->FillMaskImage(colour, &corner));
    EXPECT_EQ(PixelAt(*context->GetImage(), 4, 4), (std::vector<uint8_t>{0}));
    CMatrix3 rotate = CMatrix3::kIdentity;
    CMatrix3::Rotate(&rotate, 0.3);
    context->SetTransform(&rotate);
    EXPECT_FALSE(context->FillMaskImage(mask, nullptr));

    CImageBuffer read;
    const IntRect outside{20, 20, 30, 30};
    EXPECT_EQ(context->ReadPixels(read, &outside), 0);
    EXPECT_FALSE(read.IsAllocated());
    const IntRect part{1, 1, 3, 2};
    ASSERT_EQ(context->ReadPixels(read, &part), 0);
    EXPECT_EQ(AllPixels(read), (std::vector<uint8_t>{255, 128}));
    CImageBuffer patch = MakeImage(2, 1, keFormatGrey, {7, 9});
    EXPECT_EQ(context->WritePixels(patch, nullptr), 0);
    EXPECT_EQ(PixelAt(*context->GetImage(), 1, 0), (std::vector<uint8_t>{9}));

    EXPECT_EQ(context->DetachImage(), 0);
    EXPECT_EQ(context->DetachImage(), keErrBadArgument);
    CImageBuffer own = MakeImage(3, 2, keFormatBGRA);
    ASSERT_EQ(context->AttachImage(own), 0);
    EXPECT_EQ(context->GetFormat(), keFormatBGRA);
    EXPECT_EQ(context->GetBounds(true), (IntRect{0, 0, 3, 2}));
    PaintRef red(CreateSolidPaint(0xFF0000FFu));
    context->SetFillPaint(red.get());
    context->FillRect(nullptr);
    EXPECT_EQ(PixelAt(own, 2, 1), (std::vector<uint8_t>{0, 0, 255, 255}));  // drawn into the client's pixels
}

TEST_F(RasterTest, ScrollAndTheOffsetEffect) {
    std::vector<uint8_t> row(10);
    for (int i = 0; i < 10; ++i) row[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    struct Case {
        int32_t dx, dy;
        std::vector<uint8_t> expected;  // the single row afterwards
    };
    const Case cases[] = {
        {0, 0, row},
        {3, 0, {3, 4, 5, 6, 7, 8, 9, 7, 8, 9}},
        {-2, 0, {0, 1, 0, 1, 2, 3, 4, 5, 6, 7}},
        {11, 0, row},
        {INT32_MIN, 0, row},
        {INT32_MAX, INT32_MAX, row},
    };
    for (const Case& c : cases) {
        CImageBuffer image = MakeImage(10, 1, keFormatGrey, row);
        ShiftImageRows(image, c.dx, c.dy, nullptr);
        EXPECT_EQ(AllPixels(image), c.expected) << c.dx;
    }
    // Rows move from the bottom up when dy is negative.
    std::vector<uint8_t> column = {0, 1, 2, 3, 4, 5};
    CImageBuffer tall = MakeImage(1, 6, keFormatGrey, column);
    ShiftImageRows(tall, 0, -2, nullptr);
    EXPECT_EQ(AllPixels(tall), (std::vector<uint8_t>{0, 1, 0, 1, 2, 3}));
    // The request's scale applies, rounded to nearest with ties to even.
    CImageBuffer scaled = MakeImage(10, 1, keFormatGrey, row);
    COffsetEffect effect(3, 0);
    ImageOpRequest request;
    request.destination = &scaled;
    request.bounds = request.target = request.operation = {0, 0, 10, 1};
    request.scale = 1.5;  // 4.5 -> 4
    ASSERT_EQ(effect.Run(request), 0);
    EXPECT_EQ(PixelAt(scaled, 0, 0), (std::vector<uint8_t>{4}));
    CDoubleRect need, area;
    area.Set(0, 0, 10, 10);
    COffsetEffect(-2, 0).GetSourceRect(need, area, nullptr);
    EXPECT_EQ(need, (CDoubleRect{-3, 0, 10, 11}));

    ContextRef context = MakeContext(keFormatGrey, {0, 0, 10, 1});
    ASSERT_EQ(context->WritePixels(scaled, nullptr), 0);
    ASSERT_TRUE(context->Scroll(1, 0, nullptr));
    EXPECT_EQ(PixelAt(*context->GetImage(), 0, 0), (std::vector<uint8_t>{5}));
    // As an image operation through the context interface, on the canvas itself.
    IDrawContext& drawing = *context;
    COffsetEffect two(2, 0);
    ASSERT_EQ(drawing.ApplyImageOp(two, nullptr, nullptr), 0);
    EXPECT_EQ(PixelAt(*context->GetImage(), 0, 0), (std::vector<uint8_t>{7}));
    PaletteInfo palette;
    EXPECT_TRUE(drawing.GetPalette(palette));
    EXPECT_EQ(palette.count, 256);  // grey canvases read through the grey ramp
}

}  // namespace

namespace {

TEST(DrawingEngineStartupTest, TheImageCoreSetsUpAndTearsDownTheEngine) {
    InstallDrawingEngineHooks();
    ASSERT_EQ(ImageCoreStartup(), 0);
    EXPECT_TRUE(IsImageCoreStarted());
    // The engine works between the two: a context draws.
    {
        ContextRef context = MakeContext(keFormatGrey, {0, 0, 4, 4});
        PathRef square(CreateRectPath(0, 0, 4, 4));
        IteratorRef iterator(CreatePathIterator(square.path));
        EXPECT_TRUE(context->FillPath(iterator.Get(), nullptr));
        EXPECT_EQ(PixelAt(*context->GetImage(), 3, 3), (std::vector<uint8_t>{255}));
    }
    EXPECT_EQ(ImageCoreShutdown(), 0);
    EXPECT_FALSE(IsImageCoreStarted());
    // A second start after a shut-down sets everything up again.
    ASSERT_EQ(ImageCoreStartup(), 0);
    EXPECT_EQ(ImageCoreShutdown(), 0);
    SetImageCoreHooks({});
    ASSERT_TRUE(InitCoreTables(nullptr));  // for the suites that follow
}

}  // namespace

namespace {

class MaskedPaintTest : public CoreTablesTest {};

TEST_F(MaskedPaintTest, ContextAndPaintMasksMultiplyTheColour) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 4, 1});
    CImageBuffer mask = MakeImage(4, 1, keFormatGrey, {255, 128, 0, 255});
    const SamplingOptions nearest = MakeSamplerOptions(keResamplerNearest, keEdgeColor, 0, false);
    context->SetMaskImage(&mask, nullptr, &nearest);
    PaintRef white(CreateSolidPaint(0xFFFFFFFFu));
    context->SetFillPaint(white.get());
    context->FillRect(nullptr);
    EXPECT_EQ(AllPixels(*context->GetImage()), (std::vector<uint8_t>{255, 128, 0, 255}));
    // The paint's own mask multiplies as well.
    context->SetMaskImage(nullptr, nullptr, nullptr);
    ContextRef second = MakeContext(keFormatGrey, {0, 0, 4, 1});
    CImageBuffer own = MakeImage(4, 1, keFormatGrey, {0, 255, 255, 64});
    PaintRef masked(CreateSolidPaint(0xFFFFFFFFu));
    ASSERT_EQ(masked->SetMask(own, true, nullptr, &nearest), 0);
    EXPECT_FALSE(masked->IsOpaqueCopy());
    second->SetFillPaint(masked.get());
    second->FillRect(nullptr);
    EXPECT_EQ(AllPixels(*second->GetImage()), (std::vector<uint8_t>{0, 255, 255, 64}));
}

TEST_F(MaskedPaintTest, IndexedImagesPaintFromAColourCopy) {
    CImageBuffer indexed;
    const uint32_t palette[2] = {0x0000FF, 0x00FF00};  // blue, green as RGBQUAD words
    ASSERT_EQ(indexed.Create(2, 1, keFormatIndex8, palette, 2).GetCode(), 0);
    uint8_t* row = nullptr;
    indexed.GetRowAddress(0, &row);
    row[0] = 0;
    row[1] = 1;
    auto source = CreateImageSource(indexed, false, nullptr, nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Image().GetFormat(), keFormatBGR);
    EXPECT_TRUE(source->IsOpaque());
    EXPECT_EQ(PixelAt(source->Image(), 0, 0), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(PixelAt(source->Image(), 1, 0), (std::vector<uint8_t>{0, 255, 0}));
}

TEST_F(MaskedPaintTest, SampledImagesUseEdgeModesPastTheImage) {
    ContextRef context = MakeContext(keFormatGrey, {0, 0, 6, 1});
    CImageBuffer image = MakeImage(2, 1, keFormatGrey, {10, 20});
    const CRowCopy copy;
    const SamplingOptions tile = MakeSamplerOptions(keResamplerNearest, keEdgeTile, 0, false);
    EXPECT_FALSE(context->DrawImageSampled(copy, nullptr, image, nullptr, &tile, true));
    ASSERT_TRUE(context->DrawImageSampled(copy, nullptr, image, nullptr, &tile, false));
    EXPECT_EQ(AllPixels(*context->GetImage()), (std::vector<uint8_t>{10, 20, 10, 20, 10, 20}));
    ContextRef other(CreateRasterContext(keFormatNone));
    ASSERT_TRUE(context->PrepareCompatible(*other, nullptr, 2.0));
    EXPECT_EQ(other->GetFormat(), keFormatBGRA);
    EXPECT_EQ(other->GetBounds(false), (IntRect{0, 0, 12, 2}));
}

}  // namespace
