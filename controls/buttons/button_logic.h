// The owner-drawn buttons' choices as plain functions: the face state a button draws, and how an
// image button lays its picture over the face (opacity, blend mode, place).
#pragma once

#include <cstdint>

#include "imagecore/geometry/rect.h"

// The push-button part states of the visual-styles "BUTTON" class.
enum EButtonState : int32_t {
    keButtonNormal = 1,
    keButtonHot = 2,
    keButtonPressed = 3,  // also checked in toggle mode
    keButtonDisabled = 4,
    keButtonFocused = 5,  // the flat button's defaulted look; image buttons never use it
};

struct ButtonFlags {
    bool enabled = true;
    bool toggleMode = false;
    bool checked = false;
    bool pressed = false;
    bool hover = false;
    bool focused = false;
};

EButtonState FlatButtonState(const ButtonFlags& flags);
EButtonState ImageButtonState(const ButtonFlags& flags);

// Frame styles of an image button; only the push-button face is used in this product.
enum EImageFrameStyle : int32_t {
    keFramePushButton = 0,
    keFrameFlat = 1,
    keFrameBevel = 2,
    keFramePushAlternate = 3,
};

struct ImageBlend {
    int32_t opacity = 200;
    int32_t blendMode = 0;  // an EBlendMode
    bool useAlternate = false;
};
// 100 in luminosity mode disabled, 255 pressed or hovered, 200 at rest; multiply when pressed
// with a frame other than the push-button face.
ImageBlend ChooseImageBlend(EButtonState state, int32_t frameStyle);
// The picture centred in the client rectangle (integer halves), one pixel right and down while
// pressed unless the frame is the alternate-picture face.
IntRect ImagePlace(const IntRect& client, int32_t pictureWidth, int32_t pictureHeight, EButtonState state, int32_t frameStyle);
// Toggle mode comes from either of the item style's two lowest bits.
bool ButtonStyleToggles(uint32_t style);
