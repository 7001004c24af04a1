// What a user of the test host meets before any filter runs: the command line's ranges and
// conflicts, the words for damaged image files, and a result that could not be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testhost/command_line.h"
#include "testhost/image_file.h"

namespace {

constexpr uint32_t Key(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

std::vector<std::wstring> Line(std::vector<std::wstring> options) {
    std::vector<std::wstring> line{L"in.png", L"out.png"};
    line.insert(line.end(), options.begin(), options.end());
    return line;
}

TEST(CommandLine, RefusesValuesOutsideTheirRangeNamingIt) {
    struct Case {
        std::vector<std::wstring> arguments;
        const char* message;
    };
    const Case cases[] = {
        {Line({L"--strength", L"500"}), "--strength takes a whole number from 0 to 100, not 500"},
        {Line({L"--strength", L"-1"}), "--strength takes a whole number from 0 to 100, not -1"},
        {Line({L"--strength", L"50.5"}), "--strength takes a whole number from 0 to 100, not 50.5"},
        {Line({L"--strength", L"1e2"}), "--strength takes a whole number from 0 to 100, not 1e2"},
        {Line({L"--strength", L""}), "--strength takes a whole number from 0 to 100, not "},
        {Line({L"--blending", L"101"}), "--blending takes a whole number from 0 to 100, not 101"},
        {Line({L"--speckles", L"99"}), "--speckles takes a whole number from 1 to 21, not 99"},
        {Line({L"--speckles", L"0"}), "--speckles takes a whole number from 1 to 21, not 0"},
        {Line({L"--speckles", L"99999999999999999999"}), "--speckles takes a whole number from 1 to 21"},
        {Line({L"--runs", L"0"}), "--runs takes a whole number from 1 to"},
        {Line({L"--strength"}), "--strength needs a whole number from 0 to 100"},
        {Line({L"--mask"}), "--mask needs a file"},
        {Line({L"--sharpen", L"--soften"}), "--sharpen and --soften cannot be given together"},
        {Line({L"--soften", L"--strength", L"20", L"--sharpen"}), "--sharpen and --soften cannot be given together"},
        {Line({L"--time-previews", L"3", L"--runs", L"2"}), "--time-previews times one dialog run and answers it"},
        {Line({L"--answer", L"ok", L"--time-previews", L"3"}), "--time-previews times one dialog run and answers it"},
        {Line({L"--time-previews", L"0"}), "--time-previews takes a whole number from 1 to 100, not 0"},
        {Line({L"--answer", L"ok", L"--answer-when", L"soon"}), "--answer-when takes open, preview or stopped"},
        {Line({L"--answer", L"ok", L"--answer-when", L"preview,,open"}), "--answer-when takes open, preview or stopped"},
        {Line({L"--answer-when", L"preview"}), "--answer-when says when --answer ends the dialog"},
        {Line({L"--max-held", L"-5"}), "--max-held takes a whole number from 0 to 1000, not -5"},
        {Line({L"--sharpness"}), "unknown option --sharpness"},
        {{L"in.png"}, "an input and an output file are needed"},
        {Line({L"third.png"}), "more than two files given"},
    };
    for (const Case& c : cases) {
        Arguments a;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.arguments, a, error)) << c.message;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

TEST(CommandLine, TakesTheEndsOfEveryRange) {
    struct Case {
        std::vector<std::wstring> options;
        std::vector<std::pair<uint32_t, int32_t>> values;  // the settings that go to the filter
    };
    const Case cases[] = {
        {{}, {{Key("keyS"), 50}, {Key("keyB"), 50}, {Key("keyA"), 0}, {Key("keyR"), 0}, {Key("keyC"), 3}}},
        {{L"--strength", L"0", L"--blending", L"100"}, {{Key("keyS"), 0}, {Key("keyB"), 100}}},
        {{L"--strength", L"100", L"--blending", L"0"}, {{Key("keyS"), 100}, {Key("keyB"), 0}}},
        {{L"--speckles", L"1"}, {{Key("keyR"), 1}, {Key("keyC"), 1}}},
        {{L"--speckles", L"21"}, {{Key("keyR"), 1}, {Key("keyC"), 21}}},
        {{L"--sharpen"}, {{Key("keyA"), 1}, {Key("keyM"), 0}}},
        {{L"--soften", L"--soften"}, {{Key("keyA"), 1}, {Key("keyM"), 1}}},
    };
    for (const Case& c : cases) {
        Arguments a;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(Line(c.options), a, error)) << error;
        for (const auto& [key, value] : c.values) EXPECT_EQ(a.settings.at(key).value, value) << char(key);
    }
}

TEST(CommandLine, AnswersEachRunsDialogInTurn) {
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(Line({L"--dialog", L"--answer", L"ok", L"--runs", L"3", L"--answer-when",
                                       L"preview,stopped,open", L"--same-input"}),
                                 a, error))
        << error;
    EXPECT_EQ(a.answerWhen, (std::vector<EAnswerWhen>{EAnswerWhen::kPreview, EAnswerWhen::kStopped, EAnswerWhen::kOpen}));
    EXPECT_TRUE(a.sameInput);
    EXPECT_EQ(a.maxHeld, -1);
}

TEST(CommandLine, PathsStayAsTyped) {
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({L"../photos/in put.png", L"/tmp/out.png", L"--mask", L"m\u00e4sk.png"}, a, error));
    EXPECT_EQ(Utf8(a.in.wstring()), "../photos/in put.png");
    EXPECT_EQ(Utf8(a.out.wstring()), "/tmp/out.png");
    EXPECT_EQ(Utf8(a.mask.wstring()), "m\xc3\xa4sk.png");
}

TEST(CommandLine, UsageListsEveryOptionWithItsRange) {
    const std::string usage = Usage();
    for (const char* line : {"--strength N", "0 to 100 (default 50)", "--speckles N", "1 to 21", "--sharpen",
                             "--soften", "--mask FILE", "--cycles N"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// Files made by a test live in a folder of its own, removed afterwards.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("velmora-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
};

std::vector<char> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A PNG cut short or damaged says so in words, whatever libpng calls it.
TEST_F(ImageFiles, DamagedPngsSayWhatIsWrong) {
    TestImage image{64, 48, 3, 8, {}};
    for (int i = 0; i < 64 * 48 * 3; ++i) image.samples.push_back(uint16_t((i * 7919) % 251));
    std::string error;
    const std::filesystem::path good = folder_ / "good.png";
    ASSERT_TRUE(WriteImageFile(good, image, error)) << error;
    const std::vector<char> bytes = Bytes(good);
    ASSERT_GT(bytes.size(), 200u);
    // The first IDAT chunk's data starts 8 bytes after its length.
    const std::size_t idat = std::string(bytes.begin(), bytes.end()).find("IDAT");
    ASSERT_NE(idat, std::string::npos);

    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* message;
    };
    std::vector<char> checksum = bytes, data = bytes, header = bytes;
    const std::size_t idatLength = std::size_t(uint8_t(bytes[idat - 4])) << 24 |
                                   std::size_t(uint8_t(bytes[idat - 3])) << 16 |
                                   std::size_t(uint8_t(bytes[idat - 2])) << 8 | std::size_t(uint8_t(bytes[idat - 1]));
    checksum[idat + 4 + idatLength] ^= 0x55;  // the chunk's checksum itself
    data[idat + 4] ^= 0x55;                   // the compressed stream's header
    header[16] = header[17] = header[18] = header[19] = 0;  // a width of 0, and its checksum no longer holds
    const std::vector<Case> cases = {
        {"cut in its image data", {bytes.begin(), bytes.begin() + std::ptrdiff_t(idat + 60)}, "cut short or damaged"},
        {"cut after the signature", {bytes.begin(), bytes.begin() + 8}, "cut short or damaged"},
        {"a wrong checksum", checksum, "a block's checksum does not match"},
        {"damaged image data", data, "the file is damaged"},
        {"a damaged header", header, "the file is damaged"},
        {"empty", {}, "not a PNG file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "not a PNG file"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = folder_ / "damaged.png";
        Write(path, c.bytes);
        TestImage read;
        error.clear();
        EXPECT_FALSE(ReadImageFile(path, read, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find("Read Error"), std::string::npos) << c.name << ": " << error;
    }
}

// What cannot be written is known before the filter runs, and nothing is created to find it out.
TEST_F(ImageFiles, UnwritableResultsAreFoundFirst) {
    const TestImage rgb{4, 4, 3, 8, std::vector<uint16_t>(48, 9)};
    const TestImage rgba16{4, 4, 4, 16, std::vector<uint16_t>(64, 9)};
    struct Case {
        std::filesystem::path path;
        const TestImage* image;
        const char* message;  // null: writable
    };
    const Case cases[] = {
        {folder_ / "missing" / "out.png", &rgb, "does not exist"},
        {folder_, &rgb, "is a folder"},
        {folder_ / "out.ppm", &rgba16, "PGM and PPM hold only 8-bit grey or RGB"},
        {folder_ / "out.png", &rgba16, nullptr},
        {folder_ / "out.ppm", &rgb, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckImageFileWritable(c.path, *c.image, error), c.message == nullptr) << c.path;
        EXPECT_FALSE(std::filesystem::exists(folder_ / "out.png"));
        if (c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        } else {
            EXPECT_TRUE(WriteImageFile(c.path, *c.image, error)) << error;
            std::filesystem::remove(c.path);
        }
    }
}

}  // namespace
