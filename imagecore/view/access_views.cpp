#include "imagecore/view/access_views.h"

#include <array>
#include <cstring>

#include "imagecore/image/image_buffer.h"

namespace {

uint8_t Luma(const uint8_t* bgr) { return static_cast<uint8_t>((77 * bgr[2] + 151 * bgr[1] + 28 * bgr[0]) >> 8); }

// One loop for every converter that maps whole pixels: In stored (or cached) bytes to Out bytes.
template <int In, int Out, void (*Pixel)(const CImageBuffer&, uint8_t* out, const uint8_t* in)>
void PerPixel(const CImageBuffer& image, uint8_t* destination, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Pixel(image, destination + i * Out, source + i * In);
}

// ---- pixel formulas

template <int Bytes>
void AddAlpha(const CImageBuffer&, uint8_t* out, const uint8_t* in) {
    std::memcpy(out, in, Bytes);
    out[Bytes] = 255;
}

template <int Bytes>
void DropAlpha(const CImageBuffer&, uint8_t* out, const uint8_t* in) {
    std::memcpy(out, in, Bytes);
}

void GreyToBGR(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = out[1] = out[2] = in[0]; }
void GreyToBGRA(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = out[1] = out[2] = in[0], out[3] = 255; }
void GreyAToBGRA(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = out[1] = out[2] = in[0], out[3] = in[1]; }
template <int In>
void ColourToGrey(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = Luma(in); }
void BGRToGreyA(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = Luma(in), out[1] = 255; }
void BGRAToGreyA(const CImageBuffer&, uint8_t* out, const uint8_t* in) { out[0] = Luma(in), out[1] = in[3]; }

void PaletteColour(const CImageBuffer& image, uint8_t* out, uint32_t index) {
    const uint32_t entry = image.GetPalette()[index];
    out[0] = static_cast<uint8_t>(entry), out[1] = static_cast<uint8_t>(entry >> 8), out[2] = static_cast<uint8_t>(entry >> 16);
}
void IndexToBGR(const CImageBuffer& image, uint8_t* out, const uint8_t* in) { PaletteColour(image, out, in[0]); }
void IndexToBGRA(const CImageBuffer& image, uint8_t* out, const uint8_t* in) { PaletteColour(image, out, in[0]), out[3] = 255; }
void IndexAlphaToBGRA(const CImageBuffer& image, uint8_t* out, const uint8_t* in) { PaletteColour(image, out, in[0]), out[3] = in[1]; }

void Premultiply(const CImageBuffer&, uint8_t* out, const uint8_t* in) {
    const uint32_t alpha = in[3];
    out[3] = in[3];
    for (int c = 0; c < 3; ++c) {
        const uint32_t t = in[c] * alpha;
        out[c] = static_cast<uint8_t>(alpha == 255 ? in[c] : alpha == 0 ? 0 : (t + t / 256 + 128) >> 8);
    }
}

void Unpremultiply(const CImageBuffer&, uint8_t* out, const uint8_t* in) {
    const uint8_t* row = ViewUnpremultiplyTable() + in[3] * 256;
    out[0] = row[in[0]], out[1] = row[in[1]], out[2] = row[in[2]], out[3] = in[3];
}

// Channel bytes of Bytes-byte pixels: the read takes the viewed byte, the write-back puts it back.
template <int Bytes>
void ReadChannel(const CImageBuffer& image, uint8_t* destination, const uint8_t* source, int32_t count) {
    const int32_t offset = image.GetChannelByteOffset();
    for (int32_t i = 0; i < count; ++i) destination[i] = source[offset + Bytes * i];
}

template <int Bytes>
void WriteChannel(const CImageBuffer& image, uint8_t* destination, const uint8_t* source, int32_t count) {
    const int32_t offset = image.GetChannelByteOffset();
    for (int32_t i = 0; i < count; ++i) destination[offset + Bytes * i] = source[i];
}

// ---- sub-byte rows

template <int Bits>
void Unpack(const CImageBuffer&, uint8_t* destination, const uint8_t* source, int32_t count) {
    constexpr int perByte = 8 / Bits;
    constexpr uint8_t mask = (1 << Bits) - 1;
    for (int32_t i = 0; i < count; ++i)
        destination[i] = (source[i / perByte] >> (8 - Bits * (1 + i % perByte))) & mask;
}

// Only the bits of the row's pixels change: a final partial byte keeps its low bits.
template <int Bits>
void Pack(const CImageBuffer&, uint8_t* destination, const uint8_t* source, int32_t count) {
    constexpr int perByte = 8 / Bits;
    constexpr uint8_t mask = (1 << Bits) - 1;
    for (int32_t i = 0; i < count; ++i) {
        const int shift = 8 - Bits * (1 + i % perByte);
        uint8_t& byte = destination[i / perByte];
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((source[i] & mask) << shift));
    }
}

// Unpacked in the cache row, then expanded in place from the row's end.
template <int Bits, int Out>
void UnpackToColour(const CImageBuffer& image, uint8_t* destination, const uint8_t* source, int32_t count) {
    Unpack<Bits>(image, destination, source, count);
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t index = destination[i];
        uint8_t* out = destination + i * Out;
        PaletteColour(image, out, index);
        if constexpr (Out == 4) out[3] = 255;
    }
}

// Colour part of a BGRA pixel: written back under the stored alpha.
void WriteColourPart(const CImageBuffer&, uint8_t* out, const uint8_t* in) { std::memcpy(out, in, 3); }

struct AccessPair {
    EFormat stored;
    EFormat access;
    RowConverter read;
    RowConverter writeBack;  // null: read only
};

// clang-format off
constexpr AccessPair kAccessPairs[] = {
    {keFormatIndex1, keFormatIndex8, Unpack<1>, Pack<1>},
    {keFormatIndex1, keFormatBGR, UnpackToColour<1, 3>, nullptr},
    {keFormatIndex1, keFormatBGRA, UnpackToColour<1, 4>, nullptr},
    {keFormatIndex4, keFormatIndex8, Unpack<4>, Pack<4>},
    {keFormatIndex4, keFormatBGR, UnpackToColour<4, 3>, nullptr},
    {keFormatIndex4, keFormatBGRA, UnpackToColour<4, 4>, nullptr},
    {keFormatIndex8, keFormatIndex8A, PerPixel<1, 2, AddAlpha<1>>, PerPixel<2, 1, DropAlpha<1>>},
    {keFormatIndex8, keFormatBGR, PerPixel<1, 3, IndexToBGR>, nullptr},
    {keFormatIndex8, keFormatBGRA, PerPixel<1, 4, IndexToBGRA>, nullptr},
    {keFormatIndex8A, keFormatIndex8, PerPixel<2, 1, DropAlpha<1>>, PerPixel<1, 2, AddAlpha<1>>},
    {keFormatIndex8A, keFormatBGRA, PerPixel<2, 4, IndexAlphaToBGRA>, nullptr},
    {keFormatGrey, keFormatGreyA, PerPixel<1, 2, AddAlpha<1>>, PerPixel<2, 1, DropAlpha<1>>},
    {keFormatGrey, keFormatBGR, PerPixel<1, 3, GreyToBGR>, PerPixel<3, 1, ColourToGrey<3>>},
    {keFormatGrey, keFormatBGRA, PerPixel<1, 4, GreyToBGRA>, PerPixel<4, 1, ColourToGrey<4>>},
    {keFormatGreyA, keFormatBGRA, PerPixel<2, 4, GreyAToBGRA>, PerPixel<4, 2, BGRAToGreyA>},
    {keFormatBGR, keFormatGrey, PerPixel<3, 1, ColourToGrey<3>>, PerPixel<1, 3, GreyToBGR>},
    {keFormatBGR, keFormatGreyA, PerPixel<3, 2, BGRToGreyA>, PerPixel<2, 3, GreyToBGR>},
    {keFormatBGR, keFormatBGRA, PerPixel<3, 4, AddAlpha<3>>, PerPixel<4, 3, DropAlpha<3>>},
    {keFormatBGRA, keFormatGreyA, PerPixel<4, 2, BGRAToGreyA>, PerPixel<2, 4, GreyAToBGRA>},
    {keFormatBGRA, keFormatBGR, PerPixel<4, 3, DropAlpha<3>>, PerPixel<3, 4, AddAlpha<3>>},
    {keFormatBGRA, keFormatBGRxA, PerPixel<4, 4, Premultiply>, PerPixel<4, 4, Unpremultiply>},
    {keFormatBGRxA, keFormatBGRA, PerPixel<4, 4, Unpremultiply>, PerPixel<4, 4, Premultiply>},
};

struct ChannelEntry {
    EFormat stored;
    int32_t code;
    EFormat delivered;
    int32_t byteOffset;
    RowConverter read;
    RowConverter writeBack;
};

constexpr ChannelEntry kChannels[] = {
    {keFormatIndex8A, kChannelViewIndex, keFormatIndex8, 0, ReadChannel<2>, WriteChannel<2>},
    {keFormatIndex8A, keChannelAlpha, keFormatGrey, 1, ReadChannel<2>, WriteChannel<2>},
    {keFormatGreyA, kChannelViewGrey, keFormatGrey, 0, ReadChannel<2>, WriteChannel<2>},
    {keFormatGreyA, keChannelAlpha, keFormatGrey, 1, ReadChannel<2>, WriteChannel<2>},
    {keFormatBGR, keChannelBlue, keFormatGrey, 0, ReadChannel<3>, WriteChannel<3>},
    {keFormatBGR, keChannelGreen, keFormatGrey, 1, ReadChannel<3>, WriteChannel<3>},
    {keFormatBGR, keChannelRed, keFormatGrey, 2, ReadChannel<3>, WriteChannel<3>},
    {keFormatBGRA, keChannelBlue, keFormatGrey, 0, ReadChannel<4>, WriteChannel<4>},
    {keFormatBGRA, keChannelGreen, keFormatGrey, 1, ReadChannel<4>, WriteChannel<4>},
    {keFormatBGRA, keChannelRed, keFormatGrey, 2, ReadChannel<4>, WriteChannel<4>},
    {keFormatBGRA, keChannelAlpha, keFormatGrey, 3, ReadChannel<4>, WriteChannel<4>},
    {keFormatBGRA, kChannelViewColour, keFormatBGR, 0, PerPixel<4, 3, DropAlpha<3>>, PerPixel<3, 4, WriteColourPart>},
};
// clang-format on

bool ValidMode(int32_t mode) { return mode >= keAccessRead && mode <= keAccessReadWrite; }

bool IsIdentityChannel(EFormat stored, int32_t code) {
    return (code == kChannelViewGrey && stored == keFormatGrey) || (code == kChannelViewColour && stored == keFormatBGR) ||
           (code == kChannelViewIndex && stored == keFormatIndex8);
}

CErrorResult EndViews(CImageBuffer& image, int32_t mode) {
    CErrorResult result = image.InstallRowConverters(nullptr, nullptr, mode);
    if (result.GetCode()) return result;
    image.SetAccessLayout(image.GetFormat(), kChannelViewNone, 0);
    return result;
}

}  // namespace

const uint8_t* ViewUnpremultiplyTable() {
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t{};
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                const uint32_t v = a == 0 ? 0 : a == 255 ? c : (255 * c + a / 2) / a;
                t[a * 256 + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        return t;
    }();
    return table.data();
}

CErrorResult SetAccessFormat(CImageBuffer& image, EFormat format, int32_t accessMode) {
    if (!image.IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (!ValidMode(accessMode)) return CErrorResult(keErrBadArgument);
    const EFormat stored = image.GetFormat();
    const bool channelView = image.GetChannelView() != kChannelViewNone;
    if (format == keFormatNone || format == stored) {
        if (channelView) return {};
        return EndViews(image, accessMode);
    }
    if (channelView) return CErrorResult(keErrBadArgument);
    for (const AccessPair& pair : kAccessPairs) {
        if (pair.stored != stored || pair.access != format) continue;
        if (!pair.writeBack && accessMode != keAccessRead) break;
        CErrorResult result = image.InstallRowConverters(pair.read, pair.writeBack, accessMode);
        if (result.GetCode()) return result;
        image.SetAccessLayout(format, kChannelViewNone, 0);
        return result;
    }
    return CErrorResult(keErrBadArgument);
}

CErrorResult SetChannelView(CImageBuffer& image, int32_t channelView, int32_t accessMode) {
    if (!image.IsAllocated()) return CErrorResult(keErrNotAllocated);
    if (!ValidMode(accessMode)) return CErrorResult(keErrBadArgument);
    const EFormat stored = image.GetFormat();
    const bool hasChannelView = image.GetChannelView() != kChannelViewNone;
    const bool otherAccess = image.GetAccessFormat() != stored;
    if (channelView == kChannelViewNone || IsIdentityChannel(stored, channelView)) {
        if (!hasChannelView && otherAccess) return {};
        return EndViews(image, accessMode);
    }
    if (!hasChannelView && otherAccess) return CErrorResult(keErrBadArgument);
    for (const ChannelEntry& entry : kChannels) {
        if (entry.stored != stored || entry.code != channelView) continue;
        CErrorResult result = image.InstallRowConverters(entry.read, entry.writeBack, accessMode);
        if (result.GetCode()) return result;
        image.SetAccessLayout(entry.delivered, channelView, entry.byteOffset);
        return result;
    }
    return CErrorResult(keErrBadArgument);
}
