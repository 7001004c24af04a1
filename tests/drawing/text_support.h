// Text fixtures: a synthetic box font (every glyph a filled box, advances in whole pixels, glyph
// bitmaps of a chosen size), and two guides a text can be laid along, a straight line and a circle.
#pragma once

#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

#include "drawing/text/text.h"
#include "imagecore/image/image_buffer.h"

namespace drawing_test {

class CBoxFont : public IFont {
public:
    static constexpr uint32_t kMissing = 0xFFFF;  // a code the font has no glyph for
    static constexpr uint32_t kBlank = ' ';

    double advance = 10;   // along the base line, in glyph units
    double height = 8;     // the box stands on the base line, from y -height to 0
    int32_t bitmapSize = 8;
    bool prefersBitmaps = false;
    uint8_t charSet = 0;
    std::vector<uint32_t> codes;  // every glyph asked for
    int32_t bitmapsRendered = 0;
    int32_t outlinesGiven = 0;
    double scale = 0;

    bool PrefersBitmaps() override { return prefersBitmaps; }
    bool IsBlankGlyph(uint32_t code) override { return code == kBlank; }
    bool SupportsGlyphBitmaps() override { return true; }
    bool GetGlyph(uint32_t code, GlyphRecord& record) override {
        if (code == kMissing) return false;
        codes.push_back(code);
        record = {};
        record.values[4] = advance;
        return true;
    }
    bool GetGlyphPath(uint32_t code, CPath*& path) override {
        path = nullptr;
        if (code == kMissing) return false;
        if (code == kBlank) return true;
        ++outlinesGiven;
        path = CreateRectPath(1, -height, advance - 1, 0);
        return path != nullptr;
    }
    void GetGlyphBitmapSize(int32_t& width, int32_t& height, uint32_t, const CMatrix3&) override {
        width = bitmapSize;
        height = bitmapSize;
    }
    bool RenderGlyphBitmap(uint32_t, CImageBuffer& image, DoublePoint& origin, int32_t, const CMatrix3&) override {
        ++bitmapsRendered;
        if (image.Create(bitmapSize, bitmapSize, keFormatGrey).GetCode() != 0) return false;
        for (int32_t y = 0; y < bitmapSize; ++y) {
            uint8_t* row = nullptr;
            image.GetRowAddress(y, &row);
            for (int32_t x = 0; x < bitmapSize; ++x) row[x] = 255;
        }
        origin = {0, -static_cast<double>(bitmapSize)};
        return true;
    }
    bool GetAdvances(double* pairs, int32_t count, CTextString&) override {
        for (int32_t i = 0; i < count; ++i) {
            pairs[2 * i] = advance;
            pairs[2 * i + 1] = 0;
        }
        return true;
    }
    FontDescription GetLogFont() override { return {charSet}; }
    void SetScale(double s) override { scale = s; }
};

// A horizontal line at height y, y down: the normal points down the page.
class CStraightGuide : public CTextGuide {
public:
    explicit CStraightGuide(double y) : y_(y) {}
    void SetPosition(double x) override { x_ = x; }
    DoublePoint Point() override { return {x_, y_}; }
    DoublePoint Normal() override { return {0, 1}; }

private:
    double x_ = 0;
    double y_;
};

// A circle walked clockwise on the page (y down) from its top; the normal points inward, so
// glyphs standing on the base line stand outside it.
class CCircleGuide : public CTextGuide {
public:
    CCircleGuide(double cx, double cy, double r) : cx_(cx), cy_(cy), r_(r) {}
    void SetPosition(double s) override { angle_ = -std::numbers::pi / 2 + s / r_; }
    DoublePoint Point() override { return {cx_ + r_ * std::cos(angle_), cy_ + r_ * std::sin(angle_)}; }
    DoublePoint Normal() override { return {-std::cos(angle_), -std::sin(angle_)}; }
    double Angle() const { return angle_; }

private:
    double cx_, cy_, r_;
    double angle_ = 0;
};

}  // namespace drawing_test
