#include "imagecore/colour/colour_ref.h"

#include <cstdlib>

#include "imagecore/colour/colour_spaces.h"
#include "imagecore/colour/palette_match.h"

namespace {

constexpr uint32_t Wide(int32_t value) { return (static_cast<uint32_t>(value) & 0xFF) * 257; }

uint32_t EntryRed(uint32_t entry) { return (entry >> 16) & 0xFF; }
uint32_t EntryGreen(uint32_t entry) { return (entry >> 8) & 0xFF; }
uint32_t EntryBlue(uint32_t entry) { return entry & 0xFF; }

int32_t Nearest(uint32_t red, uint32_t green, uint32_t blue, int32_t count, const uint32_t* palette) {
    return FindNearestPaletteEntry(static_cast<int32_t>(red), static_cast<int32_t>(green), static_cast<int32_t>(blue),
                                   reinterpret_cast<const uint8_t*>(palette), count, 4);
}

}  // namespace

CColorRef::CColorRef(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t count, const uint32_t* palette) {
    SetRGBA(red, green, blue, alpha, count, palette);
}

void CColorRef::SetFromBGRPixel(const uint8_t* pixel, int32_t count, const uint32_t* palette) {
    SetRGBA(pixel[2], pixel[1], pixel[0], 255, count, palette);
}

void CColorRef::SetColorRef(ColorRefWord colour, int32_t count, const uint32_t* palette) {
    SetRGBA(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255, count, palette);
}

void CColorRef::SetRGB(int32_t red, int32_t green, int32_t blue, int32_t count, const uint32_t* palette) {
    SetRGBA(red, green, blue, 255, count, palette);
}

void CColorRef::SetFromBGRAPixel(const uint8_t* pixel, int32_t count, const uint32_t* palette) {
    SetRGBA(pixel[2], pixel[1], pixel[0], pixel[3], count, palette);
}

void CColorRef::SetPackedRGBA(uint32_t packed, int32_t count, const uint32_t* palette) {
    SetRGBA(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24, count, palette);
}

void CColorRef::SetRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t count,
                        const uint32_t* palette) {
    indexed_ = palette != nullptr;
    if (palette) {
        index_ = static_cast<int16_t>(Nearest(red & 0xFF, green & 0xFF, blue & 0xFF, count, palette));
        const uint32_t entry = count > 0 ? palette[index_] : 0;
        red_ = EntryRed(entry) * 257;
        green_ = EntryGreen(entry) * 257;
        blue_ = EntryBlue(entry) * 257;
    } else {
        red_ = Wide(red);
        green_ = Wide(green);
        blue_ = Wide(blue);
    }
    alpha_ = Wide(alpha);
    valid_ = true;
}

void CColorRef::SetIndex(int32_t index, int32_t count, const uint32_t* palette) { SetIndexAlpha(index, 255, count, palette); }

void CColorRef::SetIndexAlpha(int32_t index, int32_t alpha, int32_t count, const uint32_t* palette) {
    index_ = index;
    indexed_ = true;
    valid_ = palette && index >= 0 && index < count;
    if (valid_) {
        red_ = EntryRed(palette[index]) * 257;
        green_ = EntryGreen(palette[index]) * 257;
        blue_ = EntryBlue(palette[index]) * 257;
    }
    alpha_ = Wide(alpha);
}

void CColorRef::SetFromGreyPixel(const uint8_t* pixel) { SetGrey(pixel[0]); }
void CColorRef::SetGrey(int32_t grey) { SetRGBA(grey, grey, grey, 255); }
void CColorRef::SetFromGreyAPixel(const uint8_t* pixel) { SetGreyAlpha(pixel[0], pixel[1]); }
void CColorRef::SetGreyAlpha(int32_t grey, int32_t alpha) { SetRGBA(grey, grey, grey, alpha); }
void CColorRef::SetAlpha(int32_t alpha) { alpha_ = Wide(alpha); }

CColorRef& CColorRef::Copy(const CColorRef& other) {
    valid_ = other.valid_;
    indexed_ = other.indexed_;
    red_ = other.red_;
    green_ = other.green_;
    blue_ = other.blue_;
    alpha_ = other.alpha_;
    index_ = other.index_;
    return *this;
}

// ---- readers

CErrorResult CColorRef::GetRGBA(int32_t& red, int32_t& green, int32_t& blue, int32_t& alpha, int32_t count,
                                const uint32_t* palette) const {
    uint32_t r, g, b;
    if (palette) {
        if (valid_) {
            const uint32_t entry = count > 0 ? palette[Nearest(Red8(), Green8(), Blue8(), count, palette)] : 0;
            r = EntryRed(entry), g = EntryGreen(entry), b = EntryBlue(entry);
        } else if (indexed_ && index_ >= 0 && index_ < count) {
            r = EntryRed(palette[index_]), g = EntryGreen(palette[index_]), b = EntryBlue(palette[index_]);
        } else {
            return CErrorResult(keErrBadArgument);
        }
    } else {
        if (!valid_) return CErrorResult(keErrBadArgument);
        r = Red8(), g = Green8(), b = Blue8();
    }
    red = static_cast<int32_t>(r);
    green = static_cast<int32_t>(g);
    blue = static_cast<int32_t>(b);
    alpha = static_cast<int32_t>(Alpha8());
    return {};
}

CErrorResult CColorRef::GetRGBA(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha, int32_t count,
                                const uint32_t* palette) const {
    int32_t r, g, b, a;
    CErrorResult result = GetRGBA(r, g, b, a, count, palette);
    if (result.GetCode()) return result;
    red = static_cast<uint8_t>(r), green = static_cast<uint8_t>(g), blue = static_cast<uint8_t>(b);
    alpha = static_cast<uint8_t>(a);
    return result;
}

namespace {

// One channel of GetRGBA, the failure consumed.
template <int Channel>
int32_t ChannelOf(const CColorRef& colour, int32_t count, const uint32_t* palette) {
    int32_t c[4];
    if (colour.GetRGBA(c[0], c[1], c[2], c[3], count, palette).GetCode()) return -1;
    return c[Channel];
}

}  // namespace

int32_t CColorRef::GetRed(int32_t count, const uint32_t* palette) const { return ChannelOf<0>(*this, count, palette); }
int32_t CColorRef::GetGreen(int32_t count, const uint32_t* palette) const { return ChannelOf<1>(*this, count, palette); }
int32_t CColorRef::GetBlue(int32_t count, const uint32_t* palette) const { return ChannelOf<2>(*this, count, palette); }
int32_t CColorRef::GetAlpha(int32_t count, const uint32_t* palette) const { return ChannelOf<3>(*this, count, palette); }

CErrorResult CColorRef::ToBGRPixel(uint8_t* pixel, int32_t count, const uint32_t* palette) const {
    uint8_t r, g, b, a;
    CErrorResult result = GetRGBA(r, g, b, a, count, palette);
    if (result.GetCode()) return result;
    pixel[0] = b, pixel[1] = g, pixel[2] = r;
    return result;
}

CErrorResult CColorRef::ToBGRAPixel(uint8_t* pixel, int32_t count, const uint32_t* palette) const {
    uint8_t r, g, b, a;
    CErrorResult result = GetRGBA(r, g, b, a, count, palette);
    if (result.GetCode()) return result;
    pixel[0] = b, pixel[1] = g, pixel[2] = r, pixel[3] = a;
    return result;
}

CErrorResult CColorRef::GetColorRef(ColorRefWord& colour, int32_t count, const uint32_t* palette) const {
    int32_t r, g, b, a;
    CErrorResult result = GetRGBA(r, g, b, a, count, palette);
    if (result.GetCode()) return result;
    colour = static_cast<ColorRefWord>(r + g * 256 + b * 65536);
    return result;
}

CErrorResult CColorRef::GetRGB(uint8_t& red, uint8_t& green, uint8_t& blue, int32_t count,
                               const uint32_t* palette) const {
    uint8_t alpha;
    return GetRGBA(red, green, blue, alpha, count, palette);
}

CErrorResult CColorRef::GetRGB(int32_t& red, int32_t& green, int32_t& blue, int32_t count,
                               const uint32_t* palette) const {
    int32_t alpha;
    return GetRGBA(red, green, blue, alpha, count, palette);
}

CErrorResult CColorRef::GetPackedRGBA(uint32_t& packed, int32_t count, const uint32_t* palette) const {
    int32_t r, g, b, a;
    CErrorResult result = GetRGBA(r, g, b, a, count, palette);
    if (result.GetCode()) return result;
    packed = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
             static_cast<uint32_t>(a) << 24;
    return result;
}

CErrorResult CColorRef::GetIndexAlpha(int32_t& index, int32_t& alpha, int32_t count, const uint32_t* palette) const {
    if (palette && valid_) {
        const bool storedFits = indexed_ && index_ >= 0 && index_ < count && EntryRed(palette[index_]) == Red8() &&
                                EntryGreen(palette[index_]) == Green8() && EntryBlue(palette[index_]) == Blue8();
        index = storedFits ? index_ : Nearest(Red8(), Green8(), Blue8(), count, palette);
    } else if (indexed_) {
        index = index_;
    } else {
        return CErrorResult(keErrBadArgument);
    }
    alpha = static_cast<int32_t>(Alpha8());
    return {};
}

CErrorResult CColorRef::GetIndexAlpha(uint8_t& index, uint8_t& alpha, int32_t count, const uint32_t* palette) const {
    int32_t i, a;
    CErrorResult result = GetIndexAlpha(i, a, count, palette);
    if (result.GetCode()) return result;
    index = static_cast<uint8_t>(i), alpha = static_cast<uint8_t>(a);
    return result;
}

CErrorResult CColorRef::GetIndex(int32_t& index, int32_t count, const uint32_t* palette) const {
    int32_t alpha;
    return GetIndexAlpha(index, alpha, count, palette);
}

CErrorResult CColorRef::GetIndex(uint8_t& index, int32_t count, const uint32_t* palette) const {
    uint8_t alpha;
    return GetIndexAlpha(index, alpha, count, palette);
}

CErrorResult CColorRef::GetGreyAlpha(int32_t& grey, int32_t& alpha) const {
    if (!valid_) return CErrorResult(keErrBadArgument);
    grey = Grey8();
    alpha = static_cast<int32_t>(Alpha8());
    return {};
}

CErrorResult CColorRef::GetGreyAlpha(uint8_t& grey, uint8_t& alpha) const {
    int32_t g, a;
    CErrorResult result = GetGreyAlpha(g, a);
    if (result.GetCode()) return result;
    grey = static_cast<uint8_t>(g), alpha = static_cast<uint8_t>(a);
    return result;
}

CErrorResult CColorRef::GetGrey(int32_t& grey) const {
    int32_t alpha;
    return GetGreyAlpha(grey, alpha);
}

CErrorResult CColorRef::GetGrey(uint8_t& grey) const {
    uint8_t alpha;
    return GetGreyAlpha(grey, alpha);
}

CErrorResult CColorRef::ToGreyAPixel(uint8_t* pixel) const { return GetGreyAlpha(pixel[0], pixel[1]); }

void CColorRef::Get16BitRGBA(uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha) const {
    red = red_, green = green_, blue = blue_, alpha = alpha_;
}

uint16_t CColorRef::GetGrey16() const { return static_cast<uint16_t>((77 * red_ + 151 * green_ + 28 * blue_) >> 8); }

// ---- matching

CColorRef::MatchTest CColorRef::TestOfMode(int32_t mode) {
    switch (mode) {
        case keMatchAny: return &CColorRef::TestAny;
        case keMatchColour: return &CColorRef::TestColour;
        case keMatchHueSaturation: return &CColorRef::TestHueSaturation;
        case keMatchBrightness: return &CColorRef::TestBrightness;
        case keMatchTransparency: return &CColorRef::TestTransparency;
        case keMatchAlpha: return &CColorRef::TestAlpha;
        case keMatchHue: return &CColorRef::TestHue;
        default: return nullptr;
    }
}

bool CColorRef::TestColour(int32_t tolerance, const CColorRef& other) const {
    const int32_t e = tolerance * 255 / 200;
    return std::abs(int32_t(Blue8()) - int32_t(other.Blue8())) <= e &&
           std::abs(int32_t(Green8()) - int32_t(other.Green8())) <= e &&
           std::abs(int32_t(Red8()) - int32_t(other.Red8())) <= e;
}

bool CColorRef::TestHueSaturation(int32_t tolerance, const CColorRef& other) const {
    int32_t h1, s1, l1, h2, s2, l2;
    RgbToHls(int32_t(Red8()), int32_t(Green8()), int32_t(Blue8()), h1, s1, l1);
    RgbToHls(int32_t(other.Red8()), int32_t(other.Green8()), int32_t(other.Blue8()), h2, s2, l2);
    int32_t d = h2 - h1;
    if (d < -120) d += 240;
    if (d > 120) d -= 240;
    return std::abs(d) <= tolerance * 120 / 200 && std::abs(s1 - s2) <= tolerance * 255 / 200;
}

bool CColorRef::TestBrightness(int32_t tolerance, const CColorRef& other) const {
    const int32_t a = int32_t(30 * Red8() + 59 * Green8() + 11 * Blue8());
    const int32_t b = int32_t(30 * other.Red8() + 59 * other.Green8() + 11 * other.Blue8());
    return std::abs(a - b) <= (tolerance * 255) / 2;
}

bool CColorRef::TestAlpha(int32_t tolerance, const CColorRef& other) const {
    return std::abs(int32_t(Alpha8()) - int32_t(other.Alpha8())) <= tolerance * 255 / 200;
}

bool CColorRef::TestHue(int32_t tolerance, const CColorRef& other) const {
    int32_t h1, s1, l1, h2, s2, l2;
    RgbToHls(int32_t(Red8()), int32_t(Green8()), int32_t(Blue8()), h1, s1, l1);
    RgbToHls(int32_t(other.Red8()), int32_t(other.Green8()), int32_t(other.Blue8()), h2, s2, l2);
    const int32_t e = tolerance * 255 / 200;
    return h2 - h1 >= -e && h2 - h1 <= e;
}

bool CColorRef::Matches(int32_t mode, int32_t tolerance, const CColorRef& other) const {
    if (mode == keMatchAny || (tolerance >= 200 && mode != keMatchTransparency)) return true;
    if (!valid_ || !other.valid_) return false;
    if (alpha_ == 0 && other.alpha_ == 0) return true;
    if (mode != keMatchAlpha && ((alpha_ == 0) != (other.alpha_ == 0))) return false;
    const MatchTest test = TestOfMode(mode);
    return test && (this->*test)(tolerance, other);
}

void CColorRef::SetMatchMode(int32_t mode) {
    if (const MatchTest test = TestOfMode(mode)) matchTest_ = test;
}

bool CColorRef::MatchByStoredMode(int32_t mode, int32_t tolerance, const CColorRef& other) const {
    if (mode == keMatchAny || (tolerance >= 200 && mode != keMatchTransparency)) return true;
    if (Alpha8() == 0 && other.Alpha8() == 0) return true;
    if (mode != keMatchAlpha && ((Alpha8() == 0) != (other.Alpha8() == 0))) return false;
    return (this->*matchTest_)(tolerance, other);
}
