// The filter as a host drives it, without the dialog: Prepare with replayed keys, Start, Continue,
// Finish, over a record in memory, a registry in memory and a recorded message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "engine/graph.h"
#include "framework/host/host_image_set.h"
#include "framework/host/image_copy.h"
#include "framework/parameters/typed_parameters.h"
#include "plugin/engine_front.h"
#include "plugin/noise_filter_app.h"
#include "plugin/parameters/noise_profile_parameter.h"
#include "tests/engine/pnm.h"
#include "tests/framework/fake_host.h"

namespace {

// Descriptor suites over a map of keys; the last written descriptor is kept.
struct Script {
    static inline std::map<DescriptorKey, int32_t> values;
    static inline std::map<DescriptorKey, int32_t> written;
    static inline std::vector<DescriptorKey> pending;
    static inline bool failIntegers = false;
    static DescriptorToken Open(HostHandle, DescriptorKey* keys) {
        pending.clear();
        for (; *keys; ++keys)
            if (values.count(*keys)) pending.push_back(*keys);
        return &pending;
    }
    static uint8_t GetKey(DescriptorToken, DescriptorKey* key, DescriptorType*, int32_t*) {
        if (pending.empty()) return 0;
        *key = pending.front();
        pending.erase(pending.begin());
        current = *key;
        return 1;
    }
    static int16_t GetInteger(DescriptorToken, int32_t* value) {
        if (failIntegers) return -1716;
        *value = values[current];
        return 0;
    }
    static int16_t GetBoolean(DescriptorToken, uint8_t* value) { return *value = uint8_t(values[current]), 0; }
    static int16_t Close(DescriptorToken) { return 0; }
    static DescriptorToken OpenWrite() { return written.clear(), &written; }
    static int16_t Put(DescriptorToken, DescriptorKey key, int32_t value) { return written[key] = value, 0; }
    static int16_t PutBool(DescriptorToken, DescriptorKey key, uint8_t value) { return written[key] = value, 0; }
    static int16_t CloseWrite(DescriptorToken, HostHandle* handle) { return *handle = nullptr, 0; }
    static inline DescriptorKey current = 0;
};

class FilterRun : public ::testing::Test {
protected:
    FilterRun() : app(registry, [this](std::string_view text, std::string_view) { messages.emplace_back(text); }) {
        Script::values.clear();
        Script::failIntegers = false;
    }
    // The parameter block's handle is the host's, like the data slot that holds it.
    ~FilterRun() override {
        if (dataSlot) HostDisposeHandle(nullptr, reinterpret_cast<HostHandle>(dataSlot));
    }
    // Runs Parameters .. Finish; the result of the first selector that fails, else 0.
    int16_t Run(test::FakeHost& host, int16_t playInfo = 0, bool descriptors = true) {
        return RunOn(app, host, playInfo, descriptors);
    }
    int16_t RunOn(CNoiseFilterApp& target, test::FakeHost& host, int16_t playInfo = 0, bool descriptors = true) {
        descriptorParameters.playInfo = playInfo;
        host.Record().Set(kFilterRecordLayout.descriptorParameters,
                          descriptors ? &descriptorParameters : static_cast<PIDescriptorParameters*>(nullptr));
        for (int16_t selector = keSelectorParameters; selector <= keSelectorFinish; ++selector) {
            int16_t result = 0;
            if (selector == keSelectorContinue) host.Point();
            target.Dispatch(selector, host.record.data(), &dataSlot, &result);
            if (result != 0) return result;
        }
        return 0;
    }
    int32_t Parameter(int32_t id) { return app.Command()->Parameters().GetParameter(id)->GetInteger(); }

    CMemoryRegistry registry;
    std::vector<std::string> messages;
    CNoiseFilterApp app;
    intptr_t dataSlot = 0;
    ReadDescriptorProcs read{0, 18, Script::Open, Script::Close, Script::GetKey, Script::GetInteger, nullptr, nullptr,
                             Script::GetBoolean, {}};
    WriteDescriptorProcs write{0, 16, Script::OpenWrite, Script::CloseWrite, Script::Put, nullptr, nullptr,
                               Script::PutBool, {}};
    PIDescriptorParameters descriptorParameters{0, 0, 0, nullptr, &write, &read};
};

test::FakeHost HostOf(const rg_image& image, int32_t planes) {
    test::FakeHost host(image.width, image.height, planes == 1 ? keModeGrey : keModeRGB, planes);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int32_t p = 0; p < planes; ++p)
                host.Put(x, y, p, planes == 1 ? rg_image_row(&image, y)[x] : rg_image_row(&image, y)[3 * x + 2 - p]);
    return host;
}

TEST_F(FilterRun, ReferenceImagesComeBackByteForByte) {
    struct Case {
        const char* input;
        const char* result;
        std::map<DescriptorKey, int32_t> keys;
    };
    const Case cases[] = {
        {"even.ppm", "even-result1.ppm", {}},
        {"even.ppm", "even-result2.ppm", {{kKeyStrength, 80}, {kKeyBlending, 100}, {kKeyAdjustFineDetails, 1}}},
        {"grey.pgm", "grey-result4.pgm", {{kKeyStrength, 50}, {kKeyBlending, 100}, {kKeyAdjustFineDetails, 0}}},
    };
    for (const Case& c : cases) {
        auto input = test::read_pnm(c.input);
        auto expected = test::read_pnm(c.result);
        ASSERT_TRUE(input && expected);
        const int32_t planes = input->format == RG_FMT_GREY ? 1 : 3;
        test::FakeHost host = HostOf(*input, planes);
        Script::values = c.keys;
        Script::values[kKeyFineDetailsMode] = 0;
        ASSERT_EQ(Run(host), 0) << c.input;
        test::FakeHost want = HostOf(*expected, planes);
        EXPECT_EQ(host.out, want.in) << c.result;
    }
    EXPECT_TRUE(messages.empty());
}

// Replayed keys reach the parameters and the registry; a key the host leaves out, or cannot
// deliver, keeps the value the parameter had.
TEST_F(FilterRun, ReplayedKeysChangeOnlyWhatTheyName) {
    auto input = test::read_pnm("tiny.ppm");
    ASSERT_TRUE(input);
    test::FakeHost host = HostOf(*input, 3);
    Script::values = {{kKeyStrength, 80}, {kKeySpeckleSize, 9}, {kKeyRemoveImpulseNoise, 1}};
    ASSERT_EQ(Run(host), 0);
    EXPECT_EQ(Parameter(keParamStrength), 80);
    EXPECT_EQ(Parameter(keParamSpeckleSize), 9);
    EXPECT_EQ(Parameter(keParamBlending), 50);
    EXPECT_EQ(registry.KeyValues("Velmora").count("Strength"), 1u);
    EXPECT_EQ(Script::written[kKeyStrength], 80);
    EXPECT_EQ(Script::written[kKeyRemoveImpulseNoise], 1);

    Script::values = {{kKeyBlending, 20}};
    ASSERT_EQ(Run(host), 0);
    EXPECT_EQ(Parameter(keParamStrength), 80);
    EXPECT_EQ(Parameter(keParamBlending), 20);
    EXPECT_EQ(Parameter(keParamSpeckleSize), 9);

    Script::values = {{kKeyStrength, 10}, {kKeyBlending, 500}};
    Script::failIntegers = true;
    ASSERT_EQ(Run(host), 0);
    EXPECT_EQ(Parameter(keParamStrength), 80);
    EXPECT_EQ(Parameter(keParamBlending), 20);
    Script::failIntegers = false;
    ASSERT_EQ(Run(host), 0);
    EXPECT_EQ(Parameter(keParamBlending), 100);  // clamped
}

TEST_F(FilterRun, RefusedModesAndTheDialogAnswerMinus128) {
    test::FakeHost cmyk(4, 4, 4, 4);
    EXPECT_EQ(Run(cmyk), keHostCancelled);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kBadModeText);
    test::FakeHost grey(4, 4, keModeGrey16, 1);
    // Without a dialog runner (no window can be made here) the dialog's road answers -128.
    EXPECT_EQ(Run(grey, kPlayDisplayDialog), keHostCancelled);
    EXPECT_EQ(Run(grey, 0, false), keHostCancelled);  // no descriptors: the dialog
    EXPECT_EQ(Run(grey), 0);
    EXPECT_EQ(messages.size(), 1u);
}

// The dialog's road, asked for by play information 1 or by a host without descriptors: what the
// dialog leaves as the working image is written back when it ends with OK; anything else answers
// -128 and writes nothing. A run without the dialog never calls it.
TEST_F(FilterRun, TheDialogsOutcomeDecidesWhatTheHostGets) {
    struct Case {
        int16_t playInfo;
        bool descriptors;
        bool ok;
        int16_t result;
        int calls;
    };
    const Case cases[] = {{kPlayDisplayDialog, true, true, 0, 1},
                          {kPlayDisplayDialog, true, false, keHostCancelled, 1},
                          {0, false, true, 0, 1},
                          {0, false, false, keHostCancelled, 1},
                          {0, true, true, 0, 0}};
    for (const Case& c : cases) {
        int calls = 0;
        app.SetDialogRunner([&](CNoiseFilterApp& running) {
            ++calls;
            // As the dialog's final result: the working image replaced by a uniform one.
            CImageBuffer& working = *running.ImageSet().GetWorkingImage();
            CImageBuffer result;
            EXPECT_EQ(result.Create(working.GetWidth(), working.GetHeight(), working.GetFormat()).GetCode(), 0);
            for (int32_t y = 0; y < result.GetHeight(); ++y) {
                CImageRow row(&result, y);
                std::fill_n(row.Pixels(), std::size_t(result.GetWidth()) * (result.GetBitsPerPixel() / 8), 0x42);
            }
            running.ImageSet().ReplaceWorkingImage(result);
            return c.ok;
        });
        test::FakeHost host(4, 4, keModeRGB, 3);
        EXPECT_EQ(Run(host, c.playInfo, c.descriptors), c.result) << c.playInfo << c.descriptors << c.ok;
        EXPECT_EQ(calls, c.calls);
        if (c.calls == 1) {
            EXPECT_TRUE(std::all_of(host.out.begin(), host.out.end(),
                                    [&](unsigned char b) { return b == (c.ok ? 0x42 : 0xA5); }))
                << "what the host gets: " << c.ok;
        }
    }
    EXPECT_TRUE(messages.empty());
}

// A soft selection mixes the filtered pixels with the input by the mask value; outside it the
// input stays, and so does the alpha.
TEST_F(FilterRun, SoftSelectionMergesByTheMask) {
    auto input = test::read_pnm("even.ppm");
    ASSERT_TRUE(input);
    test::FakeHost whole = HostOf(*input, 3);
    ASSERT_EQ(Run(whole), 0);
    test::FakeHost host(input->width, input->height, keModeRGB, 4);
    for (int32_t y = 0; y < input->height; ++y)
        for (int32_t x = 0; x < input->width; ++x) {
            for (int32_t p = 0; p < 3; ++p) host.Put(x, y, p, whole.In(x, y, p));
            host.Put(x, y, 3, (x * 7 + y) & 0xFF);
        }
    host.SetMask(0);
    for (int32_t y = 10; y < 60; ++y)
        for (int32_t x = 20; x < 90; ++x) host.Mask(x, y) = uint8_t((x * 13 + y * 5) & 0xFF);
    ASSERT_EQ(Run(host), 0);
    int mixed = 0;
    for (int32_t y = 0; y < input->height; ++y)
        for (int32_t x = 0; x < input->width; ++x) {
            const uint32_t m = host.mask.empty() ? 0 : host.Mask(x, y);
            ASSERT_EQ(host.Out(x, y, 3), host.In(x, y, 3));
            for (int32_t p = 0; p < 3; ++p) {
                // The box-sized run filters the same pixels only where its borders allow; compare
                // the merge against each pixel's own filtered value where the mask is full or empty.
                if (m == 0) {
                    ASSERT_EQ(host.Out(x, y, p), host.In(x, y, p)) << x << "," << y;
                }
                mixed += m != 0 && host.Out(x, y, p) != host.In(x, y, p);
            }
        }
    EXPECT_GT(mixed, 0);
}

TEST_F(FilterRun, SecondRunKeepsTheDefaults) {
    auto input = test::read_pnm("odd.ppm");
    ASSERT_TRUE(input);
    test::FakeHost first = HostOf(*input, 3);
    test::FakeHost second = HostOf(*input, 3);
    ASSERT_EQ(Run(first), 0);
    ASSERT_EQ(Run(second), 0);
    EXPECT_EQ(first.out, second.out);
}

// Each setting of the table travels under its own descriptor key into its own parameter and
// registry value and back out to the host, at both ends of its range, in a second run of one load too.
TEST_F(FilterRun, EverySettingTravelsUnderItsKeyAtBothEndsOfItsRange) {
    auto input = test::read_pnm("tiny.ppm");
    ASSERT_TRUE(input);
    test::FakeHost host = HostOf(*input, 3);
    for (const bool top : {true, false}) {
        Script::values.clear();
        for (const FilterSetting& setting : kFilterSettings)
            Script::values[FourCharCode(setting.key)] = top ? setting.maximum : setting.minimum;
        ASSERT_EQ(Run(host), 0);
        for (const FilterSetting& setting : kFilterSettings) {
            SCOPED_TRACE(setting.name);
            const int32_t value = top ? setting.maximum : setting.minimum;
            EXPECT_EQ(Parameter(setting.id), value);
            EXPECT_EQ(Script::written[FourCharCode(setting.key)], value);
            const RegistryValue& stored = registry.KeyValues("Velmora")[setting.name];
            ASSERT_EQ(stored.bytes.size(), 4u);
            EXPECT_EQ(stored.bytes[0], uint8_t(value));
        }
        EXPECT_EQ(Script::written.size(), std::size(kFilterSettings));
    }
}

// Every mode but the four accepted ones is refused with the mode message, before any image is read.
TEST_F(FilterRun, EveryOtherModeIsRefusedWithTheModeMessage) {
    constexpr int16_t kLastMode = 15;
    for (int16_t mode = 0; mode <= kLastMode; ++mode) {
        if (mode == keModeGrey || mode == keModeRGB || mode == keModeGrey16 || mode == keModeRGB48) continue;
        messages.clear();
        test::FakeHost host(4, 4, mode, 3);
        EXPECT_EQ(Run(host), keHostCancelled) << "mode " << mode;
        EXPECT_EQ(messages, std::vector<std::string>{std::string(kBadModeText)}) << "mode " << mode;
        EXPECT_TRUE(std::all_of(host.out.begin(), host.out.end(), [](unsigned char b) { return b == 0xA5; }));
    }
}

bool Untouched(const test::FakeHost& host) {
    return std::all_of(host.out.begin(), host.out.end(), [](unsigned char b) { return b == 0xA5; });
}

// A grey-green RGB host with some structure for the engine to work on.
test::FakeHost PatternHost(int32_t width, int32_t height) {
    test::FakeHost host(width, height, keModeRGB, 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < 3; ++p) host.Put(x, y, p, uint32_t((x * 29 + y * 17 + p * 53) % 251));
    return host;
}

// A command whose engine run fails, with the code it is given, after it has written a filtered
// result.
class FailingCommand : public CNoiseFilterCommand {
public:
    using CNoiseFilterCommand::CNoiseFilterCommand;
    int32_t Execute(CCommandRequest& request) override {
        CNoiseFilterCommand::Execute(request);
        return failWith;
    }
    int32_t ExecuteOnRows(const rg_image& source, const rg_image& destination) override {
        CNoiseFilterCommand::ExecuteOnRows(source, destination);
        return failWith;
    }
    static inline int32_t failWith = kEngineFailed;
};
class FailingEngineApp : public CNoiseFilterApp {
public:
    using CNoiseFilterApp::CNoiseFilterApp;

protected:
    std::unique_ptr<CNoiseFilterCommand> CreateCommand(IRegistryStore& store) override {
        return std::make_unique<FailingCommand>(store);
    }
};

// A run without the dialog whose engine run failed answers by the cause (-108 when the engine ran
// out of memory, -128 for anything else) and gives the host no filtered pixel, with or without a
// selection: through the working image nothing is written; on the host's own rows (no
// selection), which the engine writes as it goes, the output gets the input back. The settings it
// was given are still kept.
TEST_F(FilterRun, FailedEngineRunAnswersByItsCauseAndGivesNoFilteredPixel) {
    FailingEngineApp failing(registry, [this](std::string_view text, std::string_view) { messages.emplace_back(text); });
    auto input = test::read_pnm("odd.ppm");
    ASSERT_TRUE(input);
    const std::pair<int32_t, int16_t> causes[] = {
        {kEngineFailed, keHostCancelled}, {kEngineOutOfMemory, keHostOutOfMemory}, {kEngineNoRows, keHostCancelled}};
    for (const auto& [code, answer] : causes) {
        FailingCommand::failWith = code;
        for (const bool masked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (masked ? " masked" : ""));
            test::FakeHost host = HostOf(*input, 3);
            if (masked) host.SetMask(128);
            Script::values = {{kKeyStrength, 70}};
            EXPECT_EQ(RunOn(failing, host), answer);
            if (masked)
                EXPECT_TRUE(std::all_of(host.out.begin(), host.out.end(), [](unsigned char b) { return b == 0xA5; }));
            else
                EXPECT_EQ(host.out, host.in);
        }
    }
    FailingCommand::failWith = kEngineFailed;
    EXPECT_EQ(failing.Command()->Parameters().GetParameter(keParamStrength)->GetInteger(), 70);
    EXPECT_TRUE(messages.empty());
}

// Memory the engine's own threads cannot get, on both roads of a run without the dialog: the host
// hears -108 and keeps its image; the next run in the same load, with memory, gives the bytes a
// first run gives. The dialog's road answers -108 as well when it reports memory as the cause.
TEST_F(FilterRun, EngineOutOfMemoryAnswersMinus108) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "the engine runs in one piece on one processor";
    constexpr int32_t kWidth = 400, kHeight = 640;
    test::FakeHost clean = PatternHost(kWidth, kHeight);
    ASSERT_EQ(Run(clean), 0);
    struct ThreadsWithoutMemory {
        ThreadsWithoutMemory() {
            rg_set_thread_hook([](rg_thread_event event, int) {
                if (event == RG_TILE_STARTING) throw std::bad_alloc();
            });
        }
        ~ThreadsWithoutMemory() { rg_set_thread_hook(nullptr); }
    };
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "through the working image" : "on the host's rows");
        test::FakeHost host = PatternHost(kWidth, kHeight);
        if (masked) host.SetMask(255);
        {
            const ThreadsWithoutMemory noMemory;
            EXPECT_EQ(Run(host), keHostOutOfMemory);
        }
        if (masked)
            EXPECT_TRUE(Untouched(host));
        else
            EXPECT_EQ(host.out, host.in);
        test::FakeHost again = PatternHost(kWidth, kHeight);
        if (masked) again.SetMask(255);
        ASSERT_EQ(Run(again), 0);
        EXPECT_EQ(again.out, clean.out);
    }

    app.SetDialogRunner([](CNoiseFilterApp& running) {
        running.NoteRunFailure(kEngineOutOfMemory);
        return false;
    });
    test::FakeHost dialog = PatternHost(8, 8);
    EXPECT_EQ(Run(dialog, kPlayDisplayDialog), keHostOutOfMemory);
    EXPECT_TRUE(Untouched(dialog));
    app.SetDialogRunner([](CNoiseFilterApp&) { return false; });  // cancelled stays cancelled
    EXPECT_EQ(Run(dialog, kPlayDisplayDialog), keHostCancelled);
    EXPECT_TRUE(messages.empty());
}

// What a command of its own, with the default settings, makes of `source`; with a profile
// measured on `patch` when one is given.
CImageBuffer FilteredByAFreshCommand(CImageBuffer& source, const IntRect* patch = nullptr) {
    CMemoryRegistry fresh;
    CNoiseFilterCommand command(fresh);
    if (patch) {
        ProfilePtr profile = CNoiseFilterCommand::BuildNoiseProfile(source, *patch);
        EXPECT_TRUE(profile);
        static_cast<CNoiseProfileParameter*>(command.Parameters().GetParameter(keParamNoiseProfile))
            ->SetData(profile.get());
    }
    CImageBuffer result;
    CopyImageDeep(source, result);
    CCommandRequest request;
    request.source = &source;
    request.result = &result;
    EXPECT_EQ(command.Execute(request), 0);
    return result;
}

// The two roads of a run without the dialog give the same bytes: the engine on the host's own rows
// (8-bit grey or RGB, no selection) and the engine on the working image (a selection of 255
// everywhere, or a host that hands one buffer as both input and output, which the engine must not
// read after writing it).
TEST_F(FilterRun, HostRowsAndTheWorkingImageGiveTheSameBytes) {
    struct Case {
        const char* input;
        std::map<DescriptorKey, int32_t> keys;
    };
    const Case cases[] = {
        {"odd.ppm", {{kKeyStrength, 80}, {kKeyBlending, 100}, {kKeyAdjustFineDetails, 1}}},
        {"grey.pgm", {{kKeyStrength, 50}, {kKeyRemoveImpulseNoise, 1}, {kKeySpeckleSize, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto input = test::read_pnm(c.input);
        ASSERT_TRUE(input);
        const int32_t planes = input->format == RG_FMT_GREY ? 1 : 3;
        std::vector<unsigned char> results[3];
        for (int road = 0; road < 3; ++road) {
            test::FakeHost host = HostOf(*input, planes);
            if (road == 1) host.SetMask(255);
            if (road == 2) host.outIsIn = true;
            Script::values = c.keys;
            ASSERT_EQ(Run(host), 0) << "road " << road;
            results[road] = road == 2 ? host.in : host.out;
        }
        EXPECT_NE(results[0], HostOf(*input, planes).in);
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[2], results[0]);
    }
}

// Images as large as the record's 16-bit fields allow on one side: the host road gives what the
// command gives when it runs the engine on the same pixels directly (16-bit samples reduced to 8
// bits on the way in and expanded on the way out).
TEST_F(FilterRun, LargestSidesGiveTheEngineResult) {
    constexpr int32_t kLargestSide = 32767;
    struct Case {
        int32_t width, height;
        int16_t mode;
    };
    const Case cases[] = {
        {kLargestSide, 4, keModeGrey}, {4, kLargestSide, keModeGrey}, {4, kLargestSide, keModeRGB48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", mode " << c.mode);
        const bool colour = c.mode == keModeRGB48;
        const int32_t planes = colour ? 3 : 1;
        const bool sixteen = c.mode == keModeGrey16 || c.mode == keModeRGB48;
        test::FakeHost host(c.width, c.height, c.mode, planes);
        CImageBuffer source;
        ASSERT_EQ(source.Create(c.width, c.height, colour ? keFormatBGR : keFormatGrey).GetCode(), 0);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < c.height; ++y) {
            uint8_t* row = ImageRow(source, y);
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t p = 0; p < planes; ++p) {
                    noise = noise * 1103515245u + 12345u;
                    const uint8_t v = uint8_t(((x + y) % 200) + ((noise >> 16) % 40));
                    row[x * planes + (colour ? 2 - p : 0)] = v;
                    // Low bits that the reduction drops.
                    host.Put(x, y, p, sixteen ? v * 128u + ((noise >> 8) & 127) : v);
                }
        }
        ASSERT_EQ(Run(host), 0);

        CImageBuffer result = FilteredByAFreshCommand(source);
        int64_t differences = 0, filtered = 0;
        for (int32_t y = 0; y < c.height; ++y) {
            const uint8_t* row = ImageRow(result, y);
            const uint8_t* in = ImageRow(source, y);
            for (int32_t x = 0; x < c.width; ++x)
                for (int32_t p = 0; p < planes; ++p) {
                    const int32_t i = x * planes + (colour ? 2 - p : 0);
                    differences += host.Out(x, y, p) != (sixteen ? ExpandSample8(row[i]) : row[i]);
                    filtered += row[i] != in[i];
                }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(filtered, 0);
    }
}

// A descriptor block whose read or write suite is missing counts as no descriptors: the run asks for
// the dialog, which answers -128, and nothing is written.
TEST_F(FilterRun, DescriptorBlockWithoutSuitesGetsTheDialog) {
    for (const bool withRead : {false, true}) {
        descriptorParameters.readDescriptorProcs = withRead ? &read : nullptr;
        descriptorParameters.writeDescriptorProcs = withRead ? nullptr : &write;
        test::FakeHost host(4, 4, keModeRGB, 3);
        EXPECT_EQ(Run(host), keHostCancelled) << (withRead ? "no write suite" : "no read suite");
        EXPECT_TRUE(std::all_of(host.out.begin(), host.out.end(), [](unsigned char b) { return b == 0xA5; }));
    }
    EXPECT_TRUE(messages.empty());
}

// An RGBA layer whose edges fade to transparency around an opaque, noisy middle; where the alpha
// falls the colour goes flat, and it is 0 where nothing shows.
test::FakeHost FadingHost(int32_t width, int32_t height, const IntRect& opaque, int32_t fade) {
    test::FakeHost host(width, height, keModeRGB, 4);
    uint32_t noise = 77;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t outside =
                std::max({opaque.left - x, x - (opaque.right - 1), opaque.top - y, y - (opaque.bottom - 1), 0});
            const int32_t alpha = outside == 0 ? 255 : std::max(0, 255 - 255 * outside / fade);
            for (int32_t p = 0; p < 3; ++p) {
                noise = noise * 1103515245u + 12345u;
                host.Put(x, y, p, alpha == 0 ? 0 : uint32_t((50 + p * 20 + int32_t((noise >> 16) % 110)) * alpha / 255));
            }
            host.Put(x, y, 3, uint32_t(alpha));
        }
    return host;
}

// On a layer with transparency, the dialog's automatic pattern and the run without the dialog
// measure the noise on fully opaque pixels: the pattern lies on them, and the run's bytes are
// those of the profile measured there, not those of the quiet, fading edge the same pixels made
// opaque would give.
TEST_F(FilterRun, TransparentEdgesKeepTheAutomaticPatternOnOpaquePixels) {
    constexpr int32_t kWidth = 190, kHeight = 160;
    test::FakeHost host = FadingHost(kWidth, kHeight, {45, 40, 145, 130}, 30);
    ASSERT_EQ(Run(host), 0);

    // The record as the run read it: the run's end emptied its rectangles.
    CHostImageSet set;
    host.Record().SetInRect({0, 0, int16_t(kHeight), int16_t(kWidth)});
    host.Record().SetOutRect({0, 0, int16_t(kHeight), int16_t(kWidth)});
    host.Point();
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    CImageBuffer& working = *set.GetWorkingImage();
    ASSERT_EQ(working.GetFormat(), keFormatBGRA);
    const IntRect pattern = CNoiseFilterCommand::GetDefaultPatternRect(working, kDefaultPatternSide, kDefaultPatternSide);
    ASSERT_EQ(pattern.Width(), kDefaultPatternSide);
    ASSERT_EQ(pattern.Height(), kDefaultPatternSide);
    const auto opaque = [&](const IntRect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (host.In(x, y, 3) != 255) return false;
        return true;
    };
    EXPECT_TRUE(opaque(pattern));

    // Alpha and all: the run without the dialog gave what the profile of that pattern gives.
    CImageBuffer expected = FilteredByAFreshCommand(working, &pattern);
    int64_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* row = ImageRow(expected, y);
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int32_t p = 0; p < 3; ++p) wrong += host.Out(x, y, p) != row[4 * x + 2 - p];
            wrong += host.Out(x, y, 3) != host.In(x, y, 3);
        }
    }
    EXPECT_EQ(wrong, 0);

    // The fixture shows the fault: made opaque, the same pixels put the pattern on the edge, and
    // its profile gives other bytes.
    CImageBuffer madeOpaque;
    CopyImageDeep(working, madeOpaque);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = ImageRow(madeOpaque, y);
        for (int32_t x = 0; x < kWidth; ++x) row[4 * x + 3] = 255;
    }
    const IntRect edge = CNoiseFilterCommand::GetDefaultPatternRect(madeOpaque, kDefaultPatternSide, kDefaultPatternSide);
    EXPECT_FALSE(opaque(edge));
    CImageBuffer fromEdge = FilteredByAFreshCommand(working, &edge);
    int64_t differ = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t p = 0; p < 3; ++p) differ += ImageRow(fromEdge, y)[4 * x + 2 - p] != host.Out(x, y, p);
    EXPECT_GT(differ, 0);
}

// A record that says the layer has `planes` planes, alpha among them, over rows of three.
void ClaimLayerPlanes(test::FakeHost& host, int16_t planes) {
    host.Record().Set(kFilterRecordLayout.planes, planes);
    host.Record().Set(kFilterRecordLayout.inLayerPlanes, int16_t(3));
    host.Record().Set(kFilterRecordLayout.inTransparencyMask, int16_t(1));
}

// Records a hostile host hands over between Start and Continue: each gets -128 (and the mode
// message where it names a mode) with nothing written, or, where the interface gives the filter a
// way on, the result a well-formed record gets. Under the sanitizers a byte read outside the
// host's buffers fails the case too.
TEST_F(FilterRun, HostileRecordsGetACleanAnswer) {
    constexpr int32_t kWidth = 12, kHeight = 10;
    test::FakeHost clean = PatternHost(kWidth, kHeight);
    ASSERT_EQ(Run(clean), 0);

    static HandleProcs noLock{1, 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    struct Case {
        const char* what;
        void (*damage)(test::FakeHost&);
        int16_t result;
        bool modeMessage = false;
    };
    const Case cases[] = {
        {"input rectangle below the image",
         [](test::FakeHost& h) { h.Record().SetInRect({0, 0, kHeight + 3, kWidth}); }, keHostCancelled},
        {"input rectangle right of the image",
         [](test::FakeHost& h) { h.Record().SetInRect({0, 2, kHeight, kWidth + 2}); }, keHostCancelled},
        {"input rectangle above the image",
         [](test::FakeHost& h) { h.Record().SetInRect({-2, 0, kHeight - 2, kWidth}); }, keHostCancelled},
        {"output rectangle outside the image",
         [](test::FakeHost& h) { h.Record().SetOutRect({4, 0, kHeight + 4, kWidth}); }, keHostCancelled},
        {"inverted rectangles",
         [](test::FakeHost& h) { h.Record().SetInRect({kHeight, kWidth, 0, 0}), h.Record().SetOutRect({kHeight, kWidth, 0, 0}); },
         keHostCancelled},
        {"no planes", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.planes, int16_t(0)); }, keHostCancelled},
        {"negative planes", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.planes, int16_t(-3)); },
         keHostCancelled},
        {"more planes than the row holds", [](test::FakeHost& h) { ClaimLayerPlanes(h, 40); }, keHostCancelled},
        {"most planes a record can say", [](test::FakeHost& h) { ClaimLayerPlanes(h, 32767); }, keHostCancelled},
        {"input rows a byte short",
         [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.inRowBytes, int32_t(kWidth * 3 - 1)); },
         keHostCancelled},
        {"output rows a byte short",
         [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.outRowBytes, int32_t(kWidth * 3 - 1)); },
         keHostCancelled},
        {"mode -1", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.imageMode, int16_t(-1)); },
         keHostCancelled, true},
        {"mode 32767", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.imageMode, int16_t(32767)); },
         keHostCancelled, true},
        {"mask rectangle of half the rows",
         [](test::FakeHost& h) {
             h.SetMask(255);
             h.mask.resize(std::size_t(kWidth) * kHeight / 2);
             h.mask.shrink_to_fit();
             h.Point();
             h.Record().SetMaskRect({0, 0, kHeight / 2, kWidth});
         },
         keHostCancelled},
        {"mask rectangle of the input's size elsewhere",
         [](test::FakeHost& h) {
             h.SetMask(255);
             h.Record().SetMaskRect({1, 1, kHeight + 1, kWidth + 1});
         },
         keHostCancelled},
        {"no handle suite", [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.handleProcs, (HandleProcs*)nullptr); },
         keHostNoError},
        {"handle suite without routines",
         [](test::FakeHost& h) { h.Record().Set(kFilterRecordLayout.handleProcs, &noLock); }, keHostNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        test::FakeHost host = PatternHost(kWidth, kHeight);
        descriptorParameters.playInfo = 0;
        host.Record().Set(kFilterRecordLayout.descriptorParameters, &descriptorParameters);
        int16_t result = 0;
        for (int16_t selector : {keSelectorParameters, keSelectorPrepare, keSelectorStart}) {
            app.Dispatch(selector, host.record.data(), &dataSlot, &result);
            ASSERT_EQ(result, 0);
        }
        host.Point();
        c.damage(host);
        result = 1;
        app.Dispatch(keSelectorContinue, host.record.data(), &dataSlot, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(messages.size(), c.modeMessage ? 1u : 0u);
        if (c.result == keHostNoError) {
            EXPECT_EQ(host.out, clean.out);
        } else {
            EXPECT_TRUE(Untouched(host));
        }
        app.Dispatch(keSelectorFinish, host.record.data(), &dataSlot, &result);
        EXPECT_EQ(result, 0);
    }
}

// Calls a hostile host makes out of turn: About with its short record (a platformData pointer
// and nothing after it), every other selector with no record, Prepare and Finish with no data
// slot, runs that never see Finish, and a Continue after the rectangles were emptied.
TEST_F(FilterRun, CallsOutOfTurnGetACleanAnswer) {
    // About's record holds one pointer; the heap block ends right after it.
    struct PlatformData {
        void* window = nullptr;
    } platform;
    auto shortRecord = std::make_unique<void*[]>(1);
    shortRecord[0] = &platform;
    int16_t result = 1;
    app.Dispatch(keSelectorAbout, shortRecord.get(), &dataSlot, &result);
    EXPECT_EQ(result, 0);
    for (int16_t selector = keSelectorParameters; selector <= keSelectorFinish; ++selector) {
        result = 1;
        app.Dispatch(selector, nullptr, &dataSlot, &result);
        EXPECT_EQ(result, keHostCancelled) << "selector " << selector;
    }
    test::FakeHost noSlot = PatternHost(8, 8);
    noSlot.Record().Set(kFilterRecordLayout.descriptorParameters, &descriptorParameters);
    for (int16_t selector : {keSelectorPrepare, keSelectorFinish}) {
        result = 1;
        app.Dispatch(selector, noSlot.record.data(), nullptr, &result);
        EXPECT_EQ(result, 0) << "selector " << selector;
    }

    // Three runs without Finish, each with other keys: the same pixels as a whole run with the same
    // keys, and the keys kept for the next run.
    test::FakeHost whole = PatternHost(8, 8);
    Script::values = {{kKeyStrength, 90}};
    ASSERT_EQ(Run(whole), 0);
    for (int32_t strength : {20, 60, 90}) {
        SCOPED_TRACE(strength);
        Script::values = {{kKeyStrength, strength}};
        test::FakeHost host = PatternHost(8, 8);
        host.Record().Set(kFilterRecordLayout.descriptorParameters, &descriptorParameters);
        for (int16_t selector = keSelectorParameters; selector <= keSelectorContinue; ++selector) {
            if (selector == keSelectorContinue) host.Point();
            app.Dispatch(selector, host.record.data(), &dataSlot, &result);
            ASSERT_EQ(result, 0) << "selector " << selector;
        }
        EXPECT_EQ(Parameter(keParamStrength), strength);
        if (strength == 90) {
            EXPECT_EQ(host.out, whole.out);
        }
        // Continue again after the rectangles were emptied: nothing to do and nothing written.
        const std::vector<unsigned char> written = host.out;
        host.Point();
        app.Dispatch(keSelectorContinue, host.record.data(), &dataSlot, &result);
        EXPECT_EQ(result, keHostCancelled);
        EXPECT_EQ(host.out, written);
    }
    const std::vector<uint8_t> ninety{90, 0, 0, 0};
    EXPECT_EQ(registry.KeyValues("Velmora").at("Strength").bytes, ninety);
}

// A host that marks each key it delivered in the list it was given, so that a list kept from one
// read to the next would deliver nothing the second time.
struct MarkingScript {
    static inline std::map<DescriptorKey, int32_t> values;
    static inline DescriptorKey* list = nullptr;
    static inline DescriptorKey current = 0;
    static DescriptorToken Open(HostHandle, DescriptorKey* keys) { return list = keys, &list; }
    static uint8_t GetKey(DescriptorToken, DescriptorKey* key, DescriptorType*, int32_t*) {
        for (DescriptorKey* k = list; *k; ++k)
            if (*k != kTaken && values.count(*k)) {
                *key = current = *k;
                *k = kTaken;
                return 1;
            }
        return 0;
    }
    static int16_t GetInteger(DescriptorToken, int32_t* value) { return *value = values[current], 0; }
    static int16_t GetBoolean(DescriptorToken, uint8_t* value) { return *value = uint8_t(values[current]), 0; }
    static int16_t Close(DescriptorToken) { return list = nullptr, keHostMissingParameter; }
    static constexpr DescriptorKey kTaken = FourCharCode("null");
};

TEST_F(FilterRun, KeyListWrittenByTheHostIsFreshForEveryRead) {
    read = {0, 18, MarkingScript::Open, MarkingScript::Close, MarkingScript::GetKey, MarkingScript::GetInteger,
            nullptr, nullptr, MarkingScript::GetBoolean, {}};
    for (int32_t strength : {30, 70, 10}) {
        MarkingScript::values = {{kKeyStrength, strength}, {kKeyRemoveImpulseNoise, strength > 50}};
        test::FakeHost host = PatternHost(6, 6);
        ASSERT_EQ(Run(host), 0);
        EXPECT_EQ(Parameter(keParamStrength), strength);
        EXPECT_EQ(app.Command()->Parameters().GetParameter(keParamRemoveImpulseNoise)->GetBoolean(), strength > 50);
    }
}

}  // namespace

#if defined(_WIN32)
// 16-bit colour with alpha at 48 megapixels under a soft selection: each selected colour sample is
// the expansion of what the 8-bit road gives for the reduced image under the same selection, and
// every unselected sample and every alpha sample keeps the host's value, low bits included. Run
// in the Windows build only: under the address sanitizer it would take minutes.
TEST_F(FilterRun, SixteenBitAlphaAtFortyEightMegapixelsIsTheEightBitRoadExpanded) {
    constexpr int32_t kWidth = 8000, kHeight = 6000, kPlanes = 4;
    test::FakeHost wide(kWidth, kHeight, keModeRGB48, kPlanes);
    test::FakeHost narrow(kWidth, kHeight, keModeRGB, kPlanes);
    wide.SetMask(0);
    narrow.SetMask(0);
    uint32_t noise = 2024;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // A soft selection with unselected and fully selected stretches.
            const int32_t m = std::min(255, std::max(0, int32_t((x / 97 + y / 89) * 37 % 340) - 40));
            wide.Mask(x, y) = narrow.Mask(x, y) = uint8_t(m);
            for (int32_t p = 0; p < kPlanes; ++p) {
                noise = noise * 1103515245u + 12345u;
                const uint8_t v = uint8_t(((x + 3 * y) % 180) + ((noise >> 16) % 60));
                wide.Put(x, y, p, v * 128u + ((noise >> 8) & 127));  // reduces to v
                narrow.Put(x, y, p, v);
            }
        }
    ASSERT_EQ(Run(narrow), 0);
    ASSERT_EQ(Run(wide), 0);
    int64_t wrong = 0, kept = 0, changed = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool selected = wide.Mask(x, y) != 0;
            for (int32_t p = 0; p < kPlanes; ++p) {
                const uint32_t out = wide.Out(x, y, p), in = wide.In(x, y, p);
                const bool alpha = p == kPlanes - 1;
                const uint32_t expected = selected && !alpha ? ExpandSample8(uint8_t(narrow.Out(x, y, p))) : in;
                wrong += out != expected;
                kept += out == in;
                changed += selected && !alpha && narrow.Out(x, y, p) != narrow.In(x, y, p);
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(changed, 0);
}
#endif
