// What text and the drawing contexts share: the text settings a context keeps in its state, the
// record of one glyph's metrics, and the render target through which the text engine hands glyphs
// to a context. Text and contexts both include this header, and neither includes the other for it.
#pragma once

#include "drawing/geometry/curve_fit.h"
#include "drawing/geometry/path.h"
#include "imagecore/geometry/matrix3.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"

class IFont;

// The guide a text is laid along (the caller's object): counted, and a fitting guide.
class CTextGuide : public CRefCounted, public IFitGuide {};

struct TextSettings {
    IFont* font = nullptr;
    DoublePoint origin;
    CTextGuide* baseLine = nullptr;
    CRefCounted* warp = nullptr;  // present: glyphs bend along the base line
    bool bend = false;
    double textScale = 1.0;
};

// One glyph's metrics: the advance is (values[4], values[5]); the rest is the font's own.
struct GlyphRecord {
    double values[6] = {};
};

// How the text engine hands glyphs to a context.
class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    // Fills, then strokes with the width in device units; true when both succeeded.
    virtual bool RenderPath(IPathIterator* path, const CMatrix3* transform, double flatness) = 0;
    // An 8-bit coverage image painted with the fill paint at the point (canvas space).
    virtual bool DrawMaskAt(CImageBuffer& mask, const DoublePoint& point) = 0;
    virtual bool CanDrawGlyphBitmaps() = 0;
    virtual bool AcceptsGlyphs() { return true; }
};
