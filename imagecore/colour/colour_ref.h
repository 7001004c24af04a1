// The image core's colour value: red, green, blue and alpha at 16-bit precision (each stored as the
// 8-bit value x 257, so every 8-bit reader takes the high byte), optionally with a palette index.
// Every setter and reader takes an optional palette (count, RGBQUAD words; null for none): a
// setter with a palette snaps the colour to the nearest entry, a reader with one answers in its
// terms. A colour stays valid unless it is given an index outside the palette given with it;
// readers that have no answer fail with 101 and leave their outputs alone.
#pragma once

#include <cstdint>

#include "imagecore/error/error_result.h"

// The order of a Windows COLORREF: red in the low byte, then green, blue.
using ColorRefWord = uint32_t;

// How Matches compares two colours. Tolerances run 0..200; 200 matches anything (but mode 4).
enum EColourMatch : int32_t {
    keMatchAny = 0,
    keMatchColour = 1,
    keMatchHueSaturation = 2,
    keMatchBrightness = 3,
    keMatchTransparency = 4,
    keMatchAlpha = 5,
    keMatchHue = 6,
};

class CColorRef {
public:
    CColorRef(int32_t red = 0, int32_t green = 0, int32_t blue = 0, int32_t alpha = 255, int32_t count = 0,
              const uint32_t* palette = nullptr);
    CColorRef(const CColorRef& other) { Copy(other); }
    CColorRef& operator=(const CColorRef& other) { return Copy(other); }
    virtual ~CColorRef() = default;

    virtual void SetFromBGRPixel(const uint8_t* pixel, int32_t count = 0, const uint32_t* palette = nullptr);
    virtual void SetColorRef(ColorRefWord colour, int32_t count = 0, const uint32_t* palette = nullptr);
    virtual void SetRGB(int32_t red, int32_t green, int32_t blue, int32_t count = 0, const uint32_t* palette = nullptr);
    virtual void SetFromBGRAPixel(const uint8_t* pixel, int32_t count = 0, const uint32_t* palette = nullptr);
    // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    virtual void SetPackedRGBA(uint32_t packed, int32_t count = 0, const uint32_t* palette = nullptr);
    virtual void SetRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t count = 0,
                         const uint32_t* palette = nullptr);
    virtual void SetIndex(int32_t index, int32_t count, const uint32_t* palette);
    virtual void SetIndexAlpha(int32_t index, int32_t alpha, int32_t count, const uint32_t* palette);
    virtual void SetFromGreyPixel(const uint8_t* pixel);
    virtual void SetGrey(int32_t grey);
    virtual void SetFromGreyAPixel(const uint8_t* pixel);
    virtual void SetGreyAlpha(int32_t grey, int32_t alpha);
    virtual void SetAlpha(int32_t alpha);
    // Copies everything but the match test.
    virtual CColorRef& Copy(const CColorRef& other);

    // The 8-bit channel, or -1 when the colour has none.
    virtual int32_t GetRed(int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual int32_t GetGreen(int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual int32_t GetBlue(int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual int32_t GetAlpha(int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual CErrorResult ToBGRPixel(uint8_t* pixel, int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetColorRef(ColorRefWord& colour, int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetRGB(uint8_t& red, uint8_t& green, uint8_t& blue, int32_t count = 0,
                                const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetRGB(int32_t& red, int32_t& green, int32_t& blue, int32_t count = 0,
                                const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetPackedRGBA(uint32_t& packed, int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual CErrorResult ToBGRAPixel(uint8_t* pixel, int32_t count = 0, const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetRGBA(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha, int32_t count = 0,
                                 const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetRGBA(int32_t& red, int32_t& green, int32_t& blue, int32_t& alpha, int32_t count = 0,
                                 const uint32_t* palette = nullptr) const;
    virtual CErrorResult GetIndex(uint8_t& index, int32_t count, const uint32_t* palette) const;
    virtual CErrorResult GetIndex(int32_t& index, int32_t count, const uint32_t* palette) const;
    virtual CErrorResult GetIndexAlpha(uint8_t& index, uint8_t& alpha, int32_t count, const uint32_t* palette) const;
    virtual CErrorResult GetIndexAlpha(int32_t& index, int32_t& alpha, int32_t count, const uint32_t* palette) const;
    virtual CErrorResult GetGrey(uint8_t& grey) const;
    virtual CErrorResult GetGrey(int32_t& grey) const;
    virtual CErrorResult ToGreyAPixel(uint8_t* pixel) const;
    virtual CErrorResult GetGreyAlpha(uint8_t& grey, uint8_t& alpha) const;
    virtual CErrorResult GetGreyAlpha(int32_t& grey, int32_t& alpha) const;

    virtual bool Matches(int32_t mode, int32_t tolerance, const CColorRef& other) const;
    // Modes outside 0..6 keep the stored test.
    virtual void SetMatchMode(int32_t mode);
    // The stored mode's test whatever mode is passed; the mode only decides the first checks.
    virtual bool MatchByStoredMode(int32_t mode, int32_t tolerance, const CColorRef& other) const;

    // The channel words as stored, for 16-bit formats.
    void Get16BitRGBA(uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha) const;
    uint16_t GetGrey16() const;

    bool IsValid() const { return valid_; }
    bool IsIndexed() const { return indexed_; }

private:
    using MatchTest = bool (CColorRef::*)(int32_t tolerance, const CColorRef& other) const;
    static MatchTest TestOfMode(int32_t mode);

    bool TestAny(int32_t, const CColorRef&) const { return true; }
    bool TestColour(int32_t tolerance, const CColorRef& other) const;
    bool TestHueSaturation(int32_t tolerance, const CColorRef& other) const;
    bool TestBrightness(int32_t tolerance, const CColorRef& other) const;
    bool TestTransparency(int32_t, const CColorRef&) const { return Alpha8() != 0; }
    bool TestAlpha(int32_t tolerance, const CColorRef& other) const;
    bool TestHue(int32_t tolerance, const CColorRef& other) const;

    uint32_t Red8() const { return red_ >> 8; }
    uint32_t Green8() const { return green_ >> 8; }
    uint32_t Blue8() const { return blue_ >> 8; }
    uint32_t Alpha8() const { return alpha_ >> 8; }
    int32_t Grey8() const { return static_cast<int32_t>((77 * Red8() + 151 * Green8() + 28 * Blue8()) >> 8); }

    bool valid_ = true;
    bool indexed_ = false;
    uint32_t red_ = 0;
    uint32_t green_ = 0;
    uint32_t blue_ = 0;
    uint32_t alpha_ = 0;
    int32_t index_ = 0;
    MatchTest matchTest_ = &CColorRef::TestColour;
};
