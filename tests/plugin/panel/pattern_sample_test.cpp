// The pattern's sample and profile in the command's parameters: the worker stopped and joined
// before a measurement, and the panel's image forgotten when the panel closes while a preset's sample stays.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/parameters/registry.h"
#include "plugin/panel/panel_pattern.h"
#include "plugin/panel/pattern_sample.h"
#include "plugin/parameters/noise_profile_parameter.h"
#include "tests/controls/image_fill.h"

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
    uint32_t state = 12345;
    return Make(side, side, keFormatGrey, [&state](int32_t, int32_t, uint8_t* pixel) {
        state = state * 1103515245u + 12345u;
        *pixel = static_cast<uint8_t>(100 + (state >> 16) % 40);
    });
}

CNoiseProfileParameter* ProfileParameter(CNoiseFilterCommand& command) {
    return dynamic_cast<CNoiseProfileParameter*>(command.Parameters().GetParameter(keParamNoiseProfile));
}

noise_profile StoredProfile(const CNoiseProfileParameter& parameter) {
    noise_profile profile{};
    parameter.GetData(&profile);
    return profile;
}

bool SameProfile(const noise_profile& a, const noise_profile& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A filter command whose runs wait until they are cancelled, as a long preview does.
class HeldFilterCommand : public CNoiseFilterCommand {
public:
    using CNoiseFilterCommand::CNoiseFilterCommand;
    int32_t Execute(CCommandRequest&) override {
        std::unique_lock lock(mutex_);
        started_ = true;
        changed_.notify_all();
        while (!IsCancelled()) changed_.wait_for(lock, std::chrono::milliseconds(5));
        return keErrAborted;
    }
    void WaitStarted() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
};

// The command's own steps, noting whether the worker still ran when each came.
class WatchedSteps final : public IProfileSteps {
public:
    WatchedSteps(CNoiseFilterCommand& command, const CImageBuffer& sample) : command_(command), steps_(command, sample) {}
    void StopWorker() override { steps_.StopWorker(); }
    ProfilePtr Measure() override {
        runningAtMeasure = command_.IsWorkerRunning();
        return steps_.Measure();
    }
    void Store(const noise_profile* profile) override {
        runningAtStore = command_.IsWorkerRunning();
        steps_.Store(profile);
    }
    bool runningAtMeasure = true;
    bool runningAtStore = true;

private:
    CNoiseFilterCommand& command_;
    CCommandProfileSteps steps_;
};

TEST(PatternSample, ARunningPreviewIsCancelledAndJoinedBeforeTheMeasurement) {
    CMemoryRegistry registry;
    HeldFilterCommand command(registry);
    ASSERT_EQ(command.Source().Create(8, 8, keFormatGrey).GetCode(), 0);
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted();
    ASSERT_TRUE(command.IsWorkerRunning());

    const CImageBuffer sample = NoisyGrey(40);
    WatchedSteps steps(command, sample);
    RemeasureProfile(steps);
    EXPECT_FALSE(steps.runningAtMeasure);
    EXPECT_FALSE(steps.runningAtStore);
    CNoiseProfileParameter* profile = ProfileParameter(command);
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->IsEmpty());
}

TEST(PatternSample, ARebuildStopsThePreviewBeforeItCutsAndMeasures) {
    CMemoryRegistry registry;
    HeldFilterCommand command(registry);
    command.Source() = NoisyGrey(60);
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted();

    CPanelPattern pattern(*SampleParameter(command));
    ASSERT_EQ(RebuildPatternProfile(command, pattern, command.Source(), {10, 10, 50, 50}, false), 0);
    EXPECT_FALSE(command.IsWorkerRunning());
    EXPECT_EQ(pattern.Image().GetWidth(), 40);
    CNoiseProfileParameter* profile = ProfileParameter(command);
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->IsEmpty());

    // A cut outside the image measures nothing: the shown sample's profile stays.
    const noise_profile before = StoredProfile(*profile);
    EXPECT_EQ(RebuildPatternProfile(command, pattern, command.Source(), {40, 40, 80, 80}, true), keErrBadArgument);
    EXPECT_TRUE(SameProfile(StoredProfile(*profile), before));
}

TEST(PatternSample, CommandStepsStoreTheSampleProfileInParameterZero) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    CNoiseProfileParameter* profile = ProfileParameter(command);
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(profile->IsEmpty());

    const CImageBuffer sample = NoisyGrey(40);
    CCommandProfileSteps steps(command, sample);
    RemeasureProfile(steps);  // no worker ever started: stopping it is harmless
    EXPECT_FALSE(profile->IsEmpty());

    // An image the engine cannot take leaves the measured profile as it was.
    const noise_profile before = StoredProfile(*profile);
    const CImageBuffer none;
    CCommandProfileSteps refused(command, none);
    RemeasureProfile(refused);
    EXPECT_TRUE(SameProfile(StoredProfile(*profile), before));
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
    ASSERT_EQ(sample->ReadText("Width=23 Height=21 Format=5 Bits: 7 9"), 0);
    const CImageBuffer* fromPreset = sample->GetData();
    ASSERT_NE(fromPreset, nullptr);
    ReleasePanelSample(*sample, patternImage);
    EXPECT_EQ(sample->GetData(), fromPreset);
    EXPECT_EQ(fromPreset->GetWidth(), 23);
}

}  // namespace
