// Sets the noise filter's dialog to a set of settings the way a user does, from a watcher thread in
// the host: the check boxes toggled with Space, Sharpen or Soften clicked, numbers typed into the
// edits; and checks what the panel shows on the way (the values it opened with, the groups the
// boxes enable). The settings the dialog opens with are chosen to differ from every wanted one.
#pragma once

#include <windows.h>

#include <string>

#include "testhost/filter_host.h"

// Settings that differ from `wanted` in every value (the check boxes inverted), for the host to
// pass to the dialog, so that each wanted value must be typed or clicked to arrive.
ScriptValues OtherSettings(const ScriptValues& wanted);

// Checks that the panel of `dialog` shows `shown`, then sets it to `wanted`, checking that each
// box enables its group. An empty answer when all held, else what did not.
std::string TypeSettings(HWND dialog, const ScriptValues& shown, const ScriptValues& wanted);

// Waits for a preview to start (OK goes off) and to end (OK comes back); empty when both came, else
// what did not, naming the step `after` it.
std::string AwaitPreview(HWND ok, const std::string& after);

// Drags the pattern button's bottom-right handle half-way to the centre (an 80 x 80 pattern becomes
// 40 x 40) and checks that a preview starts and ends: a new pattern is a change even with the
// settings unchanged. Empty when all held.
std::string ResizePattern(HWND dialog);

// Presses the pattern button away from its handles with real input and, in the pattern-location
// popup that opens with the mouse captured, repaints it, which must not end it, then drags the
// marker to the thumbnail's top-left corner and releases; the moved pattern's preview must start
// and end. Empty when all held.
std::string MovePattern(HWND dialog);

// The pattern-location popup of `dialog` while it shows (a visible dialog of this process without a
// caption, other than `dialog`), or null.
HWND FindPatternPopup(HWND dialog);
// The window that holds the mouse capture on `window`'s thread, or null.
HWND MouseCaptureOf(HWND window);
