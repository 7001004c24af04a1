// The visual-styles library (UxTheme), loaded at run time on first use so that the module starts
// where it is missing, and the push-button face that the buttons draw with it or, without it, in
// the classic 3-D look. The library state is process-wide and set up once; user-interface thread.
#pragma once

#include <windows.h>

// Loads "UxTheme.dll" and its three entry points on the first call; later calls give the same answer.
bool LoadUxTheme();
// True loads the library when needed and uses themes when it is there; false stops using them.
void SetButtonThemeUse(bool use);
bool ButtonThemeUse();

// The theme data of a class list for a window, closed when it goes. Empty without the library or
// when the class has no theme.
class CThemeData {
public:
    CThemeData(HWND window, const wchar_t* classList);
    CThemeData(const CThemeData&) = delete;
    CThemeData& operator=(const CThemeData&) = delete;
    ~CThemeData();
    explicit operator bool() const { return theme_ != nullptr; }
    // Draws `part` in `state` over `rect`; false when there is no theme.
    bool DrawBackground(HDC dc, int part, int state, const RECT& rect) const;

private:
    void* theme_ = nullptr;
};

// Draws the classic raised (or, `sunken`, pressed) button frame of two 3-D rectangles on `rect`.
void DrawClassicButtonFrame(HDC dc, const RECT& rect, bool sunken);

// The push-button face in `state` (an EButtonState) over `rect`: themed while themes are in use and the
// "BUTTON" theme opens, else the classic face, with a focus rectangle inset 3 px when `focused`.
void DrawButtonBackground(HDC dc, int state, const RECT& rect, bool focused);
// The push button's focus rectangle, inset 3 px from `rect`, in either look.
void DrawButtonFocus(HDC dc, const RECT& rect);
