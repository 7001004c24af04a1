// The host exchange: every accepted mode and plane layout, the selection box, 16-bit samples, and
// records the filter must refuse without reading them.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/host/host_image_set.h"
#include "framework/host/image_copy.h"
#include "tests/framework/fake_host.h"

namespace {

struct ModeCase {
    int16_t mode;
    int32_t planes;
    EFormat working;
};

class HostModes : public ::testing::TestWithParam<ModeCase> {};

// Reading puts host plane p of colour into the image core's BGR order; writing the working image
// back unchanged restores every 8-bit input sample, and alpha and extra planes at any depth.
TEST_P(HostModes, ReadsIntoWorkingOrderAndWritesBack) {
    const ModeCase c = GetParam();
    test::FakeHost host(5, 3, c.mode, c.planes, 3);
    const bool sixteen = c.mode >= keModeGrey16;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t p = 0; p < c.planes; ++p) host.Put(x, y, p, (sixteen ? 128 : 1) * (10 * p + 3 * x + y));
    CHostImageSet set;
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    CImageBuffer& working = *set.GetWorkingImage();
    EXPECT_EQ(working.GetFormat(), c.working);
    EXPECT_EQ(set.Box(), (IntRect{0, 0, 5, 3}));
    const bool colour = c.working == keFormatBGR || c.working == keFormatBGRA;
    const uint8_t* row = ImageRow(working, 2);
    const int32_t channels = CPixelFormat(c.working).GetChannelCount();
    for (int32_t ch = 0; ch < channels; ++ch) {
        const int32_t plane = colour && ch < 3 ? 2 - ch : ch;
        EXPECT_EQ(row[4 * channels + ch], 10 * plane + 3 * 4 + 2) << "channel " << ch;
    }
    ASSERT_TRUE(set.WriteToHost());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t p = 0; p < c.planes; ++p) {
                const bool colourPlane = p < (colour ? 3 : 1);
                const uint32_t expected = sixteen && colourPlane
                                              ? ExpandSample8(ReduceSample16(uint16_t(host.In(x, y, p))))
                                              : host.In(x, y, p);
                ASSERT_EQ(host.Out(x, y, p), expected) << x << "," << y << " plane " << p;
            }
}

INSTANTIATE_TEST_SUITE_P(Exchange, HostModes,
                         ::testing::Values(ModeCase{keModeGrey, 1, keFormatGrey}, ModeCase{keModeGrey, 2, keFormatGreyA},
                                           ModeCase{keModeGrey, 3, keFormatGreyA}, ModeCase{keModeRGB, 3, keFormatBGR},
                                           ModeCase{keModeRGB, 4, keFormatBGRA}, ModeCase{keModeRGB, 5, keFormatBGRA},
                                           ModeCase{keModeGrey16, 1, keFormatGrey},
                                           ModeCase{keModeGrey16, 2, keFormatGreyA},
                                           ModeCase{keModeRGB48, 3, keFormatBGR},
                                           ModeCase{keModeRGB48, 4, keFormatBGRA}));

TEST(HostSamples, SixteenBitValuesReduceAndExpand) {
    EXPECT_EQ(ReduceSample16(32768), 255);
    EXPECT_EQ(ReduceSample16(16384), 128);
    EXPECT_EQ(ReduceSample16(65535), 255);  // beyond the host's white, not 510
    EXPECT_EQ(ReduceSample16(0), 0);
    EXPECT_EQ(ExpandSample8(255), 32768);
    EXPECT_EQ(ExpandSample8(128), 16448);
    EXPECT_EQ(ExpandSample8(0), 0);
}

// Records that cannot be read are refused before a byte is read, and nothing is created.
TEST(HostRecords, RefusesWhatCannotBeRead) {
    struct Damage {
        const char* what;
        void (*apply)(test::FakeHost&);
    };
    const Damage damages[] = {
        {"no input", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.inData, (const unsigned char*)nullptr); }},
        {"no output", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.outData, (unsigned char*)nullptr); }},
        {"short input rows", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.inRowBytes, int32_t(14)); }},
        {"short output rows", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.outRowBytes, int32_t(-15)); }},
        {"short mask rows", [](test::FakeHost& h) { h.SetMask(255), h.Record().Set(kFilterRecordLayout.maskRowBytes, int32_t(4)); }},
        {"output of another size", [](test::FakeHost& h) { h.Record().SetOutRect({0, 0, 3, 4}); }},
        {"empty input", [](test::FakeHost& h) { h.Record().SetInRect({}); }},
        {"flat image with alpha", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.inLayerPlanes, int16_t(0)); }},
        {"CMYK", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.imageMode, int16_t(4)); }},
        {"no planes", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.planes, int16_t(0)); }},
        {"nothing selected", [](test::FakeHost& h) { h.SetMask(0); }},
    };
    for (const Damage& damage : damages) {
        test::FakeHost host(5, 3, keModeRGB, 4);
        damage.apply(host);
        CHostImageSet set;
        set.SetRecord(host.record.data());
        EXPECT_FALSE(set.ReadFromHost()) << damage.what;
        EXPECT_FALSE(set.GetWorkingImage()->IsAllocated()) << damage.what;
        EXPECT_FALSE(set.GetOriginalImage()->IsAllocated()) << damage.what;
        EXPECT_FALSE(set.GetMaskImage()->IsAllocated()) << damage.what;
        EXPECT_TRUE(set.Box().IsEmpty()) << damage.what;
    }
}

TEST(SelectionBox, BoundsTheSelectedPixels) {
    const uint8_t none[4] = {0, 0, 0, 0};
    EXPECT_TRUE(CHostImageSet::SelectedBoundingBox(none, 2, 2, 2).IsEmpty());
    EXPECT_TRUE(CHostImageSet::SelectedBoundingBox(none, 1, 1, 1).IsEmpty());  // 1 x 1 with nothing selected
    const uint8_t one[1] = {1};
    EXPECT_EQ(CHostImageSet::SelectedBoundingBox(one, 1, 1, 1), (IntRect{0, 0, 1, 1}));
    const uint8_t some[12] = {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(CHostImageSet::SelectedBoundingBox(some, 4, 4, 3), (IntRect{1, 1, 4, 3}));
    const uint8_t inverted[4] = {255, 255, 3, 255};
    EXPECT_EQ(CHostImageSet::SelectedBoundingBox(inverted, 2, 2, 2, true), (IntRect{0, 1, 1, 2}));
}

// Only the box is read; the write-back leaves the rest as the input, and inside the box the
// unselected samples and alpha keep their low bits.
TEST(HostSelection, SixteenBitWriteBackKeepsUnselectedAndAlpha) {
    test::FakeHost host(6, 4, keModeRGB48, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t p = 0; p < 4; ++p) host.Put(x, y, p, 1001 + 37 * x + 101 * y + 7 * p);
    host.SetMask(0);
    host.Mask(2, 1) = 255;
    host.Mask(4, 2) = 128;
    CHostImageSet set;
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    EXPECT_TRUE(set.HasMask());
    EXPECT_EQ(set.Box(), (IntRect{2, 1, 5, 3}));
    EXPECT_EQ(set.GetWorkingImage()->GetWidth(), 3);
    EXPECT_EQ(set.GetMaskImage()->GetWidth(), 3);
    // Whiten the working image: the selected colour samples come back as 32768.
    for (int32_t y = 0; y < 2; ++y) std::memset(ImageRow(*set.GetWorkingImage(), y), 255, 12);
    ASSERT_TRUE(set.WriteToHost());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t p = 0; p < 4; ++p) {
                const bool selected = (x == 2 && y == 1) || (x == 4 && y == 2);
                const uint32_t expected = selected && p < 3 ? 32768 : host.In(x, y, p);
                ASSERT_EQ(host.Out(x, y, p), expected) << x << "," << y << " plane " << p;
            }
}

TEST(HostSelection, FloatingSelectionUsesNoMask) {
    test::FakeHost host(4, 4, keModeGrey, 1);
    host.SetMask(0);
    host.Mask(1, 1) = 255;
    host.Record().Set(kFilterRecordLayout.isFloating, uint8_t(1));
    CHostImageSet set;
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    EXPECT_FALSE(set.HasMask());
    EXPECT_FALSE(set.GetMaskImage()->IsAllocated());
    EXPECT_EQ(set.Box(), (IntRect{0, 0, 4, 4}));
}

}  // namespace

namespace {

// The original holds the pixels as read, also after the working image is replaced by a result.
TEST(HostImages, OriginalKeepsThePixelsAsRead) {
    test::FakeHost host(6, 4, keModeRGB, 3);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t p = 0; p < 3; ++p) host.Put(x, y, p, 20 * p + 3 * x + y);
    CHostImageSet set;
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    CImageBuffer result;
    CopyImageDeep(*set.GetWorkingImage(), result);
    for (int32_t y = 0; y < 4; ++y) std::memset(ImageRow(result, y), 250, 18);
    set.ReplaceWorkingImage(result);
    EXPECT_FALSE(result.IsAllocated());
    for (int32_t y = 0; y < 4; ++y) {
        const uint8_t* original = ImageRow(*set.GetOriginalImage(), y);
        const uint8_t* working = ImageRow(*set.GetWorkingImage(), y);
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(original[3 * x + c], 20 * (2 - c) + 3 * x + y);
                EXPECT_EQ(working[3 * x + c], 250);
            }
    }
}

}  // namespace
