// The pattern's sample and profile in the command's parameters: the worker stopped before a
// measurement, and the panel's image forgotten when the panel closes while a preset's sample stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/parameters/registry.h"
#include "plugin/panel/pattern_sample.h"
#include "plugin/parameters/noise_profile_parameter.h"

namespace {

// Records the order of the steps; a measurement with the worker still running is a failure.
class RecordedSteps final : public IProfileSteps {
public:
    void StopWorker() override {
        events.push_back("stop");
        workerRunning = false;
    }
    ProfilePtr Measure() override {
        events.push_back(workerRunning ? "measure while running" : "measure");
        if (!measures) return nullptr;
        ProfilePtr profile(static_cast<noise_profile*>(std::calloc(1, sizeof(noise_profile))));
        return profile;
    }
    void Store(const noise_profile* profile) override {
        events.push_back(workerRunning ? "store while running" : profile ? "store" : "store none");
    }

    std::vector<std::string> events;
    bool workerRunning = true;
    bool measures = true;
};

TEST(PatternSample, ProfileIsMeasuredAndStoredOnlyAfterTheWorkerStopped) {
    RecordedSteps steps;
    RemeasureProfile(steps);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"stop", "measure", "store"}));

    RecordedSteps refused;
    refused.measures = false;
    RemeasureProfile(refused);
    EXPECT_EQ(refused.events, (std::vector<std::string>{"stop", "measure", "store none"}));
}

// A grey image with some noise for the engine to measure.
CImageBuffer NoisyGrey(int32_t side) {
    CImageBuffer image;
    EXPECT_EQ(image.Create(side, side, keFormatGrey).GetCode(), 0);
    uint32_t state = 12345;
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* row = nullptr;
        EXPECT_EQ(image.GetRowAddress(y, &row).GetCode(), 0);
        for (int32_t x = 0; x < side; ++x) {
            state = state * 1103515245u + 12345u;
            row[x] = static_cast<uint8_t>(100 + (state >> 16) % 40);
        }
    }
    return image;
}

TEST(PatternSample, CommandStepsStoreTheSampleProfileInParameterZero) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    auto* profile = dynamic_cast<CNoiseProfileParameter*>(command.Parameters().GetParameter(keParamNoiseProfile));
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->IsEmpty());

    const CImageBuffer sample = NoisyGrey(40);
    CCommandProfileSteps steps(command, sample);
    RemeasureProfile(steps);  // no worker ever started: stopping it is harmless
    EXPECT_FALSE(profile->IsEmpty());

    // An image the engine cannot take leaves the measured profile as it was.
    noise_profile before{};
    profile->GetData(&before);
    const CImageBuffer none;
    CCommandProfileSteps refused(command, none);
    RemeasureProfile(refused);
    noise_profile after{};
    profile->GetData(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(PatternSample, ClosingPanelForgetsItsImageButNotAPresetsSample) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    CRowIteratorParameter* sample = SampleParameter(command);
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(NeedsNewSample(*sample, false));

    const CImageBuffer patternImage = NoisyGrey(21);
    sample->SetData(&patternImage);
    EXPECT_FALSE(NeedsNewSample(*sample, false));
    EXPECT_TRUE(NeedsNewSample(*sample, true));
    ReleasePanelSample(*sample, patternImage);
    EXPECT_EQ(sample->GetData(), nullptr);

    // A preset's sample is the parameter's own image: another panel closing leaves it.
    ASSERT_EQ(sample->ReadText("Width=2 Height=1 Format=5 Bits: 7 9"), 0);
    const CImageBuffer* fromPreset = sample->GetData();
    ASSERT_NE(fromPreset, nullptr);
    ReleasePanelSample(*sample, patternImage);
    EXPECT_EQ(sample->GetData(), fromPreset);
    EXPECT_EQ(fromPreset->GetWidth(), 2);
}

}  // namespace
