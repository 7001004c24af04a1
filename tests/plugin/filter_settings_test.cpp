// The six settings' table against what the host, the registry and the preset files see, and the
// two rules on their values: odd speckle sizes, and the detail mode the command hands the engine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/multichannel.h"
#include "framework/parameters/registry.h"
#include "framework/parameters/typed_parameters.h"
#include "plugin/filter_settings.h"
#include "plugin/noise_filter_command.h"

namespace {

// What hosts, registry values and preset files know the six settings by, written out here rather
// than read from the table.
const struct Known {
    int32_t id;
    const char* key;
    const char* name;
    bool boolean;
    int32_t defaultValue, minimum, maximum;
} kKnown[] = {
    {keParamStrength, "keyS", "Strength", false, 50, 0, 100},
    {keParamBlending, "keyB", "Blending", false, 50, 0, 100},
    {keParamAdjustFineDetails, "keyA", "AdjustFineDetails", true, 0, 0, 1},
    {keParamFineDetailsMode, "keyM", "FineDetailsMode", false, 0, 0, 1},
    {keParamRemoveImpulseNoise, "keyR", "RemoveImpulseNoise", true, 0, 0, 1},
    {keParamSpeckleSize, "keyC", "SpeckleSize", false, 3, 1, 21},
};

RegistryValue Dword(int32_t value) {
    RegistryValue stored{keRegDword, std::vector<uint8_t>(4)};
    const uint32_t bits = uint32_t(value);
    for (int i = 0; i < 4; ++i) stored.bytes[std::size_t(i)] = uint8_t(bits >> (8 * i));
    return stored;
}

TEST(FilterSettings, TheTableHoldsTheKeysNamesDefaultsAndRangesTheOutsideKnows) {
    ASSERT_EQ(std::size(kFilterSettings), std::size(kKnown));
    for (std::size_t i = 0; i < std::size(kKnown); ++i) {
        const Known& known = kKnown[i];
        const FilterSetting& setting = kFilterSettings[i];
        SCOPED_TRACE(known.name);
        EXPECT_EQ(setting.id, known.id);
        EXPECT_EQ(&FilterSettingOf(ENoiseParameter(known.id)), &setting);
        EXPECT_STREQ(setting.key, known.key);
        EXPECT_STREQ(setting.name, known.name);
        EXPECT_EQ(setting.kind == keSettingBoolean, known.boolean);
        EXPECT_EQ(setting.defaultValue, known.defaultValue);
        EXPECT_EQ(setting.minimum, known.minimum);
        EXPECT_EQ(setting.maximum, known.maximum);
        EXPECT_EQ(setting.odd, known.id == keParamSpeckleSize);
    }
    EXPECT_EQ(DefaultFilterSettings(), (FilterSettings{50, 50, 0, keFineDetailsSharpen, 0, 3}));
}

// Each setting's parameter: its name, its default on a first run, its range (both ends held, one
// beyond clamped; a boolean takes any other number as true), its registry value under its name and its preset line.
TEST(FilterSettings, EachSettingsParameterKeepsItsNameDefaultRangeRegistryValueAndPresetLine) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    CParameterSet& parameters = command.Parameters();
    for (const Known& known : kKnown) {
        SCOPED_TRACE(known.name);
        CGenericParameter* parameter = parameters.GetParameter(known.id);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->GetName(), known.name);
        EXPECT_EQ(parameter->GetInteger(), known.defaultValue);
        EXPECT_EQ(dynamic_cast<CBooleanParameter*>(parameter) != nullptr, known.boolean);
        const struct {
            int32_t given, held;
        } ends[] = {{known.minimum - 1, known.boolean ? 1 : known.minimum}, {known.minimum, known.minimum},
                    {known.maximum, known.maximum},     {known.maximum + 1, known.boolean ? 1 : known.maximum}};
        for (const auto& end : ends) {
            parameter->SetInteger(end.given);
            EXPECT_EQ(parameter->GetInteger(), end.held) << end.given;
        }
        parameter->SetInteger(known.maximum);
        ASSERT_EQ(command.SaveParameters(), 0);
        EXPECT_EQ(registry.KeyValues(kProductName)[known.name], Dword(known.maximum));
        std::ostringstream text;
        parameters.WriteText(text);
        std::ostringstream line;
        line << '\t' << known.name << " : ";
        if (known.boolean) line << "True";
        else line << known.maximum;
        line << '\n';
        EXPECT_NE(text.str().find(line.str()), std::string::npos) << text.str();
    }
}

TEST(FilterSettings, SpeckleSizeIsOddInOneToTwentyOne) {
    const struct {
        int32_t position;
        int32_t odd;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}, {20, 21}, {21, 21}, {22, 21}, {1000, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(OddSpeckleSize(c.position), c.odd);
    }
}

TEST(FilterSettings, DetailModeFollowsTheBoxAndItsRadios) {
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

TEST(FilterSettings, TheSixValuesGoToParametersTwoToSevenInTheirOwnPlaces) {
    CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    const FilterSettings written{11, 22, 1, keFineDetailsSoften, 1, 7};
    WriteFilterSettings(command.Parameters(), written);
    EXPECT_EQ(ReadFilterSettings(command.Parameters()), written);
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
