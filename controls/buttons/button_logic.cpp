#include "controls/buttons/button_logic.h"

#include "imagecore/blend/blend_mode.h"

namespace {

constexpr int32_t kOpacityDisabled = 100;
constexpr int32_t kOpacityActive = 255;
constexpr int32_t kOpacityRest = 200;

EButtonState CommonState(const ButtonFlags& flags) {
    if (!flags.enabled) return keButtonDisabled;
    if ((flags.toggleMode && flags.checked) || flags.pressed) return keButtonPressed;
    if (flags.hover) return keButtonHot;
    return keButtonNormal;
}

}  // namespace

EButtonState FlatButtonState(const ButtonFlags& flags) {
    const EButtonState state = CommonState(flags);
    return state == keButtonNormal && flags.focused ? keButtonFocused : state;
}

EButtonState ImageButtonState(const ButtonFlags& flags) { return CommonState(flags); }

ImageBlend ChooseImageBlend(EButtonState state, int32_t frameStyle) {
    ImageBlend blend;
    if (state == keButtonDisabled) {
        blend.opacity = kOpacityDisabled;
        blend.blendMode = keBlendHslLuminosity;
    } else if (state == keButtonPressed || state == keButtonHot) {
        blend.opacity = kOpacityActive;
    } else {
        blend.opacity = kOpacityRest;
    }
    if (state == keButtonPressed && frameStyle != keFramePushButton && blend.blendMode == keBlendNormal) {
        blend.blendMode = keBlendMultiply;
    }
    blend.useAlternate = state == keButtonPressed && frameStyle == keFramePushAlternate;
    return blend;
}

IntRect ImagePlace(const IntRect& client, int32_t pictureWidth, int32_t pictureHeight, EButtonState state, int32_t frameStyle) {
    int32_t left = client.left + (client.Width() - pictureWidth) / 2;
    int32_t top = client.top + (client.Height() - pictureHeight) / 2;
    if (state == keButtonPressed && frameStyle != keFramePushAlternate) {
        ++left;
        ++top;
    }
    return {left, top, left + pictureWidth, top + pictureHeight};
}

bool ButtonStyleToggles(uint32_t style) { return (style & 3u) != 0; }
