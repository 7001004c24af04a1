// The filter's own parameters: the noise profile kept in memory, and the noise sample with its
// preset text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "framework/parameters/parameter_set.h"
#include "framework/parameters/preset_store.h"
#include "framework/parameters/preset_text.h"
#include "framework/parameters/typed_parameters.h"
#include "plugin/noise_filter_command.h"
#include "plugin/parameters/noise_profile_parameter.h"
#include "plugin/parameters/row_iterator_parameter.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Dword(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

uint8_t* Row(const CImageBuffer& image, int32_t y) {
    uint8_t* address = nullptr;
    EXPECT_EQ(image.GetRowAddress(y, &address).GetCode(), 0);
    return address;
}

// An image whose bytes count up from `first`, row by row.
CImageBuffer Counting(int32_t width, int32_t height, EFormat format, uint8_t first = 1) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(width, height, format).GetCode(), 0);
    const int bytes = CPixelFormat(format).GetBitsPerPixel() / 8;
    uint8_t value = first;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < width * bytes; ++i) Row(image, y)[i] = value++;
    return image;
}

std::vector<uint8_t> Bytes(const CImageBuffer& image) {
    std::vector<uint8_t> bytes;
    const int perPixel = CPixelFormat(image.GetFormat()).GetBitsPerPixel() / 8;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        bytes.insert(bytes.end(), Row(image, y), Row(image, y) + image.GetWidth() * perPixel);
    return bytes;
}

std::string Line(const CGenericParameter& parameter) {
    std::ostringstream stream;
    parameter.WriteText(stream);
    return stream.str();
}

CRowIteratorParameter Named() {
    CRowIteratorParameter parameter;
    parameter.SetName("NoiseSampleIterator");
    return parameter;
}

TEST(NoiseProfileParameter, LivesInMemoryOnly) {
    CNoiseProfileParameter parameter;
    EXPECT_EQ(parameter.GetName(), "NoiseProfileParameter");
    EXPECT_EQ(parameter.GetRegistryType(), kNoiseProfileRegistryType);
    EXPECT_TRUE(parameter.IsEmpty());

    noise_profile measured{};
    measured.mean_level = 120;
    measured.measures[RG_PROFILE_LUMA_B][2] = 3.5;
    parameter.SetData(&measured);
    parameter.SetData(nullptr);  // ignored
    parameter.Reset();           // keeps the profile
    EXPECT_EQ(Line(parameter), "");
    EXPECT_EQ(parameter.ReadText("anything"), kParamUnreadable);
    CMemoryRegistry registry;
    EXPECT_EQ(parameter.RegWrite(*registry.Open("Set", true)), kParamOk);
    EXPECT_TRUE(registry.KeyValues("Set").empty());

    const std::unique_ptr<CGenericParameter> clone = parameter.Clone();
    noise_profile out{};
    static_cast<CNoiseProfileParameter&>(*clone).GetData(&out);
    EXPECT_EQ(out.mean_level, 120);
    EXPECT_EQ(out.measures[RG_PROFILE_LUMA_B][2], 3.5);
    EXPECT_FALSE(clone->Equals(parameter));

    CNoiseProfileParameter other;
    parameter.CopyTo(other);
    EXPECT_FALSE(other.IsEmpty());
}

// The value text of a sample line: its size, its format and the bytes given (the rest left out).
std::string SampleText(int32_t width, int32_t height, int format, const std::string& bytes) {
    return "Width=" + std::to_string(width) + " Height=" + std::to_string(height) + " Format=" + std::to_string(format) +
           " Bits: " + bytes;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(RowIteratorParameter, WritesTheSampleBytes) {
    CImageBuffer sample = Counting(21, 21, keFormatBGR);
    CRowIteratorParameter parameter = Named();
    EXPECT_EQ(Line(parameter), "");  // no sample: no line
    parameter.SetData(&sample);
    const std::string line = Line(parameter);
    EXPECT_TRUE(StartsWith(line, "\tNoiseSampleIterator :  Width=21 Height=21 Format=7 Bits: 1 2 3 4 5 6 ")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 21 * 21 * 3 + 6);
    EXPECT_EQ(line.back(), '\n');

    CImageBuffer grey = Counting(21, 80, keFormatGreyA, 200);
    parameter.SetData(&grey);
    EXPECT_TRUE(StartsWith(Line(parameter), "\tNoiseSampleIterator :  Width=21 Height=80 Format=5 Bits: 200 202 204 "));
}

TEST(RowIteratorParameter, AlphaIsDroppedAndReadsBackAsBGR) {
    CImageBuffer sample = Counting(21, 21, keFormatBGRA);
    CRowIteratorParameter written = Named();
    written.SetData(&sample);
    const std::string line = Line(written);
    EXPECT_NE(line.find("Format=7 Bits: 1 2 3 5 6 7 9 10 11 13"), std::string::npos) << line;

    CRowIteratorParameter read = Named();
    ASSERT_EQ(read.ReadText(line.substr(line.find(":") + 1, line.size() - line.find(":") - 2)), kParamOk);
    ASSERT_NE(read.GetData(), nullptr);
    EXPECT_EQ(read.GetData()->GetFormat(), keFormatBGR);
    const std::vector<uint8_t> bytes = Bytes(*read.GetData());
    ASSERT_EQ(bytes.size(), 21u * 21u * 3u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18),
              (std::vector<uint8_t>{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 21, 22, 23}));
}

TEST(RowIteratorParameter, SamplesItCannotCarryWriteNoLine) {
    CRowIteratorParameter parameter = Named();
    CImageBuffer empty;
    CImageBuffer wide = Counting(256, 21, keFormatGrey);
    CImageBuffer deep = Counting(21, 21, keFormatBGR_u16);
    // The pattern of an image smaller than 21 pixels, and samples larger than a pattern can be:
    // text that would not read back.
    CImageBuffer narrow = Counting(20, 21, keFormatGrey);
    CImageBuffer low = Counting(21, 5, keFormatBGR);
    CImageBuffer tall = Counting(21, 81, keFormatBGR);
    for (const CImageBuffer* sample : {&empty, &wide, &deep, &narrow, &low, &tall}) {
        parameter.SetData(sample);
        EXPECT_EQ(Line(parameter), "");
    }
}

// The pattern's sizes, 21 to 80 pixels a side, as everywhere else.
TEST(RowIteratorParameter, ReadsSizesFrom21To80) {
    CRowIteratorParameter parameter = Named();
    EXPECT_EQ(parameter.ReadText(SampleText(80, 21, 5, "9")), kParamOk);
    EXPECT_EQ(parameter.GetData()->GetWidth(), 80);
    EXPECT_EQ(parameter.GetData()->GetHeight(), 21);
    EXPECT_EQ(Row(*parameter.GetData(), 0)[0], 9);
    EXPECT_EQ(Row(*parameter.GetData(), 20)[79], 0);  // the rest of a new image is zero
    EXPECT_EQ(parameter.ReadText(SampleText(21, 80, 5, "9")), kParamOk);
    EXPECT_EQ(parameter.GetData()->GetHeight(), 80);
    EXPECT_EQ(parameter.ReadText("  Width=21   Height=21\tFormat=7 Bits:  1   2 3\t4  5 6  "), kParamOk);
    const std::vector<uint8_t> bytes = Bytes(*parameter.GetData());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));
}

TEST(RowIteratorParameter, DamagedTextChangesNothing) {
    const char* texts[] = {
        // Sizes a pattern cannot have, the smallest and largest the text form once took among them.
        "Width=1 Height=1 Format=5 Bits: 1",
        "Width=255 Height=255 Format=5 Bits: 1",
        "Width=20 Height=21 Format=5 Bits: 1",
        "Width=21 Height=20 Format=5 Bits: 1",
        "Width=81 Height=21 Format=7 Bits: 1",
        "Width=21 Height=81 Format=7 Bits: 1",
        "Width=256 Height=21 Format=5 Bits: 1",
        "Width=0 Height=21 Format=5 Bits: 1",
        "Width=21 Height=99999999999999999999 Format=5 Bits: 1",
        "Width=21 Height=21 Format=8 Bits: 1 2 3 4",
        "Width=21 Height=21 Format=6 Bits: 1 2",
        "Width=21 Height=21 Format=10 Bits: 1 2",
        "Width=21 Height=21 Bits: 1",
        "Height=21 Format=5 Bits: 1",
        "Width=21 Height=21 Format=5 1",
        "Width=21 Height=21 Format=5 Bits: 256",
        "Width=21 Height=21 Format=5 Bits: 1 x",
        "Width=21 Height=21 Format=5 Bits: 1 2x",
        "Width=21 Height=21 Format=5 Bits: -1 2",
        "Width=x Height=21 Format=5 Bits: 1",
    };
    CImageBuffer panelSample = Counting(21, 21, keFormatGrey);
    CRowIteratorParameter parameter = Named();
    parameter.SetData(&panelSample);
    for (const char* text : texts) {
        EXPECT_EQ(parameter.ReadText(text), kParamUnreadable) << text;
        EXPECT_EQ(parameter.GetData(), &panelSample) << text;
    }
}

TEST(RowIteratorParameter, AShortByteListKeepsTheOldPixelsOfTheSameSize) {
    CRowIteratorParameter parameter = Named();
    auto first = [](const CImageBuffer& image, std::size_t n) {
        const std::vector<uint8_t> bytes = Bytes(image);
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    };
    ASSERT_EQ(parameter.ReadText(SampleText(21, 21, 5, "1 2 3 4")), kParamOk);
    const std::unique_ptr<CGenericParameter> clone = parameter.Clone();
    ASSERT_EQ(parameter.ReadText(SampleText(21, 21, 5, "9 8 7")), kParamOk);
    EXPECT_EQ(first(*parameter.GetData(), 5), (std::vector<uint8_t>{9, 8, 7, 4, 0}));
    // The clone shared the old pixels; the new read did not write into them.
    const auto& old = static_cast<const CRowIteratorParameter&>(*clone);
    EXPECT_EQ(first(*old.GetData(), 5), (std::vector<uint8_t>{1, 2, 3, 4, 0}));

    ASSERT_EQ(parameter.ReadText(SampleText(21, 21, 7, "5")), kParamOk);
    EXPECT_EQ(first(*parameter.GetData(), 6), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0}));
}

TEST(RowIteratorParameter, ClonesAndCopiesReferToTheSameSample) {
    CRowIteratorParameter parameter = Named();
    ASSERT_EQ(parameter.ReadText(SampleText(21, 21, 5, "42")), kParamOk);
    std::unique_ptr<CGenericParameter> clone = parameter.Clone();
    EXPECT_EQ(clone->GetName(), "NoiseSampleIterator");
    EXPECT_TRUE(clone->Equals(parameter));
    CRowIteratorParameter copy;
    parameter.CopyTo(copy);
    EXPECT_TRUE(copy.Equals(parameter));
    parameter.SetData(nullptr);  // frees its own image; the others keep the pixels
    clone.reset();
    EXPECT_EQ(Row(*copy.GetData(), 0)[0], 42);
    EXPECT_FALSE(copy.Equals(parameter));

    CImageBuffer panelSample = Counting(1, 1, keFormatGrey);
    CImageBuffer sameSize = Counting(1, 1, keFormatGrey);
    parameter.SetData(&panelSample);
    parameter.CopyTo(copy);
    EXPECT_EQ(copy.GetData(), &panelSample);
    EXPECT_TRUE(copy.Equals(parameter));
    copy.SetData(&sameSize);
    EXPECT_FALSE(copy.Equals(parameter));  // equal bytes, other pixels
    parameter.Reset();
    EXPECT_EQ(parameter.GetData(), &panelSample);
}

// A sample another owns (the panel's pattern) is copied into the parameter's own image, so that it
// outlives its owner with the same pixels in storage of its own; an own sample or none stays.
TEST(RowIteratorParameter, KeepsAnOwnCopyOfASampleAnotherOwns) {
    CRowIteratorParameter parameter;
    EXPECT_TRUE(parameter.KeepOwnCopy());
    EXPECT_EQ(parameter.GetData(), nullptr);

    std::vector<uint8_t> before;
    {
        CImageBuffer panelSample = Counting(3, 2, keFormatBGRA);
        before = Bytes(panelSample);
        parameter.SetData(&panelSample);
        ASSERT_TRUE(parameter.KeepOwnCopy());
        ASSERT_NE(parameter.GetData(), &panelSample);
        EXPECT_NE(Row(*parameter.GetData(), 0), Row(panelSample, 0));
        std::fill(Row(panelSample, 0), Row(panelSample, 0) + 12, uint8_t(0));
    }
    const CImageBuffer* own = parameter.GetData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetFormat(), keFormatBGRA);
    EXPECT_EQ(Bytes(*own), before);
    EXPECT_TRUE(parameter.KeepOwnCopy());
    EXPECT_EQ(parameter.GetData(), own);

    CImageBuffer empty;
    parameter.SetData(&empty);
    EXPECT_FALSE(parameter.KeepOwnCopy());
    EXPECT_EQ(parameter.GetData(), nullptr);
}

// The filter's presets: the eight parameters as the command registers them.
CParameterSet FilterSet() {
    CParameterSet set("Velmora");
    set.Add<CNoiseProfileParameter>(0, "NoiseProfile");
    set.Add<CRowIteratorParameter>(1, "NoiseSampleIterator");
    set.Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
    set.Add<CIntegerParameter>(3, "Blending", 50, 0, 100);
    set.Add<CBooleanParameter>(4, "AdjustFineDetails", false);
    set.Add<CIntegerParameter>(5, "FineDetailsMode", 0, 0, 1);
    set.Add<CBooleanParameter>(6, "RemoveImpulseNoise", false);
    set.Add<CIntegerParameter>(7, "SpeckleSize", 3, 1, 21);
    return set;
}

TEST(FilterPreset, CarriesTheSampleAndTheSettings) {
    CImageBuffer panelSample = Counting(80, 80, keFormatBGRA);
    CParameterSet saved = FilterSet();
    static_cast<CRowIteratorParameter*>(saved.GetParameter(1))->SetData(&panelSample);
    saved.GetParameter(2)->SetInteger(70);
    saved.GetParameter(6)->SetBoolean(true);
    saved.GetParameter(7)->SetInteger(5);
    std::stringstream text;
    saved.WriteText(text);
    EXPECT_EQ(text.str().rfind("Velmora\n\tNoiseSampleIterator :  Width=80 Height=80 Format=7 Bits: 1 2 3 5", 0), 0u);

    CParameterSet loaded = FilterSet();
    ASSERT_EQ(ReadPreset(text, loaded), kPresetOk);
    const auto* sample = static_cast<CRowIteratorParameter*>(loaded.GetParameter(1))->GetData();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetWidth(), 80);
    EXPECT_EQ(Row(*sample, 79)[239], Row(panelSample, 79)[318]);
    for (int32_t id = 2; id <= 7; ++id) EXPECT_TRUE(loaded.GetParameter(id)->Equals(*saved.GetParameter(id))) << id;
}

TEST(FilterPreset, ADamagedSampleLineChangesNoParameter) {
    CParameterSet set = FilterSet();
    set.GetParameter(2)->SetInteger(90);
    std::istringstream text("Velmora\n\tNoiseSampleIterator :  Width=21 Height=21 Format=8 Bits: 1 2 3 4\n"
                            "\tStrength : 10\n");
    EXPECT_EQ(ReadPreset(text, set), kPresetUnreadable);
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 90);
    EXPECT_EQ(static_cast<CRowIteratorParameter*>(set.GetParameter(1))->GetData(), nullptr);
}

// A preset's sample line must carry every byte of its sample and nothing after: one cut short (a
// file truncated inside its longest line), one with a byte too many or junk after the bytes is
// refused, and no parameter changes. The same text as a plain value still reads as far as it goes.
TEST(FilterPreset, ACutOrOverlongSampleIsRefused) {
    CImageBuffer panelSample = Counting(21, 21, keFormatBGR);
    CParameterSet saved = FilterSet();
    static_cast<CRowIteratorParameter*>(saved.GetParameter(1))->SetData(&panelSample);
    saved.GetParameter(2)->SetInteger(70);
    std::stringstream written;
    saved.WriteText(written);
    const std::string text = written.str();
    const std::size_t sampleEnd = text.find("\n\tStrength");
    ASSERT_NE(sampleEnd, std::string::npos);
    const std::string cut = text.substr(0, text.rfind(' ', sampleEnd));  // the last byte is gone
    const std::string tail = text.substr(sampleEnd);
    for (const std::string& damaged : {cut, cut + tail, text.substr(0, sampleEnd) + " 7" + tail,
                                       text.substr(0, sampleEnd) + " x" + tail}) {
        CParameterSet set = FilterSet();
        set.GetParameter(2)->SetInteger(90);
        std::istringstream stream(damaged);
        EXPECT_EQ(ReadPreset(stream, set), kPresetUnreadable);
        EXPECT_EQ(set.GetParameter(2)->GetInteger(), 90);
        EXPECT_EQ(static_cast<CRowIteratorParameter*>(set.GetParameter(1))->GetData(), nullptr);
    }
    CRowIteratorParameter plain;
    const std::string value = cut.substr(cut.find(':') + 1);
    EXPECT_EQ(plain.ReadText(value), kParamOk);
    EXPECT_EQ(plain.ReadPresetText(value), kParamUnreadable);
}

// The six settings in the registry: each value is read on its own, so one deleted or of another
// type falls back to its default alone while the other five load; a stored number out of range
// loads and reads clamped.
TEST(FilterSettings, EachRegistryValueLoadsOnItsOwn) {
    struct Setting {
        int32_t id;
        const char* name;
        uint32_t stored;
        int32_t loaded;    // what the getter gives
        int32_t fallback;  // the default
    };
    const Setting settings[] = {
        {keParamStrength, "Strength", 500, 100, 50},       {keParamBlending, "Blending", 70, 70, 50},
        {keParamAdjustFineDetails, "AdjustFineDetails", 1, 1, 0}, {keParamFineDetailsMode, "FineDetailsMode", 1, 1, 0},
        {keParamRemoveImpulseNoise, "RemoveImpulseNoise", 1, 1, 0}, {keParamSpeckleSize, "SpeckleSize", 9, 9, 3},
    };
    CMemoryRegistry stored;
    for (const Setting& s : settings) stored.KeyValues(kProductName)[s.name] = RegistryValue{keRegDword, Dword(s.stored)};
    const RegistryValue damages[] = {{keRegNone, {}}, {keRegString, {'9', 0}}, {keRegBinary, Dword(1)},
                                     {keRegDword, {1, 0}}};
    for (const Setting& damaged : settings) {
        for (const RegistryValue& damage : damages) {
            CMemoryRegistry registry = stored;
            if (damage.type == keRegNone) registry.KeyValues(kProductName).erase(damaged.name);
            else registry.KeyValues(kProductName)[damaged.name] = damage;
            CNoiseFilterCommand command(registry);
            for (const Setting& s : settings)
                EXPECT_EQ(command.Parameters().GetParameter(s.id)->GetInteger(),
                          s.id == damaged.id ? s.fallback : s.loaded)
                    << damaged.name << " damaged (type " << damage.type << "): " << s.name;
        }
    }
}

// A preset file whose sample no pattern can be (a 1 x 1 or a 255 x 255 one, as the text form once
// took): choosing it says "Can't load the selected preset" and leaves the settings, the sample and
// the current preset as they were. The 21 x 80 one beside them loads.
TEST(FilterPreset, ASampleOutsideThePatternSizesIsRefusedWithThePresetsMessage) {
    const fs::path root = fs::temp_directory_path() / ("velmora-sample-presets-" + std::to_string(std::random_device{}()));
    std::vector<std::wstring> messages;
    CPresetStore store(root / "Presets", [&](std::wstring_view text) { messages.emplace_back(text); });
    auto write = [&](const char* name, int32_t width, int32_t height) {
        std::string bytes;
        for (int32_t i = 0; i < width * height; ++i) {
            if (i > 0) bytes += ' ';
            bytes += char('7' + i % 3);
        }
        std::ofstream stream(store.GetPresetsFolder() / name, std::ios::binary);
        stream << "Velmora\n\tNoiseSampleIterator :  " << SampleText(width, height, 5, bytes) << "\n\tStrength : 10\n";
    };
    write("tiny.preset", 1, 1);
    write("huge.preset", 255, 255);
    write("narrow.preset", 20, 40);
    write("pattern.preset", 21, 80);

    CParameterSet set = FilterSet();
    CImageBuffer panelSample = Counting(40, 40, keFormatBGR);
    auto* sample = static_cast<CRowIteratorParameter*>(set.GetParameter(1));
    sample->SetData(&panelSample);
    set.GetParameter(2)->SetInteger(90);
    for (const wchar_t* name : {L"tiny", L"huge", L"narrow"}) {
        messages.clear();
        EXPECT_EQ(store.ChoosePreset(name, set), kPresetUnreadable) << fs::path(name).string();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().rfind(std::wstring(kCantLoadPresetText) + L"\n\n", 0), 0u);
        EXPECT_NE(messages.front().find(std::wstring(name) + L".preset"), std::wstring::npos);
        EXPECT_EQ(set.GetParameter(2)->GetInteger(), 90);
        EXPECT_EQ(sample->GetData(), &panelSample);
        EXPECT_TRUE(store.GetCurrentName().empty());
    }
    messages.clear();
    ASSERT_EQ(store.ChoosePreset(L"pattern", set), kPresetOk);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 10);
    ASSERT_NE(sample->GetData(), nullptr);
    EXPECT_EQ(sample->GetData()->GetWidth(), 21);
    EXPECT_EQ(sample->GetData()->GetHeight(), 80);
    std::error_code error;
    fs::remove_all(root, error);
}

}  // namespace
