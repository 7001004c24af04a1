#include "imagecore/format/pixel_format.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kFirstFormat = keFormatNone;
constexpr int kLastFormat = keFormatBGRxA_f32;
// Formats 10..14 and 15..19 repeat 5..9 at 16 and 32 bits a sample.
constexpr int kDepthStep = 5;

struct FormatInfo {
    const char* name;
    int bitsPerPixel;
    int bitsPerChannel;
    int channelCount;
    EChannel channels[kMaxChannels];
};

constexpr FormatInfo kFormats[] = {
    {"keFormatNone", 0, 0, 0, {}},
    {"keFormatIndex1", 1, 1, 1, {keChannelIndex}},
    {"keFormatIndex4", 4, 4, 1, {keChannelIndex}},
    {"keFormatIndex8", 8, 8, 1, {keChannelIndex}},
    {"keFormatIndex8A", 16, 8, 2, {keChannelIndex, keChannelAlpha}},
    {"keFormatGrey", 8, 8, 1, {keChannelGrey}},
    {"keFormatGreyA", 16, 8, 2, {keChannelGrey, keChannelAlpha}},
    {"keFormatBGR", 24, 8, 3, {keChannelBlue, keChannelGreen, keChannelRed}},
    {"keFormatBGRA", 32, 8, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
    {"keFormatBGRxA", 32, 8, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
    {"keFormatGrey_u16", 16, 16, 1, {keChannelGrey}},
    {"keFormatGreyA_u16", 32, 16, 2, {keChannelGrey, keChannelAlpha}},
    {"keFormatBGR_u16", 48, 16, 3, {keChannelBlue, keChannelGreen, keChannelRed}},
    {"keFormatBGRA_u16", 64, 16, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
    {"keFormatBGRxA_u16", 64, 16, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
    {"keFormatGrey_f32", 32, 32, 1, {keChannelGrey}},
    {"keFormatGreyA_f32", 64, 32, 2, {keChannelGrey, keChannelAlpha}},
    {"keFormatBGR_f32", 96, 32, 3, {keChannelBlue, keChannelGreen, keChannelRed}},
    {"keFormatBGRA_f32", 128, 32, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
    {"keFormatBGRxA_f32", 128, 32, 4, {keChannelBlue, keChannelGreen, keChannelRed, keChannelAlpha}},
};
constexpr FormatInfo kCustom = {"keFormatCustom", 0, 0, 0, {}};
constexpr FormatInfo kUnknown = {"<unknown", 0, 0, 0, {}};

const FormatInfo& Info(EFormat format) {
    if (format >= kFirstFormat && format <= kLastFormat) return kFormats[format];
    return format == keFormatCustom ? kCustom : kUnknown;
}

bool InRange(EFormat format, EFormat first, EFormat last) { return format >= first && format <= last; }

// The depth of a grey or colour format: 0 for 8 bits, 1 for 16, 2 for float; -1 for the others.
int Depth(EFormat format) {
    if (InRange(format, keFormatGrey, keFormatBGRxA_f32)) return (format - keFormatGrey) / kDepthStep;
    return -1;
}

// The 8-bit form of a grey or colour format at any depth.
EFormat Base8(EFormat format) { return static_cast<EFormat>(format - Depth(format) * kDepthStep); }
EFormat AtDepth(EFormat base8, int depth) { return static_cast<EFormat>(base8 + depth * kDepthStep); }

uint8_t Red(uint32_t c) { return static_cast<uint8_t>(c); }
uint8_t Green(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t Blue(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
uint8_t Alpha(uint32_t c) { return static_cast<uint8_t>(c >> 24); }

uint8_t Premultiply(uint8_t value, uint8_t alpha) {
    const unsigned product = unsigned{value} * alpha;
    return static_cast<uint8_t>((product + (product >> 8) + 128) >> 8);
}

uint8_t LumaGrey(uint32_t c) { return static_cast<uint8_t>((77u * Red(c) + 151u * Green(c) + 28u * Blue(c)) >> 8); }

constexpr float kUnitPerByte = 0.00392156862745098f;  // 1 / 255

}  // namespace

int CPixelFormat::GetBitsPerPixel() const { return Info(format_).bitsPerPixel; }
int CPixelFormat::GetBitsPerChannel() const { return Info(format_).bitsPerChannel; }
bool CPixelFormat::Is8BitChannels() const { return InRange(format_, keFormatIndex8, keFormatBGRxA); }
bool CPixelFormat::Is16BitChannels() const { return InRange(format_, keFormatGrey_u16, keFormatBGRxA_u16); }
bool CPixelFormat::IsIndexed() const { return InRange(format_, keFormatIndex1, keFormatIndex8A); }

bool CPixelFormat::IsGrey() const {
    const int depth = Depth(format_);
    return depth >= 0 && (Base8(format_) == keFormatGrey || Base8(format_) == keFormatGreyA);
}

bool CPixelFormat::HasAlpha() const {
    if (format_ == keFormatIndex8A) return true;
    if (Depth(format_) < 0) return false;
    const EFormat base = Base8(format_);
    return base == keFormatGreyA || base == keFormatBGRA || base == keFormatBGRxA;
}

void CPixelFormat::GetChannels(int& count, EChannel* channels) const {
    const FormatInfo& info = Info(format_);
    count = info.channelCount;
    if (channels) std::memcpy(channels, info.channels, sizeof(EChannel) * info.channelCount);
}

int CPixelFormat::GetChannelCount() const { return Info(format_).channelCount; }

int CPixelFormat::GetChannelIndex(int channel) const {
    if (channel < 0) return 0;
    const EFormat base = format_ == keFormatIndex8A ? keFormatGreyA : Depth(format_) >= 0 ? Base8(format_) : keFormatNone;
    switch (base) {
    case keFormatGreyA:
        return channel == keChannelAlpha ? 1 : 0;
    case keFormatBGR:
        return channel == keChannelGreen ? 1 : channel == keChannelRed ? 2 : 0;
    case keFormatBGRA:
    case keFormatBGRxA:
        return channel == keChannelGreen || channel == keChannelRed || channel == keChannelAlpha ? channel : 0;
    default:
        return 0;
    }
}

EFormat CPixelFormat::WithoutAlpha() const {
    if (format_ == keFormatIndex8A) return keFormatIndex8;
    const int depth = Depth(format_);
    if (depth < 0) return format_;
    switch (Base8(format_)) {
    case keFormatGreyA: return AtDepth(keFormatGrey, depth);
    case keFormatBGRA:
    case keFormatBGRxA: return AtDepth(keFormatBGR, depth);
    default: return format_;
    }
}

EFormat CPixelFormat::WithAlpha() const {
    if (IsIndexed()) return keFormatIndex8A;
    const int depth = Depth(format_);
    if (depth < 0) return format_;
    switch (Base8(format_)) {
    case keFormatGrey: return AtDepth(keFormatGreyA, depth);
    case keFormatBGR: return AtDepth(keFormatBGRA, depth);
    default: return format_;
    }
}

EFormat CPixelFormat::Premultiplied() const {
    const int depth = Depth(format_);
    return depth >= 0 && Base8(format_) == keFormatBGRA ? AtDepth(keFormatBGRxA, depth) : format_;
}

EFormat CPixelFormat::To8Bit() const {
    if (format_ == keFormatIndex1 || format_ == keFormatIndex4) return keFormatIndex8;
    if (InRange(format_, keFormatIndex8, keFormatIndex8A)) return format_;
    return Depth(format_) >= 0 ? Base8(format_) : keFormatNone;
}

const char* CPixelFormat::GetName() const { return Info(format_).name; }

void CPixelFormat::WritePixel(void* destination, uint32_t c) const {
    uint8_t samples[kMaxChannels];
    int count = 0;
    if (format_ == keFormatIndex8 || format_ == keFormatIndex8A) {
        samples[count++] = Red(c);
        if (format_ == keFormatIndex8A) samples[count++] = Alpha(c);
    } else if (Depth(format_) >= 0) {
        const EFormat base = Base8(format_);
        if (base == keFormatGrey || base == keFormatGreyA) {
            samples[count++] = LumaGrey(c);
        } else {
            const uint8_t alpha = Alpha(c);
            const bool premultiply = base == keFormatBGRxA;
            for (uint8_t value : {Blue(c), Green(c), Red(c)}) samples[count++] = premultiply ? Premultiply(value, alpha) : value;
        }
        if (HasAlpha()) samples[count++] = Alpha(c);
    } else {
        return;
    }

    switch (Depth(format_) < 0 ? 0 : Depth(format_)) {
    case 0:
        std::memcpy(destination, samples, count);
        break;
    case 1:
        for (int i = 0; i < count; ++i) {
            const uint16_t wide = static_cast<uint16_t>(samples[i] * 257);
            std::memcpy(static_cast<uint8_t*>(destination) + i * sizeof wide, &wide, sizeof wide);
        }
        break;
    default:
        for (int i = 0; i < count; ++i) {
            const float unit = samples[i] * kUnitPerByte;
            std::memcpy(static_cast<uint8_t*>(destination) + i * sizeof unit, &unit, sizeof unit);
        }
        break;
    }
}

int ChannelIdFromSelector(int selector) {
    if (selector >= 0 && selector <= 4) return selector;
    return selector == 7 ? keChannelIndex : -1;
}

uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

uint32_t PremultiplyPackedColour(uint32_t c) {
    const uint8_t alpha = Alpha(c);
    if (alpha == 255) return c;
    if (alpha == 0) return 0;
    return (uint32_t{alpha} << 24) | (uint32_t{Premultiply(Blue(c), alpha)} << 16) |
           (uint32_t{Premultiply(Green(c), alpha)} << 8) | Premultiply(Red(c), alpha);
}

const SamplingOptions* GetOptionsOrDefault(const SamplingOptions* options) {
    static const SamplingOptions kDefault = {{1, 0, 0, 0}};
    return options ? options : &kDefault;
}
