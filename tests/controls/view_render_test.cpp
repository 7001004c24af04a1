// The image view's renderers against a direct per-pixel formula, at every zoom of the table: the
// source pixel of each screen pixel, the checkerboard, the blend over it, the mask's overlay, and
// the last column of wide images, which must come from the last pixel of the row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "controls/view/zoom_steps.h"
#include "controls/view/zoomed_render.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/startup/core_startup.h"
#include "tests/controls/image_fill.h"

namespace {

class Render : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ImageCoreStartup(nullptr), 0); }
};

// The source pixel the fixed-point sampling picks for a screen pixel.
int32_t SourceIndex(int32_t screen, double zoom, int32_t size) {
    const int64_t scaled = static_cast<int64_t>(zoom * 10000);
    return static_cast<int32_t>(std::min<int64_t>(screen * 10000 / scaled, size - 1));
}

// Compares every pixel of a rendered image with `expected` (BGR or grey bytes of one pixel).
void ExpectPixels(CImageBuffer& rendered, IntPoint origin, int32_t bytes,
                  const std::function<void(int32_t x, int32_t y, uint8_t* pixel)>& expected, const std::string& what) {
    int failures = 0;
    for (int32_t y = 0; y < rendered.GetHeight() && failures < 5; ++y) {
        CImageRow row(&rendered, y);
        for (int32_t x = 0; x < rendered.GetWidth() && failures < 5; ++x) {
            uint8_t want[4] = {};
            expected(origin.x + x, origin.y + y, want);
            if (std::memcmp(row.Pixels() + x * bytes, want, std::size_t(bytes)) != 0) {
                ADD_FAILURE() << what << ": screen pixel " << origin.x + x << ", " << origin.y + y;
                ++failures;
            }
        }
    }
}

uint8_t Pattern(int32_t x, int32_t y, int channel) { return uint8_t((x * 7 + y * 13 + channel * 50) % 251); }

TEST_F(Render, PlainRendererPicksTheFixedPointPixelAtEveryZoom) {
    struct Source {
        EFormat format;
        int32_t bytes;
    };
    for (const Source source : {Source{keFormatGrey, 1}, Source{keFormatBGR, 3}}) {
        CImageBuffer image = Make(37, 23, source.format, [&](int32_t x, int32_t y, uint8_t* p) {
            for (int c = 0; c < source.bytes; ++c) p[c] = Pattern(x, y, c);
        });
        for (const double zoom : ZoomSteps) {
            // The whole image, and a part of it seen through a scrolled window.
            for (const IntRect part : {IntRect{0, 0, 37, 23}, IntRect{5, 3, 30, 20}}) {
                const IntRect limit{2, 1, 2 + 150, 1 + 90};
                CImageBuffer rendered;
                IntPoint origin;
                const std::string what = std::to_string(source.bytes) + " bytes at " + std::to_string(zoom);
                ASSERT_TRUE(RenderZoomed(image, part, limit, zoom, rendered, origin)) << what;
                const IntRect expectedRect = ZoomedDestinationRect(part, limit, zoom);
                EXPECT_EQ(origin, (IntPoint{expectedRect.left, expectedRect.top})) << what;
                EXPECT_EQ(rendered.GetWidth(), expectedRect.Width()) << what;
                EXPECT_EQ(rendered.GetHeight(), expectedRect.Height()) << what;
                EXPECT_EQ(rendered.GetFormat(), source.format) << what;
                ExpectPixels(rendered, origin, source.bytes, [&](int32_t x, int32_t y, uint8_t* want) {
                    for (int c = 0; c < source.bytes; ++c)
                        want[c] = Pattern(SourceIndex(x, zoom, 37), SourceIndex(y, zoom, 23), c);
                }, what);
            }
        }
    }
}

// The view renders every paint into the destination of the paint before: every pixel is the new
// render's, whatever the destination held, and a destination whose pixels are held elsewhere (a
// share) is left as it was.
TEST_F(Render, ADestinationRenderedAgainHoldsOnlyTheNewRender) {
    const auto make = [](int shift) {
        return Make(37, 23, keFormatBGR, [&](int32_t x, int32_t y, uint8_t* p) {
            for (int c = 0; c < 3; ++c) p[c] = Pattern(x + shift, y, c);
        });
    };
    CImageBuffer first = make(0), second = make(11);
    struct Case {
        CImageBuffer* image;
        int shift;
        IntRect part;
        double zoom;
        bool alpha;
    };
    const IntRect whole{0, 0, 37, 23}, part{5, 3, 30, 20}, limit{0, 0, 150, 90};
    const Case cases[] = {{&first, 0, whole, 1.0, false}, {&second, 11, whole, 1.0, false},
                          {&first, 0, part, 1.0, false},  {&second, 11, whole, 2.0, false},
                          {&first, 0, whole, 2.0, true},  {&second, 11, whole, 2.0, true}};
    CImageBuffer rendered;
    for (const Case& c : cases) {
        IntPoint origin;
        const std::string what = "shift " + std::to_string(c.shift) + " at " + std::to_string(c.zoom) +
                                 (c.alpha ? " through the alpha renderer" : "");
        ASSERT_TRUE(c.alpha ? RenderZoomedAlpha(*c.image, nullptr, c.part, limit, c.zoom, rendered, origin, ZoomedAlphaStyle{})
                            : RenderZoomed(*c.image, c.part, limit, c.zoom, rendered, origin))
            << what;
        ExpectPixels(rendered, origin, 3, [&](int32_t x, int32_t y, uint8_t* want) {
            for (int ch = 0; ch < 3; ++ch) want[ch] = Pattern(SourceIndex(x, c.zoom, 37) + c.shift, SourceIndex(y, c.zoom, 23), ch);
        }, what);
    }
    CImageBuffer held;
    held.ShareFrom(rendered);
    IntPoint origin;
    ASSERT_TRUE(RenderZoomedAlpha(first, nullptr, whole, limit, 2.0, rendered, origin, ZoomedAlphaStyle{}));
    ExpectPixels(held, origin, 3, [&](int32_t x, int32_t y, uint8_t* want) {
        for (int ch = 0; ch < 3; ++ch) want[ch] = Pattern(SourceIndex(x, 2.0, 37) + 11, SourceIndex(y, 2.0, 23), ch);
    }, "the held destination");
}

TEST_F(Render, DestinationRectangleAndBlocks) {
    // At zoom 2 a source pixel is a 2 x 2 block; at 1/2 every second row and column shows.
    CImageBuffer image = Make(4, 4, keFormatGrey, [](int32_t x, int32_t y, uint8_t* p) { *p = uint8_t(y * 4 + x); });
    CImageBuffer rendered;
    IntPoint origin;
    ASSERT_TRUE(RenderZoomed(image, {0, 0, 4, 4}, {0, 0, 100, 100}, 2.0, rendered, origin));
    ASSERT_EQ(rendered.GetWidth(), 8);
    {
        CImageRow row3(&rendered, 3);
        EXPECT_EQ(std::string(row3.Pixels(), row3.Pixels() + 8), std::string("\4\4\5\5\6\6\7\7"));
    }
    ASSERT_TRUE(RenderZoomed(image, {0, 0, 4, 4}, {0, 0, 100, 100}, 0.5, rendered, origin));
    ASSERT_EQ(rendered.GetWidth(), 2);
    CImageRow row1(&rendered, 1);
    EXPECT_EQ(row1.Pixels()[0], 8);
    EXPECT_EQ(row1.Pixels()[1], 10);
    // A limit that misses the image draws nothing.
    EXPECT_FALSE(RenderZoomed(image, {0, 0, 4, 4}, {50, 50, 60, 60}, 1.0, rendered, origin));
    EXPECT_FALSE(rendered.IsAllocated());
    // A rectangle reaching outside the image repeats its edge pixels rather than reading past it.
    ASSERT_TRUE(RenderZoomed(image, {-2, -2, 6, 6}, {-10, -10, 10, 10}, 1.0, rendered, origin));
    EXPECT_EQ(origin, (IntPoint{-2, -2}));
    {
        CImageRow first(&rendered, 0), last(&rendered, 7);
        EXPECT_EQ(std::string(first.Pixels(), first.Pixels() + 8), std::string("\0\0\0\1\2\3\3\3", 8));
        EXPECT_EQ(std::string(last.Pixels(), last.Pixels() + 8), std::string("\14\14\14\15\16\17\17\17"));
    }
    // 16-bit images are not drawn by the plain renderer.
    CImageBuffer wide;
    ASSERT_EQ(wide.Create(4, 4, keFormatGrey_u16).GetCode(), 0);
    EXPECT_FALSE(RenderZoomed(wide, {0, 0, 4, 4}, {0, 0, 100, 100}, 1.0, rendered, origin));
}

TEST_F(Render, PaletteSourcesAreReadAsColoursAndLeftAsTheyWere) {
    CImageBuffer image = Make(3, 2, keFormatIndex8, [](int32_t x, int32_t y, uint8_t* p) { *p = uint8_t(x + y); });
    const uint32_t* palette = image.GetPalette();
    CImageBuffer rendered;
    IntPoint origin;
    ASSERT_TRUE(RenderZoomed(image, {0, 0, 3, 2}, {0, 0, 10, 10}, 1.0, rendered, origin));
    EXPECT_EQ(rendered.GetFormat(), keFormatBGR);
    EXPECT_EQ(image.GetAccessFormat(), keFormatIndex8);
    CImageRow row(&rendered, 1);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(std::memcmp(row.Pixels() + x * 3, &palette[x + 1], 3), 0) << x;
}

// The alpha renderer's result for one screen pixel, written out from the definitions.
struct AlphaModel {
    const CImageBuffer* source;  // BGRA
    const CImageBuffer* mask;    // grey or null
    double zoom;
    ZoomedAlphaStyle style;

    static uint8_t Toward(int c, int target, int weight) {
        const uint8_t* t = GetMulDiv255Table();
        return target > c ? uint8_t(c + t[(target - c) * weight]) : uint8_t(target + t[(c - target) * (255 - weight)]);
    }
    void Pixel(int32_t x, int32_t y, uint8_t* out) const {
        const int32_t sx = SourceIndex(x, zoom, source->GetWidth()), sy = SourceIndex(y, zoom, source->GetHeight());
        CImageBuffer& image = const_cast<CImageBuffer&>(*source);
        CImageRow row(&image, sy);
        const uint8_t* s = row.Pixels() + sx * 4;
        const bool second = (x / style.cellSize + y / style.cellSize) % 2 == 0;
        const uint32_t checker = second ? style.checker2 : style.checker1;
        const int k[3] = {int(checker >> 16) & 255, int(checker >> 8) & 255, int(checker) & 255};
        for (int c = 0; c < 3; ++c) out[c] = Toward(k[c], s[c], s[3]);
        if (!mask) return;
        CImageRow maskRow(const_cast<CImageBuffer*>(mask), sy);
        const int u = 255 - maskRow.Pixels()[sx];
        const int opacity = int(style.overlay >> 24);
        const int a = (u * opacity + ((u * opacity) >> 8) + 128) >> 8;
        const int target[3] = {int(style.overlay >> 16) & 255, int(style.overlay >> 8) & 255, int(style.overlay) & 255};
        for (int c = 0; c < 3; ++c) out[c] = Toward(out[c], target[c], a);
    }
};

TEST_F(Render, AlphaRendererMatchesTheFormulaAtEveryZoom) {
    // Alpha runs through 0, 255 and values between; the mask through unselected, selected and partial.
    CImageBuffer image = Make(29, 17, keFormatBGRA, [](int32_t x, int32_t y, uint8_t* p) {
        for (int c = 0; c < 3; ++c) p[c] = Pattern(x, y, c);
        p[3] = x % 5 == 0 ? 0 : x % 5 == 1 ? 255 : uint8_t((x * 37 + y * 11) % 256);
    });
    CImageBuffer mask = Make(29, 17, keFormatGrey, [](int32_t x, int32_t y, uint8_t* p) {
        *p = y % 3 == 0 ? 0 : y % 3 == 1 ? 255 : uint8_t(x * 9);
    });
    ZoomedAlphaStyle style;
    style.cellSize = 7;
    for (const bool withMask : {false, true}) {
        for (const double zoom : ZoomSteps) {
            for (const IntRect part : {IntRect{0, 0, 29, 17}, IntRect{4, 6, 25, 16}}) {
                const IntRect limit{1, 1, 1 + 120, 1 + 80};
                CImageBuffer rendered;
                IntPoint origin;
                const std::string what = std::string(withMask ? "mask" : "no mask") + " at " + std::to_string(zoom);
                ASSERT_FALSE(ZoomedDestinationRect(part, limit, zoom).IsEmpty()) << what;
                ASSERT_TRUE(RenderZoomedAlpha(image, withMask ? &mask : nullptr, part, limit, zoom, rendered, origin, style))
                    << what;
                EXPECT_EQ(rendered.GetFormat(), keFormatBGR);
                const AlphaModel model{&image, withMask ? &mask : nullptr, zoom, style};
                ExpectPixels(rendered, origin, 3, [&](int32_t x, int32_t y, uint8_t* want) { model.Pixel(x, y, want); },
                             what);
            }
        }
    }
}

TEST_F(Render, CheckerboardBlendAndOverlayValues) {
    uint8_t alpha = 0;
    CImageBuffer clear = Make(30, 30, keFormatBGRA, [&](int32_t, int32_t, uint8_t* p) { p[3] = alpha; });
    CImageBuffer rendered;
    IntPoint origin;
    ZoomedAlphaStyle style;  // cell 10
    ASSERT_TRUE(RenderZoomedAlpha(clear, nullptr, {0, 0, 30, 30}, {0, 0, 30, 30}, 1.0, rendered, origin, style));
    const uint8_t colour1[3] = {0xFF, 0xFF, 0xFF}, colour2[3] = {0xC3, 0xCD, 0xD0};  // BGR of 0x00BBGGRR 0xC3CDD0
    struct Probe {
        int32_t x, y;
        const uint8_t* colour;
    };
    for (const Probe p : {Probe{0, 0, colour2}, Probe{9, 0, colour2}, Probe{10, 0, colour1}, Probe{19, 0, colour1},
                          Probe{20, 0, colour2}, Probe{0, 10, colour1}, Probe{10, 10, colour2}, Probe{0, 9, colour2}}) {
        CImageRow row(&rendered, p.y);
        EXPECT_EQ(std::memcmp(row.Pixels() + p.x * 3, p.colour, 3), 0) << p.x << ", " << p.y;
    }

    // Black at alpha 128 over white: 0 + T[255 x 127] = 127.
    CImageBuffer half = Make(1, 1, keFormatBGRA, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 0, p[3] = 128; });
    style.checker1 = style.checker2 = 0xFFFFFF;
    ASSERT_TRUE(RenderZoomedAlpha(half, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}, 1.0, rendered, origin, style));
    {
        CImageRow row(&rendered, 0);
        EXPECT_EQ(row.Pixels()[0], 127);
        EXPECT_EQ(GetMulDiv255Table()[255 * 127], 127);
    }

    // An opaque white pixel: unselected it turns red 255, green 128, blue 128 under the default
    // overlay; selected it stays white.
    CImageBuffer white = Make(2, 1, keFormatBGR, [](int32_t, int32_t, uint8_t* p) { p[0] = p[1] = p[2] = 255; });
    CImageBuffer mask = Make(2, 1, keFormatGrey, [](int32_t x, int32_t, uint8_t* p) { *p = x == 0 ? 0 : 255; });
    ASSERT_TRUE(RenderZoomedAlpha(white, &mask, {0, 0, 2, 1}, {0, 0, 2, 1}, 1.0, rendered, origin, ZoomedAlphaStyle{}));
    CImageRow row(&rendered, 0);
    EXPECT_EQ(std::string(row.Pixels(), row.Pixels() + 6), std::string("\x80\x80\xFF\xFF\xFF\xFF"));
    EXPECT_EQ(white.GetAccessFormat(), keFormatBGR);
}

TEST_F(Render, WhichRendererAPaintTakes) {
    CImageBuffer grey, bgra, mask, none;
    ASSERT_EQ(grey.Create(2, 2, keFormatGrey).GetCode(), 0);
    ASSERT_EQ(bgra.Create(2, 2, keFormatBGRA).GetCode(), 0);
    ASSERT_EQ(mask.Create(2, 2, keFormatGrey).GetCode(), 0);
    EXPECT_FALSE(NeedsAlphaRenderer(grey, nullptr, nullptr));
    EXPECT_FALSE(NeedsAlphaRenderer(grey, &none, &none));
    EXPECT_TRUE(NeedsAlphaRenderer(grey, &mask, nullptr));
    EXPECT_TRUE(NeedsAlphaRenderer(grey, nullptr, &mask));
    EXPECT_TRUE(NeedsAlphaRenderer(bgra, nullptr, nullptr));
}

// At 1/7 and 1/6 from 2,500 pixels, 2/3 from 5,000, and 1/3 and 1/9 from 10,000, the last screen
// column's fixed-point column falls one past the row: it must show the row's last pixel.
TEST_F(Render, LastColumnComesFromTheLastPixelOfWideRows) {
    for (const int32_t width : {2500, 2503, 5000, 10000}) {
        CImageBuffer image = Make(width, 2, keFormatGrey, [&](int32_t x, int32_t, uint8_t* p) {
            *p = x == width - 1 ? 0xEE : uint8_t(1 + x % 200);
        });
        for (const double zoom : ZoomSteps) {
            const IntRect whole{0, 0, width, 2};
            const IntRect limit{0, 0, 200000, 100};
            const std::string what = std::to_string(width) + " at " + std::to_string(zoom);
            CImageBuffer rendered;
            IntPoint origin;
            ASSERT_TRUE(RenderZoomed(image, whole, limit, zoom, rendered, origin)) << what;
            const auto expected = [&](int32_t x, int32_t, uint8_t* want) {
                const int32_t sx = SourceIndex(x, zoom, width);
                want[0] = want[1] = want[2] = sx == width - 1 ? 0xEE : uint8_t(1 + sx % 200);
            };
            ExpectPixels(rendered, origin, 1, expected, what);
            // The alpha renderer reads the grey rows converted to BGRA, into buffers of the row's length.
            ASSERT_TRUE(RenderZoomedAlpha(image, nullptr, whole, limit, zoom, rendered, origin, ZoomedAlphaStyle{}))
                << what;
            ExpectPixels(rendered, origin, 3, expected, what + " through the alpha renderer");
        }
    }
}

}  // namespace
