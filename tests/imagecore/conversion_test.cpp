#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <random>
#include <vector>

#include "imagecore/colour/palette_match.h"
#include "imagecore/convert/conversion_kernels.h"
#include "imagecore/image/palettes.h"

namespace {

// Converts one row with the table's kernel for the pair.
void Convert(EFormat d, EFormat s, uint8_t* to, const void* from, int32_t width, const uint32_t* palette = nullptr,
             int32_t count = 0, int32_t dx = 0, int32_t sx = 0) {
    const RowKernel kernel = CRowCopy().FindKernel(d, s, keKernelBest, 0);
    ASSERT_NE(kernel, NoOpRowKernel) << CPixelFormat(d).GetName() << " <- " << CPixelFormat(s).GetName();
    RowOpArgs args;
    args.destination = {d, width, to, count, palette, dx};
    args.source = {s, width, static_cast<const uint8_t*>(from), count, palette, sx};
    kernel(CRowCopy(), args);
}

template <class T, std::size_t N>
std::vector<T> Words(const uint8_t (&bytes)[N]) {
    std::vector<T> out(N / sizeof(T));
    std::memcpy(out.data(), bytes, N);
    return out;
}

struct Logical {
    uint32_t index, blue, green, red, alpha;
};

// 256 distinct colours; the 1- and 4-bit formats use their first entries.
std::vector<uint32_t> DistinctPalette() {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = MakePaletteEntry(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    return palette;
}

void Encode(EFormat format, const Logical& p, std::vector<uint8_t>& row, int32_t i) {
    const CPixelFormat f(format);
    const bool wide = f.Is16BitChannels();
    auto put = [&](int element, uint32_t v8) {
        if (wide) {
            const uint16_t w = static_cast<uint16_t>(v8 * 257);
            std::memcpy(&row[(std::size_t(i) * f.GetChannelCount() + element) * 2], &w, 2);
        } else {
            row[std::size_t(i) * f.GetChannelCount() + element] = static_cast<uint8_t>(v8);
        }
    };
    switch (format) {
        case keFormatIndex1: row[i / 8] |= static_cast<uint8_t>((p.index & 1) << (7 - i % 8)); break;
        case keFormatIndex4: row[i / 2] |= static_cast<uint8_t>((p.index & 15) << (i % 2 ? 0 : 4)); break;
        case keFormatIndex8: row[i] = static_cast<uint8_t>(p.index); break;
        case keFormatIndex8A: row[2 * i] = static_cast<uint8_t>(p.index), row[2 * i + 1] = static_cast<uint8_t>(p.alpha); break;
        default:
            if (f.IsGrey()) {
                put(0, p.green);
                if (f.HasAlpha()) put(1, p.alpha);
            } else {
                put(0, p.blue), put(1, p.green), put(2, p.red);
                if (f.HasAlpha()) put(3, p.alpha);
            }
    }
}

std::size_t RowBytes(EFormat format, int32_t width) {
    return static_cast<std::size_t>((int64_t{CPixelFormat(format).GetBitsPerPixel()} * width + 7) / 8);
}

}  // namespace

TEST(ConversionTable, HasTheNinetySixPairsAllPlain) {
    const auto table = ConversionTable();
    EXPECT_EQ(table.size(), 96u);
    int withBGRA = 0;
    for (const RowKernelEntry& entry : table) {
        EXPECT_EQ(entry.variant, keVariantPlain);
        if (entry.destination == keFormatBGRA) ++withBGRA;
    }
    EXPECT_EQ(withBGRA, 14);
    EXPECT_EQ(CRowCopy().FindKernel(keFormatGrey, keFormatGreyA_u16, keKernelBest, 0), NoOpRowKernel);
    EXPECT_EQ(CRowCopy().FindKernel(keFormatBGRA, keFormatBGRA_f32, keKernelBest, 0), NoOpRowKernel);
}

// Every pair whose reverse exists gives back the source exactly for values the destination holds.
TEST(ConversionTable, EveryReversiblePairRoundTripsLosslessValues) {
    const std::vector<uint32_t> palette = DistinctPalette();
    std::mt19937 engine(5);
    const auto random = [&engine] { return static_cast<uint32_t>(engine()); };
    constexpr int32_t kWidth = 37;
    int tested = 0;
    for (const RowKernelEntry& entry : ConversionTable()) {
        const EFormat d = entry.destination, s = entry.source;
        if (CRowCopy().FindKernel(s, d, keKernelBest, 0) == NoOpRowKernel) continue;
        const CPixelFormat df(d), sf(s);
        const bool grey = df.IsGrey() || sf.IsGrey();
        const bool opaque = !df.HasAlpha() || !sf.HasAlpha() || d == keFormatBGRxA || s == keFormatBGRxA ||
                            d == keFormatBGRxA_u16 || s == keFormatBGRxA_u16;
        const bool indexed = df.IsIndexed() || sf.IsIndexed();
        const uint32_t entries = d == keFormatIndex1 || s == keFormatIndex1 ? 2 : d == keFormatIndex4 || s == keFormatIndex4 ? 16 : 256;

        std::vector<uint8_t> source(RowBytes(s, kWidth), 0), middle(RowBytes(d, kWidth), 0), back(source.size(), 0);
        for (int32_t i = 0; i < kWidth; ++i) {
            Logical p{random() % entries, random() & 255, random() & 255, random() & 255, random() & 255};
            if (indexed) {
                const uint32_t e = palette[p.index];
                p.blue = e & 255, p.green = (e >> 8) & 255, p.red = (e >> 16) & 255;
            }
            if (grey) p.blue = p.red = p.green;
            if (opaque) p.alpha = 255;
            Encode(s, p, source, i);
        }
        Convert(d, s, middle.data(), source.data(), kWidth, palette.data(), int32_t(entries));
        Convert(s, d, back.data(), middle.data(), kWidth, palette.data(), int32_t(entries));
        EXPECT_EQ(back, source) << df.GetName() << " <- " << sf.GetName();
        ++tested;
    }
    EXPECT_GT(tested, 60);
}

TEST(ConversionKernels, FamilySpotValues) {
    {
        const uint8_t bgra[4] = {10, 20, 30, 255};
        uint8_t wide[8];
        Convert(keFormatBGRA_u16, keFormatBGRA, wide, bgra, 1);
        EXPECT_EQ(Words<uint16_t>(wide), (std::vector<uint16_t>{2570, 5140, 7710, 65535}));
    }
    {
        const uint16_t bgr[3] = {0x12FF, 0x3400, 0xFFFF};
        uint8_t narrow[3];
        Convert(keFormatBGR, keFormatBGR_u16, narrow, bgr, 1);
        EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 3), (std::vector<uint8_t>{0x12, 0x34, 0xFF}));
    }
    {
        const uint8_t red[3] = {0, 0, 255};
        uint8_t grey;
        Convert(keFormatGrey, keFormatBGR, &grey, red, 1);
        EXPECT_EQ(grey, 76);
        const uint16_t wideRed[3] = {0, 0, 65535};
        Convert(keFormatGrey, keFormatBGR_u16, &grey, wideRed, 1);
        EXPECT_EQ(grey, 76);
        uint8_t wideGrey[2];
        Convert(keFormatGrey_u16, keFormatBGR_u16, wideGrey, wideRed, 1);
        EXPECT_EQ(Words<uint16_t>(wideGrey)[0], 19711);
        const uint8_t g = 200;
        uint8_t bgra[4];
        Convert(keFormatBGRA, keFormatGrey, bgra, &g, 1);
        EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), (std::vector<uint8_t>{200, 200, 200, 255}));
    }
}

TEST(ConversionKernels, PremultiplyAndUnpremultiply) {
    struct Case {
        EFormat d, s;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {keFormatBGRxA, keFormatBGRA, {100, 100, 100, 128}, {50, 50, 50, 128}},
        {keFormatBGRA, keFormatBGRxA, {50, 50, 50, 128}, {99, 99, 99, 128}},
        {keFormatBGRA, keFormatBGRxA, {200, 0, 0, 100}, {255, 0, 0, 100}},
        {keFormatBGRxA, keFormatBGRA, {9, 8, 7, 0}, {0, 0, 0, 0}},
        {keFormatBGRA, keFormatBGRxA, {9, 8, 7, 0}, {0, 0, 0, 0}},
        {keFormatBGRxA, keFormatBGRA, {9, 8, 7, 255}, {9, 8, 7, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(4);
        Convert(c.d, c.s, out.data(), c.in.data(), 1);
        EXPECT_EQ(out, c.out) << CPixelFormat(c.d).GetName() << " " << int(c.in[0]);
    }
    // 16-bit: premultiplied at the destination's depth, unpremultiplied at 16 bits.
    const uint16_t wide[4] = {65535, 32768, 0, 32768};
    uint8_t premultiplied[8];
    Convert(keFormatBGRxA_u16, keFormatBGRA_u16, premultiplied, wide, 1);
    EXPECT_EQ(Words<uint16_t>(premultiplied), (std::vector<uint16_t>{32768, 16384, 0, 32768}));
    uint8_t back[4];
    Convert(keFormatBGRA, keFormatBGRxA_u16, back, premultiplied, 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{255, 127, 0, 128}));

    uint8_t row[8] = {100, 100, 100, 128, 9, 9, 9, 0};
    RowOpArgs args;
    args.destination = {keFormatBGRA, 2, row};
    PremultiplyBGRARow(args);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{50, 50, 50, 128, 0, 0, 0, 0}));
    UnpremultiplyBGRARow(args);
    EXPECT_EQ(row[0], 99);
    uint8_t greyA[6] = {50, 128, 200, 100, 7, 0};
    args.destination = {keFormatGreyA, 3, greyA};
    UnpremultiplyGreyARow(args);
    EXPECT_EQ(std::vector<uint8_t>(greyA, greyA + 6), (std::vector<uint8_t>{99, 128, 255, 100, 0, 0}));
}

TEST(ConversionKernels, PaletteMatchWritesOnlyItsPixelsAndKeepsAlpha) {
    const std::vector<uint32_t> palette = DistinctPalette();
    const uint32_t e5 = palette[5], e9 = palette[9];
    const uint8_t bgr[6] = {uint8_t(e5), uint8_t(e5 >> 8), uint8_t(e5 >> 16), uint8_t(e9), uint8_t(e9 >> 8), uint8_t(e9 >> 16)};
    uint8_t nibbles[2] = {0xAB, 0xCD};
    Convert(keFormatIndex4, keFormatBGR, nibbles, bgr, 2, palette.data(), 16, /*dx=*/1);
    EXPECT_EQ(nibbles[0], 0xA5);  // the low nibble first, the high one kept
    EXPECT_EQ(nibbles[1], 0x9D);

    const uint8_t bgra[4] = {uint8_t(e9), uint8_t(e9 >> 8), uint8_t(e9 >> 16), 77};
    uint8_t indexAlpha[2];
    Convert(keFormatIndex8A, keFormatBGRA, indexAlpha, bgra, 1, palette.data(), 256);
    EXPECT_EQ(indexAlpha[0], 9);
    EXPECT_EQ(indexAlpha[1], 77);

    // An index beyond the palette reads as black rather than past the entries.
    const uint8_t index = 200;
    uint8_t colour[3] = {1, 1, 1};
    Convert(keFormatBGR, keFormatIndex8, colour, &index, 1, palette.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(colour, colour + 3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(CopyBits, ChangesExactlyTheCountedBits) {
    // 3 bits from source position 2 to destination position 6.
    const uint8_t source[1] = {0b00101000};
    uint8_t destination[2] = {0x00, 0x7F};
    CopyBits(destination, 6, source, 2, 3);
    EXPECT_EQ(destination[0], 0b00000010);
    EXPECT_EQ(destination[1], 0b11111111);

    std::mt19937 random(3);
    for (int trial = 0; trial < 300; ++trial) {
        uint8_t from[8], to[8], expected[8];
        for (auto& b : from) b = uint8_t(random());
        for (int k = 0; k < 8; ++k) to[k] = expected[k] = uint8_t(random());
        const std::size_t s = random() % 16, d = random() % 16, n = random() % 40;
        for (std::size_t k = 0; k < n; ++k) {
            const int bit = (from[(s + k) / 8] >> (7 - (s + k) % 8)) & 1;
            const uint8_t mask = uint8_t(0x80 >> ((d + k) % 8));
            expected[(d + k) / 8] = bit ? expected[(d + k) / 8] | mask : expected[(d + k) / 8] & ~mask;
        }
        CopyBits(to, d, from, s, n);
        ASSERT_EQ(std::vector<uint8_t>(to, to + 8), std::vector<uint8_t>(expected, expected + 8)) << s << " " << d << " " << n;
    }
}

TEST(PaletteMatch, LinearAcceleratedAndInverseMaps) {
    const uint32_t ties[3] = {MakePaletteEntry(10, 0, 0), MakePaletteEntry(0, 0, 0), MakePaletteEntry(20, 0, 0)};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ties);
    EXPECT_EQ(FindNearestPaletteEntry(5, 0, 0, bytes, 3, 4), 0);  // same distance to 0 and 1
    EXPECT_EQ(FindNearestPaletteEntry(20, 0, 0, bytes, 3, 4), 2);
    EXPECT_EQ(FindNearestPaletteEntry(1, 2, 3, bytes, 0, 4), 0);
    EXPECT_EQ(NearestPaletteIndex(1, 2, 3, nullptr, 3), -1);

    // The accelerator agrees with the linear search, ties included.
    std::vector<uint32_t> palette(40);
    std::mt19937 random(9);
    for (auto& e : palette) e = MakePaletteEntry(uint8_t(random() & 0xF0), uint8_t(random() & 0xF0), uint8_t(random() & 0xF0));
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(palette.data());
    CPaletteAccelerator accelerator;
    for (int i = 0; i < 3000; ++i) {
        const int r = random() & 255, g = random() & 255, b = random() & 255;
        ASSERT_EQ(FindNearestPaletteEntry(r, g, b, entries, 40, 4, &accelerator), FindNearestPaletteEntry(r, g, b, entries, 40, 4));
    }

    // Exact entries for two colours of one 5:6:5 cell: a cached palette answers the second with the
    // first one's entry, a fifth palette (no slot left) searches and finds its own.
    std::vector<uint32_t> near(4, MakePaletteEntry(255, 255, 255));
    near[1] = MakePaletteEntry(10, 20, 30);
    near[2] = MakePaletteEntry(13, 21, 31);
    std::vector<std::vector<uint32_t>> palettes(5, near);
    for (auto& p : palettes) CreatePaletteCache(p.data(), 4);
    EXPECT_EQ(NearestPaletteIndex(10, 20, 30, palettes[0].data(), 4), 1);
    EXPECT_EQ(NearestPaletteIndex(13, 21, 31, palettes[0].data(), 4), 1);
    EXPECT_EQ(NearestPaletteIndex(13, 21, 31, palettes[4].data(), 4), 2);
    for (auto& p : palettes) DestroyPaletteCache(p.data());
    EXPECT_EQ(NearestPaletteIndex(13, 21, 31, palettes[0].data(), 4), 2);
}
