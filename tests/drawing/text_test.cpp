// Text: code pages and multibyte strings, DrawText continuing the line (also on a scaled context),
// the choice between glyph bitmaps and outlines, and text laid along a straight and a circular guide.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/context/raster_context.h"
#include "paint_support.h"
#include "text_support.h"

namespace {

using drawing_test::AllPixels;
using drawing_test::CBoxFont;
using drawing_test::CCircleGuide;
using drawing_test::CoreTablesTest;
using drawing_test::CStraightGuide;
using drawing_test::PixelAt;

using drawing_test::ContextRef;

ContextRef GreyContext(int32_t width, int32_t height, double scale = 1.0) {
    return drawing_test::MakeContext(keFormatGrey, {0, 0, width, height}, scale);
}

std::vector<uint32_t> Codes(CTextString& text) {
    std::vector<uint32_t> out;
    text.Rewind();
    for (uint32_t c = text.Next(); c != 0; c = text.Next()) out.push_back(c);
    return out;
}

TEST(TextStringTest, CharsetsAndCodePages) {
    struct Case {
        uint8_t charSet;
        uint32_t codePage;
    };
    for (const Case& c : {Case{136, 950}, Case{255, 1}, Case{0, 0}, Case{128, 932}, Case{134, 936}, Case{130, 1361}})
        EXPECT_EQ(CharsetToCodePage(c.charSet), c.codePage) << int{c.charSet};

    struct Split {
        uint32_t codePage;
        const char* bytes;
        std::vector<uint32_t> codes;
    };
    const Split splits[] = {
        {932, "\x82\xA0" "A", {0x82A0, 'A'}},
        {1252, "\x82\xA0" "A", {0x82, 0xA0, 'A'}},
        {936, "a\xC4\xE3\xBA\xC3" "b", {'a', 0xC4E3, 0xBAC3, 'b'}},
        {932, "\x41\x9F", {0x41, 0x9F}},  // a lead byte with nothing after it stands alone
    };
    for (const Split& s : splits) {
        CTextString text(s.bytes, s.codePage);
        EXPECT_EQ(Codes(text), s.codes) << s.codePage;
        EXPECT_EQ(text.GetLength(), static_cast<int32_t>(s.codes.size())) << s.codePage;
    }
    CTextString wide(u"h\u00e9\u4e2d");
    EXPECT_EQ(Codes(wide), (std::vector<uint32_t>{'h', 0xE9, 0x4E2D}));
    EXPECT_EQ(wide.GetLength(), 3);
}

TEST(TextStringTest, ALeadByteAtTheEndDoesNotReadPastTheTerminator) {
    // Exactly three bytes: reading a trail byte after the terminator would leave the buffer.
    auto bytes = std::make_unique<char[]>(3);
    bytes[0] = 'A';
    bytes[1] = static_cast<char>(0x82);
    bytes[2] = 0;
    CTextString text(bytes.get(), 932);
    EXPECT_EQ(text.Next(), 'A');
    EXPECT_EQ(text.Next(), 0x82u);
    EXPECT_EQ(text.Next(), 0u);
    EXPECT_EQ(text.Next(), 0u);
    EXPECT_EQ(text.GetLength(), 2);
}

class TextTest : public CoreTablesTest {
protected:
    void SetUp() override {
        font = new CBoxFont;
        paint.reset(CreateSolidPaint(0xFFFFFFFFu));
    }
    void TearDown() override { font->Release(); }
    // Fill only, outlines.
    void Prepare(CRasterContext& context) {
        context.SetFont(font);
        context.SetFillPaint(paint.get());
        context.SetStrokePaint(nullptr);
    }
    CBoxFont* font = nullptr;
    PaintRef paint;
};

TEST_F(TextTest, SuccessiveCallsContinueTheLine) {
    ContextRef context = GreyContext(64, 16);
    Prepare(*context);
    context->SetTextOrigin(2, 12);
    CTextString first("ab");
    ASSERT_TRUE(context->DrawText(first));
    EXPECT_EQ(context->GetTextOrigin(), (DoublePoint{22, 12}));
    CTextString second("c");
    ASSERT_TRUE(context->DrawText(second));
    EXPECT_EQ(context->GetTextOrigin(), (DoublePoint{32, 12}));
    // Boxes at x 3..11, 13..21 and 23..31, rows 4..11; the gaps between them stay empty.
    const CImageBuffer& canvas = *context->GetImage();
    for (int32_t x : {3, 10, 13, 20, 23, 30}) EXPECT_EQ(PixelAt(canvas, x, 8), (std::vector<uint8_t>{255})) << x;
    for (int32_t x : {2, 12, 22, 32, 40}) EXPECT_EQ(PixelAt(canvas, x, 8), (std::vector<uint8_t>{0})) << x;
    EXPECT_EQ(font->codes, (std::vector<uint32_t>{'a', 'b', 'c'}));
}

TEST_F(TextTest, TextOnAScaledContextKeepsThePicture) {
    ContextRef context = GreyContext(32, 16, 2.0);
    Prepare(*context);
    const IntRect corner{30, 0, 32, 2};
    context->FillRect(&corner);
    // A stroke paint makes the glyph outline go through the device-units stroke as well.
    PaintRef stroke(CreateSolidPaint(0xFFFFFFFFu));
    context->SetStrokePaint(stroke.get());
    context->SetLineWidth(1, false);
    context->SetTextOrigin(0, 10);
    CTextString text("x");
    ASSERT_TRUE(context->DrawText(text));
    EXPECT_EQ(context->GetBounds(false), (IntRect{0, 0, 64, 32}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 62, 1), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 10, 12), (std::vector<uint8_t>{255}));  // glyph box 1..9 x 2..10, doubled
    EXPECT_DOUBLE_EQ(font->scale, 2.0);
    EXPECT_FALSE(context->GetPen().deviceUnits);
}

TEST_F(TextTest, CodePageComesFromTheFontWhenTheStringHasNone) {
    ContextRef context = GreyContext(64, 16);
    Prepare(*context);
    font->charSet = 128;
    CTextString text("\x82\xA0" "A");
    ASSERT_TRUE(context->DrawText(text));
    EXPECT_EQ(font->codes, (std::vector<uint32_t>{0x82A0, 'A'}));
    EXPECT_EQ(text.GetCodePage(), 0u);  // put back
    GlyphRecord records[4];
    context->SetTextScale(2);
    EXPECT_EQ(context->GetGlyphMetrics(records, 4, text), 2);
    EXPECT_EQ(records[1].values[4], 20);
    EXPECT_EQ(text.GetCodePage(), 932u);  // metrics leave it set
    EXPECT_EQ(context->GetGlyphMetrics(records, 1, text), 1);
    EXPECT_EQ(context->GetGlyphMetrics(records, -3, text), 0);
    context->SetFont(nullptr);
    EXPECT_EQ(context->GetGlyphMetrics(records, 4, text), -1);
    CTextString more("a");
    EXPECT_TRUE(context->DrawText(more));  // no font: nothing to do
}

TEST_F(TextTest, AMissingGlyphStopsTheString) {
    ContextRef context = GreyContext(64, 16);
    Prepare(*context);
    context->SetTextOrigin(0, 12);
    const char16_t text16[] = {'a', static_cast<char16_t>(CBoxFont::kMissing), 'b', 0};
    CTextString text(text16);
    EXPECT_FALSE(context->DrawText(text));
    EXPECT_EQ(font->codes, (std::vector<uint32_t>{'a'}));
    EXPECT_EQ(PixelAt(*context->GetImage(), 5, 8), (std::vector<uint8_t>{255}));
}

TEST_F(TextTest, GlyphBitmapsWithinTheLimitOutlinesBeyondIt) {
    struct Case {
        int32_t supersampling;
        int32_t limit;
        int32_t size;
        bool bitmap;
    };
    const Case cases[] = {
        {8, 1000, 40, false},  // 40 x 40 x 8 / 8 = 1600 bytes
        {8, 2000, 40, true},
        {1, 1000, 40, true},   // at factor 1: 40 x 40 / 8 = 200 bytes
        {1, 100, 40, false},
        {8, 0, 1000, true},    // 0 stands for 1,048,576
        {8, 0, 1100, false},
    };
    for (const Case& c : cases) {
        ContextRef context = GreyContext(64, 64);
        Prepare(*context);
        font->prefersBitmaps = true;
        font->bitmapSize = c.size;
        font->bitmapsRendered = font->outlinesGiven = 0;
        context->SetSupersampling(c.supersampling);
        context->SetGlyphBitmapLimit(true, c.limit);
        context->SetTextOrigin(0, 50);
        CTextString text("a");
        ASSERT_TRUE(context->DrawText(text));
        EXPECT_EQ(font->bitmapsRendered, c.bitmap ? 1 : 0) << c.supersampling << " " << c.limit << " " << c.size;
        EXPECT_EQ(font->outlinesGiven, c.bitmap ? 0 : 1);
    }
    EXPECT_TRUE(GlyphBitmapFits(40, 40, 8, 1600));
    EXPECT_FALSE(GlyphBitmapFits(40, 40, 8, 1599));
    // A stroke with width rules bitmaps out.
    ContextRef stroked = GreyContext(64, 64);
    Prepare(*stroked);
    PaintRef stroke(CreateSolidPaint(0xFF000000u));
    stroked->SetStrokePaint(stroke.get());
    EXPECT_FALSE(stroked->CanDrawGlyphBitmaps());
    stroked->SetLineWidth(0, false);
    stroked->SetSupersampling(1);
    EXPECT_TRUE(stroked->CanDrawGlyphBitmaps());
}

TEST_F(TextTest, BitmapGlyphsLandAtThePen) {
    ContextRef context = GreyContext(32, 16);
    Prepare(*context);
    context->SetSupersampling(1);
    font->bitmapSize = 4;
    context->SetTextOrigin(3, 10);
    CTextString text("a a");
    ASSERT_TRUE(context->DrawText(text));
    EXPECT_EQ(font->bitmapsRendered, 2);  // the blank is skipped
    const CImageBuffer& canvas = *context->GetImage();
    EXPECT_EQ(PixelAt(canvas, 3, 6), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(canvas, 6, 9), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(canvas, 7, 9), (std::vector<uint8_t>{0}));
    EXPECT_EQ(PixelAt(canvas, 23, 6), (std::vector<uint8_t>{255}));
    EXPECT_EQ(PixelAt(canvas, 13, 6), (std::vector<uint8_t>{0}));
}

TEST_F(TextTest, AStraightGuideDrawsAsTheBaseLineDoes) {
    ContextRef plain = GreyContext(64, 24);
    Prepare(*plain);
    // Edges off the sub-pixel grid: the guide's turn to the normal is a hair short of a right angle.
    plain->SetTextOrigin(0.3, 20.3);
    CTextString text("abc");
    ASSERT_TRUE(plain->DrawText(text));

    for (bool bend : {false, true}) {
        ContextRef guided = GreyContext(64, 24);
        Prepare(*guided);
        CStraightGuide guide(20.3);
        guided->SetTextPath(&guide, bend, nullptr);
        EXPECT_EQ(guide.References(), 2);
        guided->SetTextOrigin(0.3, 0);
        ASSERT_TRUE(guided->DrawText(text));
        EXPECT_EQ(guided->GetTextOrigin(), (DoublePoint{30.3, 0}));
        const std::vector<uint8_t> a = AllPixels(*plain->GetImage());
        const std::vector<uint8_t> b = AllPixels(*guided->GetImage());
        int32_t worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        EXPECT_LE(worst, bend ? 4 : 0) << "bend " << bend;
        guided->SetTextPath(nullptr, false, nullptr);
        EXPECT_EQ(guide.References(), 1);
    }
}

TEST_F(TextTest, ACircularGuideStandsEachGlyphOnItsNormal) {
    const double cx = 50, cy = 50, r = 30;
    for (bool bend : {false, true}) {
        ContextRef context = GreyContext(100, 100);
        Prepare(*context);
        CCircleGuide guide(cx, cy, r);
        context->SetTextPath(&guide, bend, nullptr);
        CTextString text("abcd");
        ASSERT_TRUE(context->DrawText(text));
        const CImageBuffer& canvas = *context->GetImage();
        // Every covered pixel lies in the ring the boxes stand in, outside the circle.
        int32_t covered = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                if (PixelAt(canvas, x, y)[0] < 128) continue;
                ++covered;
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                EXPECT_GT(d, r - 1.0) << x << "," << y;
                EXPECT_LT(d, r + font->height + 1.5) << x << "," << y;
            }
        EXPECT_GT(covered, 4 * 8 * 5);
        // Glyph k's middle lies at the angle of arc length 10 k + 5 from the top, 4 outside.
        for (int32_t k = 0; k < 4; ++k) {
            const double angle = -std::numbers::pi / 2 + (10.0 * k + 5) / r;
            const int32_t x = static_cast<int32_t>(cx + (r + 4) * std::cos(angle));
            const int32_t y = static_cast<int32_t>(cy + (r + 4) * std::sin(angle));
            EXPECT_EQ(PixelAt(canvas, x, y), (std::vector<uint8_t>{255})) << "glyph " << k << " bend " << bend;
        }
        context->SetTextPath(nullptr, false, nullptr);
    }
}

}  // namespace
