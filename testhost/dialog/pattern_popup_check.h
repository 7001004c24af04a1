// The pattern-location popup driven with real input from a watcher thread, as a user with a mouse
// or a touchpad meets it: a quick click on the pattern button (press and release at once) opens the
// popup, which must stay open with the mouse captured, and then one way of closing it. The pattern
// button must be back at rest once the popup has gone, and hold the largest frame with its handles.
#pragma once

#include <windows.h>

#include <string>

enum class EPatternPopupCheck {
    kNone,
    kOutside,  // a click on OK, outside the popup: it closes, and neither OK nor the pattern moves
    kEscape,   // Esc: it closes, the pattern stays, the dialog stays open
    kInside,   // a click on the thumbnail's top-left corner: the pattern moves there
    kMarker,   // the marker stands out of a flat grey image by at least 64 levels; then Esc
};

// "outside", "escape", "inside" or "marker"; false for any other text. Inline: the command line's
// own test builds without the checks.
inline bool ParsePatternPopupCheck(const std::wstring& text, EPatternPopupCheck& check) {
    const struct {
        const wchar_t* name;
        EPatternPopupCheck check;
    } names[] = {{L"outside", EPatternPopupCheck::kOutside},
                 {L"escape", EPatternPopupCheck::kEscape},
                 {L"inside", EPatternPopupCheck::kInside},
                 {L"marker", EPatternPopupCheck::kMarker}};
    for (const auto& n : names)
        if (text == n.name) {
            check = n.check;
            return true;
        }
    return false;
}

// Runs the check on the open filter dialog; empty when all held, else what did not.
std::string CheckPatternPopup(HWND dialog, EPatternPopupCheck check);
