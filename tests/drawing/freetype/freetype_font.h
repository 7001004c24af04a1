// A test font backed by FreeType (Debian's package) over DejaVu Sans: glyph outlines for the
// engine to fill, FreeType's own anti-aliased bitmaps for the glyph-bitmap path and for
// comparison, and unhinted advances. Test code only, native builds only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "drawing/text/text.h"
#include "imagecore/image/image_buffer.h"

namespace drawing_test {

class CFreeTypeFont : public IFont {
public:
    // Pixel size of the em square.
    CFreeTypeFont(const std::string& file, int32_t pixels);
    ~CFreeTypeFont() override;
    bool IsOpen() const { return face_ != nullptr; }

    bool PrefersBitmaps() override { return false; }
    bool IsBlankGlyph(uint32_t code) override;
    bool SupportsGlyphBitmaps() override { return true; }
    bool GetGlyph(uint32_t code, GlyphRecord& record) override;
    bool GetGlyphPath(uint32_t code, CPath*& path) override;
    void GetGlyphBitmapSize(int32_t& width, int32_t& height, uint32_t code, const CMatrix3& transform) override;
    bool RenderGlyphBitmap(uint32_t code, CImageBuffer& image, DoublePoint& origin, int32_t antialias,
                           const CMatrix3& transform) override;
    bool GetAdvances(double* pairs, int32_t count, CTextString& text) override;
    FontDescription GetLogFont() override { return {0}; }
    void SetScale(double) override {}

    // FreeType's coverage of the glyph and where its top-left pixel lies relative to the pen.
    bool Render(uint32_t code, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t& left, int32_t& top);
    double Advance(uint32_t code);

private:
    bool Load(uint32_t code);

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace drawing_test
