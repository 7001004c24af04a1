// Text drawn glyph by glyph from the client's font: each character code of a text string is looked
// up in the font and handed to a render target either as an 8-bit glyph bitmap or as an outline
// path that is filled and stroked. Glyphs advance a pen along a straight base line, or are laid
// along a guide, rotated or bent. Byte strings are split by their code page's lead bytes; a lead
// byte with nothing after it reads as itself, and the string ends there.
// Fonts and guides are the caller's objects, counted; a text outline lives for one DrawText.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/path.h"
#include "drawing/text/glyph_types.h"
#include "imagecore/geometry/matrix3.h"
#include "imagecore/image/image_buffer.h"

class CTextString;

// The part of the platform's font record the engine reads.
struct FontDescription {
    uint8_t charSet = 0;
};

class IFont : public CRefCounted {
public:
    // Whether the font would rather draw glyph bitmaps (asked when the quality does not allow them).
    virtual bool PrefersBitmaps() = 0;
    // Nothing to draw as a bitmap.
    virtual bool IsBlankGlyph(uint32_t code) = 0;
    virtual bool SupportsGlyphBitmaps() = 0;
    virtual bool GetGlyph(uint32_t code, GlyphRecord& record) = 0;
    // The outline in glyph space (y down, origin on the base line); null for a blank glyph. The
    // caller owns one reference.
    virtual bool GetGlyphPath(uint32_t code, CPath*& path) = 0;
    virtual void GetGlyphBitmapSize(int32_t& width, int32_t& height, uint32_t code, const CMatrix3& transform) = 0;
    // An 8-bit coverage image and the position of its top-left pixel relative to the pen.
    virtual bool RenderGlyphBitmap(uint32_t code, CImageBuffer& image, DoublePoint& origin, int32_t antialias,
                                   const CMatrix3& transform) = 0;
    // One pair per character; the first is the advance along the base line.
    virtual bool GetAdvances(double* pairs, int32_t count, CTextString& text) = 0;
    virtual FontDescription GetLogFont() = 0;
    virtual void SetScale(double scale) = 0;
};

enum ETextKind : int32_t { keTextWide = 0, keTextBytes = 1 };

class CTextString {
public:
    CTextString(const char* text, uint32_t codePage = 0);
    CTextString(const char16_t* text);

    // The next character code, 0 at the end (the cursor then stays).
    uint32_t Next();
    void Rewind() { cursor_ = 0; }
    int32_t GetLength();
    // The previous code page.
    uint32_t SetCodePage(uint32_t codePage);
    uint32_t GetCodePage() const { return codePage_; }
    bool IsBytes() const { return kind_ == keTextBytes; }

private:
    int32_t kind_;
    const char* bytes_ = nullptr;
    const char16_t* wide_ = nullptr;
    std::size_t cursor_ = 0;
    int32_t length_ = -1;
    uint32_t codePage_ = 0;
    bool singleByte_ = false;
};

uint32_t NextTextChar(CTextString& text);
uint32_t CharsetToCodePage(uint8_t charSet);

class CTextOutline : public CRefCounted {
public:
    CTextOutline(const RenderQuality& quality, const TextSettings& settings, const CMatrix3& deviceTransform);
    ~CTextOutline() override;
    bool DrawString(CTextString& text);
    void SetTarget(IRenderTarget* target) { target_ = target; }
    IRenderTarget* GetTarget() const { return target_; }
    void SetPosition(const DoublePoint& point) { pen_ = point; }
    DoublePoint GetPosition() const { return pen_; }

private:
    bool DrawGlyph(uint32_t code, bool atPen, const CMatrix3& transform);
    bool LayAlongGuide(CTextString& text);

    DoublePoint pen_;
    IRenderTarget* target_ = nullptr;
    CMatrix3 device_;
    RenderQuality quality_;
    TextSettings settings_;
};

// The bytes a glyph bitmap of this size takes at the antialias factor (1 or 8) fits the limit
// (0 meaning 1,048,576).
bool GlyphBitmapFits(int32_t width, int32_t height, int32_t factor, int32_t limit);
