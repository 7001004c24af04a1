// The pixel layouts of the image core's images and the queries every other part asks of a format:
// bits per pixel and per channel, channels and their sample positions, alpha and premultiplication,
// related formats, names for messages, and writing one packed colour as a pixel.
// A packed colour holds red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31; for palette
// formats its low byte is the palette index.
#pragma once

#include <cstdint>

enum EFormat : int32_t {
    keFormatCustom = -1,
    keFormatNone = 0,
    keFormatIndex1 = 1,
    keFormatIndex4 = 2,
    keFormatIndex8 = 3,
    keFormatIndex8A = 4,
    keFormatGrey = 5,
    keFormatGreyA = 6,
    keFormatBGR = 7,
    keFormatBGRA = 8,
    keFormatBGRxA = 9,  // colours premultiplied by alpha
    keFormatGrey_u16 = 10,
    keFormatGreyA_u16 = 11,
    keFormatBGR_u16 = 12,
    keFormatBGRA_u16 = 13,
    keFormatBGRxA_u16 = 14,
    keFormatGrey_f32 = 15,  // float samples in 0.0 .. 1.0
    keFormatGreyA_f32 = 16,
    keFormatBGR_f32 = 17,
    keFormatBGRA_f32 = 18,
    keFormatBGRxA_f32 = 19,
};

// Channel ids as GetChannels lists them.
enum EChannel : int32_t {
    keChannelBlue = 0,
    keChannelGreen = 1,
    keChannelRed = 2,
    keChannelAlpha = 3,
    keChannelGrey = 4,
    keChannelIndex = 5,
};

inline constexpr int kMaxChannels = 4;

class CPixelFormat {
public:
    constexpr CPixelFormat(EFormat format = keFormatNone) : format_(format) {}
    constexpr EFormat Get() const { return format_; }
    constexpr operator EFormat() const { return format_; }

    int GetBitsPerPixel() const;
    int GetBitsPerChannel() const;
    bool Is8BitChannels() const;
    bool Is16BitChannels() const;
    bool IsIndexed() const;
    bool IsGrey() const;
    bool HasAlpha() const;
    // Writes up to kMaxChannels channel ids in memory order into `channels` (may be null).
    void GetChannels(int& count, EChannel* channels) const;
    int GetChannelCount() const;
    // The sample position of a channel within a pixel; 0 for channels the format lacks.
    int GetChannelIndex(int channel) const;
    EFormat WithoutAlpha() const;
    EFormat WithAlpha() const;
    EFormat Premultiplied() const;
    EFormat To8Bit() const;
    // "keFormatGrey" and so on; "<unknown" for values outside the enumeration.
    const char* GetName() const;
    // Writes one pixel of this format; index formats below 8 bits write nothing.
    void WritePixel(void* destination, uint32_t packedColour) const;

private:
    EFormat format_;
};

// Selector 0..4 name channels 0..4, selector 7 the palette index; others give -1.
int ChannelIdFromSelector(int selector);
uint32_t SwapRedBlue(uint32_t packedColour);
uint32_t PremultiplyPackedColour(uint32_t packedColour);

// The image-sampling options record; its meaning belongs to the span painters.
struct SamplingOptions {
    int32_t words[4];
};
const SamplingOptions* GetOptionsOrDefault(const SamplingOptions* options);
