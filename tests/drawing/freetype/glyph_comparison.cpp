// Glyphs filled from FreeType's outlines by the engine against FreeType's own rendering of the same
// glyphs: coverage within about 2%, the same advances, and glyph bitmaps placed where FreeType
// puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../paint_support.h"
#include "drawing/context/raster_context.h"
#include "freetype_font.h"

namespace {

using drawing_test::CFreeTypeFont;
using drawing_test::CoreTablesTest;
using drawing_test::PixelAt;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kCanvas = 96;
constexpr double kPenX = 20, kPenY = 70;

class GlyphComparisonTest : public CoreTablesTest {
protected:
    void SetUp() override {
        font = new CFreeTypeFont(kFontFile, 56);
        if (!font->IsOpen()) GTEST_SKIP() << "no DejaVu Sans at " << kFontFile;
        paint.reset(CreateSolidPaint(0xFFFFFFFFu));
    }
    void TearDown() override { font->Release(); }

    drawing_test::ContextRef Context(bool bitmaps) {
        drawing_test::ContextRef context = drawing_test::MakeContext(keFormatGrey, {0, 0, kCanvas, kCanvas});
        context->SetFont(font);
        context->SetFillPaint(paint.get());
        context->SetStrokePaint(nullptr);
        context->SetSupersampling(bitmaps ? 1 : 8);
        context->SetTextOrigin(kPenX, kPenY);
        return context;
    }

    // FreeType's glyph on a canvas like ours.
    std::vector<int32_t> Reference(uint32_t code) {
        std::vector<uint8_t> pixels;
        int32_t width = 0, height = 0, left = 0, top = 0;
        EXPECT_TRUE(font->Render(code, pixels, width, height, left, top));
        std::vector<int32_t> canvas(kCanvas * kCanvas, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t cx = static_cast<int32_t>(kPenX) + left + x, cy = static_cast<int32_t>(kPenY) + top + y;
                if (cx >= 0 && cy >= 0 && cx < kCanvas && cy < kCanvas) canvas[cy * kCanvas + cx] = pixels[y * width + x];
            }
        return canvas;
    }

    CFreeTypeFont* font = nullptr;
    PaintRef paint;
};

TEST_F(GlyphComparisonTest, OutlineCoverageMatchesFreeTypeWithEqualAdvances) {
    for (const char* glyph : {"R", "a", "g", "&", "8", "@", "e"}) {
        auto context = Context(false);
        CTextString text(glyph);
        ASSERT_TRUE(context->DrawText(text));
        EXPECT_DOUBLE_EQ(context->GetTextOrigin().x - kPenX, font->Advance(static_cast<uint8_t>(glyph[0]))) << glyph;
        const std::vector<int32_t> theirs = Reference(static_cast<uint8_t>(glyph[0]));
        double area = 0, difference = 0, ourArea = 0;
        for (int32_t y = 0; y < kCanvas; ++y)
            for (int32_t x = 0; x < kCanvas; ++x) {
                const int32_t ours = PixelAt(*context->GetImage(), x, y)[0];
                const int32_t reference = theirs[y * kCanvas + x];
                area += reference;
                ourArea += ours;
                difference += std::abs(ours - reference);
            }
        ASSERT_GT(area, 0) << glyph;
        EXPECT_LT(std::fabs(ourArea - area) / area, 0.02) << glyph;
        EXPECT_LT(difference / area, 0.04) << glyph << ": summed difference " << difference / 255;
    }
}

TEST_F(GlyphComparisonTest, GlyphBitmapsLandWhereFreeTypePutsThem) {
    auto context = Context(true);
    ASSERT_TRUE(context->CanDrawGlyphBitmaps());
    CTextString text("g");
    ASSERT_TRUE(context->DrawText(text));
    const std::vector<int32_t> theirs = Reference('g');
    for (int32_t y = 0; y < kCanvas; ++y)
        for (int32_t x = 0; x < kCanvas; ++x)
            ASSERT_EQ(PixelAt(*context->GetImage(), x, y)[0], theirs[y * kCanvas + x]) << x << "," << y;
    EXPECT_DOUBLE_EQ(context->GetTextOrigin().x - kPenX, font->Advance('g'));
}

TEST_F(GlyphComparisonTest, AWordAdvancesByTheSumOfItsGlyphs) {
    auto context = Context(false);
    CTextString text("Velmora");
    ASSERT_TRUE(context->DrawText(text));
    double sum = 0;
    for (const char* c = "Velmora"; *c; ++c) sum += font->Advance(static_cast<uint8_t>(*c));
    EXPECT_NEAR(context->GetTextOrigin().x - kPenX, sum, 1e-9);
}

}  // namespace
