// The two rules on the panel's values: odd speckle sizes, and the detail mode the command hands
// the engine.
#include <gtest/gtest.h>

#include "engine/multichannel.h"
#include "framework/parameters/registry.h"
#include "plugin/noise_filter_command.h"
#include "plugin/panel/panel_settings.h"

namespace {

TEST(PanelSettings, SpeckleSizeIsOddInOneToTwentyOne) {
    const struct {
        int32_t position;
        int32_t odd;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}, {20, 21}, {21, 21}, {22, 21}, {1000, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(OddSpeckleSize(c.position), c.odd);
    }
}

TEST(PanelSettings, DetailModeFollowsTheBoxAndItsRadios) {
    const struct {
        int32_t adjust;
        int32_t mode;
        int32_t sent;
    } cases[] = {
        {0, keFineDetailsSharpen, 0}, {0, keFineDetailsSoften, 0},
        {1, keFineDetailsSharpen, 1}, {1, keFineDetailsSoften, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adjust << " " << c.mode);
        EXPECT_EQ(DetailModeFor(c.adjust, c.mode), c.sent);
    }
    EXPECT_EQ(RG_DETAIL_SHARPEN, 1);
    EXPECT_EQ(RG_DETAIL_SOFTEN, 3);
}

TEST(PanelSettings, TheSixValuesGoToParametersTwoToSevenInTheirOwnPlaces) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    const PanelSettings written{11, 22, 1, keFineDetailsSoften, 1, 7};
    WritePanelSettings(command.Parameters(), written);
    EXPECT_EQ(ReadPanelSettings(command.Parameters()), written);
    const struct {
        int32_t id;
        int32_t value;
    } places[] = {{keParamStrength, 11},          {keParamBlending, 22},           {keParamAdjustFineDetails, 1},
                  {keParamFineDetailsMode, 1},    {keParamRemoveImpulseNoise, 1},  {keParamSpeckleSize, 7}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(command.Parameters().GetParameter(p.id)->GetInteger(), p.value);
    }
}

}  // namespace
