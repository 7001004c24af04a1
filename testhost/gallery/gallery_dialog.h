// The control gallery of the test host: a dialog with one of each control the filter's dialogs use
// (a slider with its edit, an odd-only pair, a check box, an image button with a tooltip, a group
// frame and a number edit), for a person to try by hand and for the gallery check to drive.
// Its state is read through the queries below, sent from any thread, so that a watcher never
// touches the controls' objects from outside the dialog's thread.
#pragma once

#include <windows.h>

namespace gallery {

// Sent to the gallery dialog; each answers an integer.
inline constexpr UINT WM_GALLERY_QUERY = WM_APP + 40;
enum EQuery : WPARAM {
    keQueryValue = 1,     // the slider group's value times 100
    keQueryOddValue,      // the odd group's value times 100
    keQueryChecked,       // the check box: 1 checked, 0 not
    keQueryCommands,      // how many WM_COMMAND the dialog had from control lParam
    keQueryButtonClicks,  // how many clicks the image button reported
    keQueryNumber,        // the number edit's value times 100
    keSetButtonEnabled,   // enables (lParam 1) or disables (0) the image button; answers 1
};

// Runs the gallery modally over `owner`; the code it ended with (IDOK when closed).
int RunGallery(HWND owner);

}  // namespace gallery
