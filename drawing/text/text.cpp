#include "drawing/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "drawing/context/draw_context.h"
#include "drawing/geometry/curve_fit.h"
#include "drawing/geometry/pipeline.h"
#include "platform/code_pages.h"

namespace {

constexpr double kQuarterTurn = 1.570795;  // the rotation that stands a glyph on its normal
constexpr double kGlyphFlatness = 0.05;
constexpr double kBentGlyphFlatness = 1e-6;
constexpr int64_t kDefaultGlyphBitmapLimit = 1048576;

struct CharsetEntry {
    uint8_t charSet;
    uint32_t codePage;
};

constexpr CharsetEntry kCharsets[] = {
    {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {255, 1},
};

// Sets the string's code page from the font when it has none; the destructor puts 0 back unless
// the setting is to stay.
class CCodePageOnDemand {
public:
    CCodePageOnDemand(CTextString& text, IFont& font, bool keep) : text_(text) {
        if (text.GetCodePage() == 0) {
            text.SetCodePage(CharsetToCodePage(font.GetLogFont().charSet));
            set_ = !keep;
        }
    }
    CCodePageOnDemand(const CCodePageOnDemand&) = delete;
    CCodePageOnDemand& operator=(const CCodePageOnDemand&) = delete;
    ~CCodePageOnDemand() {
        if (set_) text_.SetCodePage(0);
    }

private:
    CTextString& text_;
    bool set_ = false;
};

struct PathHolder {
    CPath* path = nullptr;
    ~PathHolder() {
        if (path) ReleasePath(path);
    }
};

}  // namespace

uint32_t CharsetToCodePage(uint8_t charSet) {
    for (const CharsetEntry& entry : kCharsets)
        if (entry.charSet == charSet) return entry.codePage;
    return 0;
}

CTextString::CTextString(const char* text, uint32_t codePage) : kind_(keTextBytes), bytes_(text ? text : "") {
    SetCodePage(codePage);
}

CTextString::CTextString(const char16_t* text) : kind_(keTextWide), wide_(text ? text : u"") {}

uint32_t CTextString::SetCodePage(uint32_t codePage) {
    const uint32_t old = codePage_;
    codePage_ = codePage;
    singleByte_ = false;
    length_ = -1;
    if (kind_ == keTextBytes) {
        platform::LeadByteRanges ranges;
        platform::GetLeadByteRanges(codePage, ranges);
        singleByte_ = std::all_of(ranges.begin(), ranges.end(), [](uint8_t b) { return b == 0; });
    }
    return old;
}

uint32_t CTextString::Next() {
    if (kind_ != keTextBytes) {
        const char16_t unit = wide_[cursor_];
        if (unit == 0) return 0;
        ++cursor_;
        return unit;
    }
    const auto lead = static_cast<uint8_t>(bytes_[cursor_]);
    if (lead == 0) return 0;
    if (!singleByte_ && platform::IsLeadByte(codePage_, lead)) {
        const auto trail = static_cast<uint8_t>(bytes_[cursor_ + 1]);
        // A lead byte just before the terminator has no trail: it stands alone and the terminator
        // stays to end the string.
        if (trail != 0) {
            cursor_ += 2;
            return uint32_t{lead} * 256 + trail;
        }
    }
    ++cursor_;
    return lead;
}

int32_t CTextString::GetLength() {
    if (length_ >= 0) return length_;
    if (kind_ != keTextBytes) {
        length_ = static_cast<int32_t>(std::char_traits<char16_t>::length(wide_));
    } else if (singleByte_) {
        length_ = static_cast<int32_t>(std::strlen(bytes_));
    } else {
        const std::size_t saved = cursor_;
        cursor_ = 0;
        int32_t count = 0;
        while (Next() != 0) ++count;
        cursor_ = saved;
        length_ = count;
    }
    return length_;
}

uint32_t NextTextChar(CTextString& text) { return text.Next(); }

bool GlyphBitmapFits(int32_t width, int32_t height, int32_t factor, int32_t limit) {
    const int64_t allowed = limit == 0 ? kDefaultGlyphBitmapLimit : limit;
    const int64_t bytes = int64_t{std::max(width, 0)} * std::max(height, 0) * factor / 8;
    return bytes <= allowed;
}

CTextOutline::CTextOutline(const RenderQuality& quality, const TextSettings& settings, const CMatrix3& deviceTransform)
    : pen_(settings.origin), device_(deviceTransform), quality_(quality), settings_(settings) {
    if (settings_.font) settings_.font->AddRef();
}

CTextOutline::~CTextOutline() {
    if (settings_.font) settings_.font->Release();
}

bool CTextOutline::DrawGlyph(uint32_t code, bool atPen, const CMatrix3& transform) {
    IFont& font = *settings_.font;
    CMatrix3 m;
    CMatrix3::Multiply(&m, &device_, &transform);
    const int32_t factor = quality_.supersampling == 1 ? 1 : 8;
    bool bitmap = target_->AcceptsGlyphs() && target_->CanDrawGlyphBitmaps() && CMatrix3::IsAffine(m) &&
                  font.SupportsGlyphBitmaps();
    if (bitmap) {
        int32_t width = 0, height = 0;
        font.GetGlyphBitmapSize(width, height, code, m);
        bitmap = GlyphBitmapFits(width, height, factor, quality_.glyphBitmapLimit);
    }
    GlyphRecord record;
    if (!font.GetGlyph(code, record)) return false;
    bool ok = true;
    if (bitmap) {
        if (!font.IsBlankGlyph(code)) {
            CMatrix3 glyphTransform = m;
            glyphTransform.m[0][1] = -glyphTransform.m[0][1];
            glyphTransform.m[1][0] = -glyphTransform.m[1][0];
            CImageBuffer image;
            DoublePoint origin;
            if (!font.RenderGlyphBitmap(code, image, origin, factor, glyphTransform)) return false;
            DoublePoint at = atPen ? pen_ : DoublePoint{0, 0};
            CMatrix3::TransformPoint(&m, at);
            ok = target_->DrawMaskAt(image, DoublePoint{at.x + origin.x, at.y + origin.y});
        }
    } else {
        CMatrix3 place = CMatrix3::kIdentity;
        if (atPen) CMatrix3::Translate(&place, pen_.x, pen_.y);
        else place = transform;
        PathHolder glyph;
        if (quality_.scanOption == 0 && font.GetGlyphPath(code, glyph.path) && glyph.path) {
            IteratorRef iterator(CreatePathIterator(glyph.path));
            ok = iterator && target_->RenderPath(iterator.Get(), &place, kGlyphFlatness);
        }
    }
    pen_.x += record.values[4] * settings_.textScale;
    pen_.y += record.values[5] * settings_.textScale;
    return ok;
}

bool CTextOutline::LayAlongGuide(CTextString& text) {
    IFont* font = settings_.font;
    if (!font) return true;
    const int32_t count = text.GetLength();
    if (count <= 0) return true;
    std::vector<double> advances;
    try {
        advances.assign(static_cast<std::size_t>(count) * 2, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    text.Rewind();
    if (!font->GetAdvances(advances.data(), count, text)) return false;
    text.Rewind();
    const bool bend = settings_.bend || settings_.warp;
    CTextGuide& guide = *settings_.baseLine;
    double x = pen_.x;
    const double y0 = pen_.y;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        const uint32_t code = text.Next();
        if (code == 0) break;
        const double advance = advances[static_cast<std::size_t>(2 * i)];
        GlyphRecord record;
        PathHolder glyph;
        if (!font->GetGlyph(code, record) || !font->GetGlyphPath(code, glyph.path)) break;
        guide.SetPosition(x + advance / 2);
        const DoublePoint p = guide.Point();
        const DoublePoint n = guide.Normal();
        const double half = settings_.textScale * record.values[4] / 2;
        if (glyph.path) {
            if (bend) {
                CMatrix3 shift = CMatrix3::kIdentity;
                CMatrix3::Translate(&shift, -half, 0);
                CMatrix3::Translate(&shift, x + advance / 2, y0);
                IteratorRef iterator(CreatePathIterator(glyph.path));
                IteratorRef bent(iterator ? CreateCubicFitStage(iterator.Get(), guide, &shift, false) : nullptr);
                ok = bent && target_->RenderPath(bent.Get(), nullptr, kBentGlyphFlatness);
            } else {
                CMatrix3 place = CMatrix3::kIdentity;
                CMatrix3::Rotate(&place, std::atan2(n.y, n.x) - kQuarterTurn);
                CMatrix3::Translate(&place, p.x, p.y);
                CMatrix3::Translate(&place, n.x * y0, n.y * y0);
                CMatrix3::Translate(&place, -(half * n.y), half * n.x);
                pen_ = {0, 0};
                ok = DrawGlyph(code, false, place);
            }
        }
        x += advance;
    }
    pen_ = {x, y0};
    return ok;
}

bool CTextOutline::DrawString(CTextString& text) {
    if (!target_) return false;
    if (!settings_.font) return true;
    CCodePageOnDemand codePage(text, *settings_.font, false);
    text.Rewind();
    if (settings_.baseLine) return LayAlongGuide(text);
    for (uint32_t code = text.Next(); code != 0; code = text.Next())
        if (!DrawGlyph(code, true, CMatrix3::kIdentity)) return false;
    return true;
}

bool CDrawContext::DrawText(CTextString& text) {
    if (!state_.text.font || (!state_.fillPaint && !state_.strokePaint)) return true;
    const double largest = std::max({std::fabs(state_.deviceTransform.m[0][0]), std::fabs(state_.deviceTransform.m[0][1]),
                                     std::fabs(state_.deviceTransform.m[1][0]), std::fabs(state_.deviceTransform.m[1][1])});
    state_.text.font->SetScale(largest);
    auto outline = std::unique_ptr<CTextOutline>(new (std::nothrow) CTextOutline(state_.quality, state_.text, state_.deviceTransform));
    if (!outline) return false;
    outline->SetTarget(this);
    const bool ok = outline->DrawString(text);
    state_.text.origin = outline->GetPosition();
    return ok;
}

int32_t CDrawContext::GetGlyphMetrics(GlyphRecord* records, int32_t maximum, CTextString& text) {
    if (!state_.text.font) return -1;
    CCodePageOnDemand codePage(text, *state_.text.font, true);
    const int32_t count = std::max(0, std::min(text.GetLength(), maximum));
    text.Rewind();
    for (int32_t i = 0; i < count; ++i) {
        GlyphRecord record;
        if (!state_.text.font->GetGlyph(text.Next(), record)) return -1;
        record.values[4] *= state_.text.textScale;
        record.values[5] *= state_.text.textScale;
        if (records) records[i] = record;
    }
    return count;
}
