// A popup that shows one line of text near the cursor in the system's tooltip colours. SetText
// measures the text and places the window (PlaceToolTip), Show puts it on top without activating
// it, Hide clears text and place again: showing it once more needs a new SetText.
#pragma once

#include <string>

#include "imagecore/geometry/rect.h"
#include "ui/gdi.h"
#include "ui/window.h"

// The work area: the system's with one monitor, the whole virtual screen from (0, 0) with several.
IntRect ToolTipWorkArea();

class CToolTipWnd : public ui::CWindow {
public:
    bool Create(HWND owner);
    void SetText(int x, int y, const std::wstring& text);
    void Show();
    void Hide();
    const std::wstring& Text() const { return text_; }
    const IntRect& WindowRect() const { return windowRect_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // The font of the application's main window, or Arial of height 12 without one. The module has
    // no main window of its own, so it is Arial.
    HFONT Font();

    HWND owner_ = nullptr;
    std::wstring text_;
    IntRect windowRect_;
    IntRect textRect_;
    ui::CFont font_;
};
