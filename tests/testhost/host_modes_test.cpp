// Every PNG mode through testhost and the built module: 8- and 16-bit grey, grey-alpha, RGB and
// RGBA, whole, under a soft selection and as a floating selection; extra planes in a flat image
// are refused. Each input carries an engine reference image in its colour planes (16-bit samples with
// low bits that the reduction to 8 bits drops) and noise in its alpha plane. The expected result is
// the reference result merged under the mask by the weighted merge, expanded to 16 bits where the
// host works in 16 bits; alpha, extra planes and samples under mask 0 keep the host's values
// exactly, low bits included.
#include <gtest/gtest.h>
#include <process.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/host/host_image_set.h"
#include "testhost/image_file.h"

namespace {

// testhost scales 16-bit files (0..65535) onto the host's 16-bit range (0..32768) and back;
// every host value comes back from a file unchanged.
uint16_t FileFromHost16(uint32_t h) { return uint16_t(std::min<uint32_t>(65535, (h * 65535 + 16384) / 32768)); }
uint16_t HostFromFile16(uint32_t v) { return uint16_t((v * 32768 + 32767) / 65535); }

// The weighted merge: the filtered sample b over the input d by the selection's weight m.
uint8_t Merge(uint32_t d, uint32_t b, uint32_t m) {
    const uint32_t t = (255 - m) * d + m * b + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

enum class Selection { kNone, kSoft, kFloating, kFlatExtraPlane };

struct Case {
    const char* input;
    const char* result;
    std::vector<std::wstring> settings;  // those the reference result was made with
    int32_t channels;                    // 1 grey, 2 grey-alpha, 3 RGB, 4 RGBA
    int32_t depth;
    Selection selection;
};

std::string Describe(const Case& c) {
    const char* names[] = {"whole", "soft selection", "floating selection", "flat extra plane"};
    return std::string(c.input) + ", " + std::to_string(c.channels) + " channels, " + std::to_string(c.depth) +
           " bits, " + names[int(c.selection)];
}

void PrintTo(const Case& c, std::ostream* os) { *os << Describe(c); }

std::filesystem::path Data(const char* name) { return std::filesystem::path(VELMORA_TEST_DATA) / name; }

// Runs testhost with these arguments and waits for it; its exit code, or -1 when it cannot start.
int RunTesthost(const std::vector<std::wstring>& arguments) {
    const std::wstring program = std::filesystem::path(VELMORA_TESTHOST).wstring();
    // The runtime joins the arguments into one command line: each is quoted.
    std::vector<std::wstring> quoted{L"\"" + program + L"\""};
    for (const std::wstring& argument : arguments) quoted.push_back(L"\"" + argument + L"\"");
    std::vector<const wchar_t*> argv;
    for (const std::wstring& argument : quoted) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return int(_wspawnv(_P_WAIT, program.c_str(), argv.data()));
}

class HostModes : public ::testing::TestWithParam<Case> {};

TEST_P(HostModes, ResultIsTheReferenceMergedUnderTheMask) {
    const Case& c = GetParam();
    std::string error;
    TestImage reference, referenceResult;
    ASSERT_TRUE(ReadImageFile(Data(c.input), reference, error)) << error;
    ASSERT_TRUE(ReadImageFile(Data(c.result), referenceResult, error)) << error;
    const int32_t colours = c.channels <= 2 ? 1 : 3;
    ASSERT_EQ(reference.channels, colours);
    const int32_t width = reference.width, height = reference.height;

    // The host's samples: the reference in the colour planes, noise in the last plane when there
    // are more planes than colours.
    TestImage host{width, height, c.channels, c.depth, {}};
    host.samples.resize(std::size_t(width) * height * c.channels);
    uint32_t noise = 2463534242u;
    auto next = [&noise] { return noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < c.channels; ++k) {
                const uint32_t r = next();
                if (k >= colours)
                    host.At(x, y, k) = uint16_t(c.depth == 16 ? r % 32769 : r % 256);
                else
                    host.At(x, y, k) = uint16_t(c.depth == 16 ? reference.At(x, y, k) * 128 + r % 128
                                                              : reference.At(x, y, k));
            }
    // Selected everywhere but in one block, full in another, soft elsewhere; the corners are
    // selected, so that the box is the whole image and the engine sees what the reference run saw.
    TestImage mask{width, height, 1, 8, std::vector<uint16_t>(std::size_t(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool cleared = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
            const bool full = x > width / 2 && y > height / 2;
            mask.At(x, y, 0) = uint16_t(cleared ? 0 : full ? 255 : 1 + (x * 37 + y * 11) % 254);
        }

    // One set of files a case, named by the case's index.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::wstring index(name.begin() + name.rfind('/') + 1, name.end());
    const std::filesystem::path folder = std::filesystem::path(VELMORA_TEST_OUT) / "modes";
    std::filesystem::create_directories(folder);
    const std::filesystem::path in = folder / (L"in" + index + L".png"), out = folder / (L"out" + index + L".png"),
                                maskFile = folder / (L"mask" + index + L".png");
    TestImage file = host;
    if (c.depth == 16)
        for (auto& v : file.samples) v = FileFromHost16(v);
    ASSERT_TRUE(WriteImageFile(in, file, error)) << error;
    std::vector<std::wstring> arguments{in.wstring(), out.wstring()};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    if (c.selection == Selection::kSoft || c.selection == Selection::kFloating) {
        ASSERT_TRUE(WriteImageFile(maskFile, mask, error)) << error;
        arguments.insert(arguments.end(), {L"--mask", maskFile.wstring()});
    }
    if (c.selection == Selection::kFloating) arguments.push_back(L"--floating");
    std::filesystem::remove(out);
    if (c.selection == Selection::kFlatExtraPlane) {
        // Planes beyond the colours without layer transparency: the filter refuses the image
        // (-128, testhost's exit 3) and the host keeps it.
        arguments.push_back(L"--flat-alpha");
        EXPECT_EQ(RunTesthost(arguments), 3);
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    ASSERT_EQ(RunTesthost(arguments), 0);

    TestImage result;
    ASSERT_TRUE(ReadImageFile(out, result, error)) << error;
    ASSERT_EQ(result.width, width);
    ASSERT_EQ(result.height, height);
    ASSERT_EQ(result.channels, c.channels);
    ASSERT_EQ(result.depth, c.depth);
    if (c.depth == 16)
        for (auto& v : result.samples) v = HostFromFile16(v);

    // Floating selections use no mask: the whole image is filtered.
    const bool merged = c.selection == Selection::kSoft;
    long long differences = 0, changed = 0;
    std::string first;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < c.channels; ++k) {
                const uint32_t input = host.At(x, y, k);
                uint32_t want = input;
                const uint32_t m = merged ? mask.At(x, y, 0) : 255;
                if (k < colours && m != 0) {
                    const uint32_t d = c.depth == 16 ? ReduceSample16(uint16_t(input)) : input;
                    const uint8_t eight = Merge(d, referenceResult.At(x, y, k), m);
                    want = c.depth == 16 ? ExpandSample8(eight) : eight;
                }
                const uint32_t got = result.At(x, y, k);
                changed += got != input;
                if (got != want && differences++ == 0) {
                    std::ostringstream where;
                    where << "(" << x << ", " << y << ") plane " << k << ": " << got << ", not " << want
                          << " (input " << input << ", mask " << mask.At(x, y, 0) << ")";
                    first = where.str();
                }
            }
    EXPECT_EQ(differences, 0) << first;
    EXPECT_GT(changed, 0);
}

const std::vector<std::wstring> kGreySettings{L"--blending", L"100"};
const std::vector<std::wstring> kColourSettings{L"--strength", L"60", L"--blending", L"70", L"--soften",
                                                L"--speckles", L"3"};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const int32_t channels : {1, 2, 3, 4})
        for (const int32_t depth : {8, 16})
            for (const Selection selection : {Selection::kNone, Selection::kSoft}) {
                const bool grey = channels <= 2;
                cases.push_back({grey ? "grey.pgm" : "odd.ppm", grey ? "grey-result4.pgm" : "odd-result3.ppm",
                                 grey ? kGreySettings : kColourSettings, channels, depth, selection});
            }
    cases.push_back({"odd.ppm", "odd-result3.ppm", kColourSettings, 4, 16, Selection::kFloating});
    cases.push_back({"grey.pgm", "grey-result4.pgm", kGreySettings, 2, 8, Selection::kFloating});
    cases.push_back({"odd.ppm", "odd-result3.ppm", kColourSettings, 4, 8, Selection::kFlatExtraPlane});
    cases.push_back({"grey.pgm", "grey-result4.pgm", kGreySettings, 2, 16, Selection::kFlatExtraPlane});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PngModes, HostModes, ::testing::ValuesIn(Cases()));

}  // namespace
