#include "plugin/panel/pattern_popup.h"

#include <cstdlib>

using Phase = EPatternPopupPhase;
using Action = EPatternPopupAction;

Action CPatternPopupState::Close(Action action) {
    phase_ = Phase::kClosed;
    return action;
}

Action CPatternPopupState::ButtonDown(IntPoint point, bool inside) {
    switch (phase_) {
        case Phase::kOpeningPress:  // the opening press's release was not seen: the popup is open
        case Phase::kOpen:
            if (!inside) {
                phase_ = Phase::kDismissing;
                return Action::kNothing;
            }
            press_ = point;
            phase_ = Phase::kDragging;
            return Action::kFollow;
        case Phase::kDragging:
        case Phase::kDismissing:
        case Phase::kClosed:
            return Action::kNothing;
    }
    return Action::kNothing;
}

Action CPatternPopupState::ButtonUp() {
    switch (phase_) {
        case Phase::kOpeningPress:
            phase_ = Phase::kOpen;
            return Action::kNothing;
        case Phase::kDragging:
            return Close(Action::kMove);
        case Phase::kDismissing:
            return Close(Action::kCancel);
        case Phase::kOpen:  // a stray release: the press it ends came before the popup
        case Phase::kClosed:
            return Action::kNothing;
    }
    return Action::kNothing;
}

Action CPatternPopupState::Move(IntPoint point, bool buttonDown) {
    switch (phase_) {
        case Phase::kOpeningPress: {
            if (!buttonDown) return ButtonUp();
            const bool far = std::abs(point.x - press_.x) > threshold_.x || std::abs(point.y - press_.y) > threshold_.y;
            if (!far) return Action::kNothing;
            phase_ = Phase::kDragging;
            return Action::kFollow;
        }
        case Phase::kDragging:
            return buttonDown ? Action::kFollow : Close(Action::kMove);
        case Phase::kDismissing:
            return buttonDown ? Action::kNothing : Close(Action::kCancel);
        case Phase::kOpen:
        case Phase::kClosed:
            return Action::kNothing;
    }
    return Action::kNothing;
}

Action CPatternPopupState::Dismiss() { return phase_ == Phase::kClosed ? Action::kNothing : Close(Action::kCancel); }
