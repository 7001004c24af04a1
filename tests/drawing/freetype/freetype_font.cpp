#include "freetype_font.h"

#include <cstring>

namespace drawing_test {

namespace {

constexpr double kFixed26_6 = 64.0;

DoublePoint ToPage(const FT_Vector* v) { return {v->x / kFixed26_6, -v->y / kFixed26_6}; }

struct OutlineBuilder {
    CPath* path;
    bool open = false;
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    if (b->open) b->path->Close(nullptr);
    b->path->MoveTo(ToPage(to), nullptr);
    b->open = true;
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->path->LineTo(ToPage(to), nullptr);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->path->QuadTo(ToPage(control), ToPage(to), nullptr);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->path->CubicTo(ToPage(c1), ToPage(c2), ToPage(to), nullptr);
    return 0;
}

}  // namespace

CFreeTypeFont::CFreeTypeFont(const std::string& file, int32_t pixels) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return;
    }
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0 || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) {
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
    }
}

CFreeTypeFont::~CFreeTypeFont() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool CFreeTypeFont::Load(uint32_t code) {
    if (!face_) return false;
    const FT_UInt index = FT_Get_Char_Index(face_, code);
    if (index == 0 && code != 0) return false;
    return FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
}

double CFreeTypeFont::Advance(uint32_t code) { return Load(code) ? face_->glyph->advance.x / kFixed26_6 : 0; }

bool CFreeTypeFont::IsBlankGlyph(uint32_t code) { return Load(code) && face_->glyph->outline.n_points == 0; }

bool CFreeTypeFont::GetGlyph(uint32_t code, GlyphRecord& record) {
    if (!Load(code)) return false;
    record = {};
    record.values[4] = face_->glyph->advance.x / kFixed26_6;
    record.values[5] = 0;
    return true;
}

bool CFreeTypeFont::GetGlyphPath(uint32_t code, CPath*& path) {
    path = nullptr;
    if (!Load(code)) return false;
    if (face_->glyph->outline.n_points == 0) return true;
    path = CreatePath();
    OutlineBuilder builder{path};
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &builder) != 0) {
        ReleasePath(path);
        path = nullptr;
        return false;
    }
    if (builder.open) path->Close(nullptr);
    return true;
}

bool CFreeTypeFont::Render(uint32_t code, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t& left,
                           int32_t& top) {
    if (!Load(code) || FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    width = static_cast<int32_t>(bitmap.width);
    height = static_cast<int32_t>(bitmap.rows);
    left = face_->glyph->bitmap_left;
    top = -face_->glyph->bitmap_top;
    pixels.assign(static_cast<std::size_t>(width * height), 0);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * width, bitmap.buffer + y * bitmap.pitch, static_cast<std::size_t>(width));
    return true;
}

void CFreeTypeFont::GetGlyphBitmapSize(int32_t& width, int32_t& height, uint32_t code, const CMatrix3&) {
    std::vector<uint8_t> pixels;
    int32_t left = 0, top = 0;
    width = height = 0;
    Render(code, pixels, width, height, left, top);
}

bool CFreeTypeFont::RenderGlyphBitmap(uint32_t code, CImageBuffer& image, DoublePoint& origin, int32_t,
                                      const CMatrix3&) {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, left = 0, top = 0;
    if (!Render(code, pixels, width, height, left, top) || width <= 0 || height <= 0) return false;
    if (image.Create(width, height, keFormatGrey).GetCode() != 0) return false;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        image.GetRowAddress(y, &row);
        std::memcpy(row, pixels.data() + y * width, static_cast<std::size_t>(width));
    }
    origin = {static_cast<double>(left), static_cast<double>(top)};
    return true;
}

bool CFreeTypeFont::GetAdvances(double* pairs, int32_t count, CTextString& text) {
    text.Rewind();
    for (int32_t i = 0; i < count; ++i) {
        pairs[2 * i] = Advance(text.Next());
        pairs[2 * i + 1] = 0;
    }
    return true;
}

}  // namespace drawing_test
