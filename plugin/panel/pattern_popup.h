// What the pattern-location popup does with the mouse and the keys, free of windows. It opens on a
// press of the pattern button, with that button still down:
// - released without dragging (a click or a tap), it stays open, the pattern where it was;
// - dragged past the drag threshold, the marker follows the mouse and the release moves the pattern;
// - while it is open, a click inside moves the pattern there (a press starts a drag that the release
//   ends); a click outside, Esc or a lost capture close it with nothing changed.
// A click outside closes on its release, so that neither half of it reaches the window under it.
#pragma once

#include "plugin/panel/pattern_geometry.h"

enum class EPatternPopupPhase {
    kOpeningPress,  // the press that opened the popup is still down, not yet a drag
    kOpen,          // waiting for a click
    kDragging,      // the marker follows the mouse until the release
    kDismissing,    // a press outside: the popup closes on its release
    kClosed,
};

enum class EPatternPopupAction {
    kNothing,
    kFollow,  // the marker goes to the point (centred on it, kept in the thumbnail)
    kMove,    // the marker goes to the point, and the popup closes with the pattern moved there
    kCancel,  // the popup closes, nothing changed
};

class CPatternPopupState {
public:
    // `press` is where the opening press is, in the popup's client coordinates; a move farther than
    // `dragThreshold` from it along either axis makes the press a drag.
    CPatternPopupState(IntPoint press, IntPoint dragThreshold) : press_(press), threshold_(dragThreshold) {}

    // `inside`: the point lies on the thumbnail.
    EPatternPopupAction ButtonDown(IntPoint point, bool inside);
    EPatternPopupAction ButtonUp();
    // `buttonDown`: the left button is held; a move without it stands in for a release not seen.
    EPatternPopupAction Move(IntPoint point, bool buttonDown);
    // Esc, Enter, a lost capture or activation: closes, nothing changed.
    EPatternPopupAction Dismiss();

    EPatternPopupPhase Phase() const { return phase_; }

private:
    EPatternPopupAction Close(EPatternPopupAction action);

    IntPoint press_;
    IntPoint threshold_;
    EPatternPopupPhase phase_ = EPatternPopupPhase::kOpeningPress;
};
