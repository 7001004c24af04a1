// The current preset from one dialog run to the next: the presets box shows a preset only while
// the run uses its settings and its noise sample. A run that ends with OK keeps the current
// preset's sample (as the parameter's own, since the panel's pattern goes with the panel) and
// drops any other; a cancelled run gives back what it opened with; a run opens without the preset
// when the settings it is given are no longer the preset's, or its file is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/parameters/registry.h"
#include "plugin/panel/panel_settings.h"
#include "plugin/panel/pattern_sample.h"
#include "plugin/panel/preset_carry.h"
#include "tests/controls/image_fill.h"

namespace {

class PresetCarry : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all(folder_); }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    CRowIteratorParameter& Sample() { return *SampleParameter(command_); }
    // A sample of the panel's, `value` everywhere.
    static CImageBuffer PanelImage(uint8_t value) {
        return Make(24, 24, keFormatBGR, [value](int32_t, int32_t, uint8_t* pixel) {
            pixel[0] = pixel[1] = pixel[2] = value;
        });
    }
    static uint8_t FirstByte(const CImageBuffer* image) {
        uint8_t* row = nullptr;
        return image && image->GetRowAddress(0, &row).GetCode() == 0 ? row[0] : 0;
    }
    void SetStrength(int32_t value) { command_.Parameters().GetParameter(keParamStrength)->SetInteger(value); }

    // Made before the store below, which keeps it: a folder given in SetUp would come too late.
    std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                    (std::string("velmora-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    CMemoryRegistry registry_;
    CNoiseFilterCommand command_{registry_};
    CPresetStore store_{folder_, {}};
};

TEST_F(PresetCarry, OkKeepsTheCurrentPresetsSampleAndTheNextRunOpensWithIt) {
    {
        CPresetCarry carry(store_, command_);
        CImageBuffer pattern = PanelImage(40);
        Sample().SetData(&pattern);
        ASSERT_EQ(store_.SavePreset(L"portrait", command_.Parameters()), kPresetOk);
        carry.Closed(true);
        ReleasePanelSample(Sample(), pattern);  // the panel goes
    }
    ASSERT_NE(Sample().GetData(), nullptr);
    EXPECT_EQ(FirstByte(Sample().GetData()), 40);

    // The host opens the next run with the settings the preset was left with: still current.
    {
        CPresetCarry carry(store_, command_);
        EXPECT_EQ(store_.GetCurrentName(), L"portrait.preset");
        EXPECT_EQ(FirstByte(Sample().GetData()), 40);
        carry.Closed(true);
    }
    // A host that replays other settings: the preset is not what the run uses.
    SetStrength(90);
    CPresetCarry carry(store_, command_);
    EXPECT_TRUE(store_.GetCurrentName().empty());
    EXPECT_EQ(Sample().GetData(), nullptr);
}

TEST_F(PresetCarry, OkWithoutACurrentPresetLeavesNoSample) {
    CImageBuffer loaded = PanelImage(7);
    Sample().SetData(&loaded);
    ASSERT_TRUE(Sample().KeepOwnCopy());  // a preset's, as one read from its file
    {
        CPresetCarry carry(store_, command_);
        SetStrength(20);  // changed after the preset: the panel deselected it
        store_.ForgetCurrent();
        carry.Closed(true);
    }
    EXPECT_EQ(Sample().GetData(), nullptr);
}

TEST_F(PresetCarry, CancelGivesBackThePresetAndTheSampleTheRunOpenedWith) {
    CImageBuffer first = PanelImage(10);
    Sample().SetData(&first);
    ASSERT_EQ(store_.SavePreset(L"first", command_.Parameters()), kPresetOk);
    Sample().KeepOwnCopy();
    SetStrength(70);
    CImageBuffer second = PanelImage(20);
    Sample().SetData(&second);
    ASSERT_EQ(store_.SavePreset(L"second", command_.Parameters()), kPresetOk);
    ASSERT_EQ(store_.ChoosePreset(L"first", command_.Parameters()), kPresetOk);
    ASSERT_EQ(FirstByte(Sample().GetData()), 10);

    CPresetCarry carry(store_, command_);
    ASSERT_EQ(store_.ChoosePreset(L"second", command_.Parameters()), kPresetOk);
    ASSERT_EQ(FirstByte(Sample().GetData()), 20);
    carry.Closed(false);
    EXPECT_EQ(store_.GetCurrentName(), L"first.preset");
    EXPECT_EQ(FirstByte(Sample().GetData()), 10);
}

TEST_F(PresetCarry, APresetWhoseFileIsGoneIsNotCurrentInTheNextRun) {
    CImageBuffer pattern = PanelImage(30);
    Sample().SetData(&pattern);
    ASSERT_EQ(store_.SavePreset(L"gone", command_.Parameters()), kPresetOk);
    Sample().KeepOwnCopy();
    std::filesystem::remove(store_.GetCurrentPath());
    CPresetCarry carry(store_, command_);
    EXPECT_TRUE(store_.GetCurrentName().empty());
    EXPECT_EQ(Sample().GetData(), nullptr);
}

}  // namespace
