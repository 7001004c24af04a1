#include <gtest/gtest.h>

#include "controls/buttons/button_logic.h"
#include "imagecore/blend/blend_mode.h"

namespace {

TEST(ButtonLogic, StateChoice) {
    struct Case {
        ButtonFlags flags;
        EButtonState flat;
        EButtonState image;
    } cases[] = {
        {{true, false, false, false, false, false}, keButtonNormal, keButtonNormal},
        {{true, false, false, false, false, true}, keButtonFocused, keButtonNormal},
        {{true, false, false, false, true, true}, keButtonHot, keButtonHot},
        {{true, false, false, true, true, false}, keButtonPressed, keButtonPressed},
        {{true, true, true, false, false, false}, keButtonPressed, keButtonPressed},  // checked toggle
        {{true, false, true, false, false, false}, keButtonNormal, keButtonNormal},   // checked, no toggle
        {{false, true, true, true, true, true}, keButtonDisabled, keButtonDisabled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlatButtonState(c.flags), c.flat);
        EXPECT_EQ(ImageButtonState(c.flags), c.image);
    }
    EXPECT_TRUE(ButtonStyleToggles(0x3));   // BS_AUTOCHECKBOX
    EXPECT_TRUE(ButtonStyleToggles(0x1));   // BS_DEFPUSHBUTTON
    EXPECT_FALSE(ButtonStyleToggles(0x0));  // BS_PUSHBUTTON
    EXPECT_FALSE(ButtonStyleToggles(0x4));  // BS_RADIOBUTTON
}

TEST(ButtonLogic, ImageOpacityAndMode) {
    struct Case {
        EButtonState state;
        int32_t style;
        int32_t opacity;
        int32_t mode;
    } cases[] = {
        {keButtonNormal, keFramePushButton, 200, keBlendNormal},
        {keButtonHot, keFramePushButton, 255, keBlendNormal},
        {keButtonPressed, keFramePushButton, 255, keBlendNormal},
        {keButtonDisabled, keFramePushButton, 100, keBlendHslLuminosity},
        {keButtonPressed, keFrameFlat, 255, keBlendMultiply},
        {keButtonHot, keFrameFlat, 255, keBlendNormal},
    };
    for (const Case& c : cases) {
        const ImageBlend blend = ChooseImageBlend(c.state, c.style);
        EXPECT_EQ(blend.opacity, c.opacity) << c.state;
        EXPECT_EQ(blend.blendMode, c.mode) << c.state;
    }
    EXPECT_TRUE(ChooseImageBlend(keButtonPressed, keFramePushAlternate).useAlternate);
    EXPECT_FALSE(ChooseImageBlend(keButtonHot, keFramePushAlternate).useAlternate);
}

TEST(ButtonLogic, PictureCentredAndPushedWhilePressed) {
    const IntRect client{0, 0, 24, 24};
    EXPECT_EQ(ImagePlace(client, 20, 20, keButtonNormal, keFramePushButton), (IntRect{2, 2, 22, 22}));
    EXPECT_EQ(ImagePlace(client, 20, 20, keButtonPressed, keFramePushButton), (IntRect{3, 3, 23, 23}));
    EXPECT_EQ(ImagePlace(client, 20, 20, keButtonPressed, keFramePushAlternate), (IntRect{2, 2, 22, 22}));
    EXPECT_EQ(ImagePlace({0, 0, 25, 23}, 20, 20, keButtonNormal, keFramePushButton), (IntRect{2, 1, 22, 21}));
}

}  // namespace
