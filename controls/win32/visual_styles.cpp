#include "controls/win32/visual_styles.h"

#include <utility>

#include "controls/buttons/button_logic.h"
#include "ui/gdi.h"

namespace {

using OpenThemeDataFn = void*(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(void*);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(void*, HDC, int, int, const RECT*, const RECT*);

constexpr int kPushButtonPart = 1;

struct UxTheme {
    HMODULE library = nullptr;
    OpenThemeDataFn open = nullptr;
    CloseThemeDataFn close = nullptr;
    DrawThemeBackgroundFn draw = nullptr;
    bool loaded = false;
};

// Loaded once and kept for the life of the process: the module never unloads the library itself.
const UxTheme& Library() {
    static const UxTheme theme = [] {
        UxTheme t;
        t.library = LoadLibraryW(L"UxTheme.dll");
        if (!t.library) return t;
        t.open = reinterpret_cast<OpenThemeDataFn>(reinterpret_cast<void*>(GetProcAddress(t.library, "OpenThemeData")));
        t.close =
            reinterpret_cast<CloseThemeDataFn>(reinterpret_cast<void*>(GetProcAddress(t.library, "CloseThemeData")));
        t.draw = reinterpret_cast<DrawThemeBackgroundFn>(
            reinterpret_cast<void*>(GetProcAddress(t.library, "DrawThemeBackground")));
        t.loaded = t.open && t.close && t.draw;
        return t;
    }();
    return theme;
}

bool g_use_button_themes = false;

}  // namespace

bool LoadUxTheme() { return Library().loaded; }

void SetButtonThemeUse(bool use) { g_use_button_themes = use && LoadUxTheme(); }

bool ButtonThemeUse() { return g_use_button_themes; }

CThemeData::CThemeData(HWND window, const wchar_t* classList) {
    if (LoadUxTheme()) theme_ = Library().open(window, classList);
}

CThemeData::~CThemeData() {
    if (theme_) Library().close(theme_);
}

bool CThemeData::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
    return theme_ && SUCCEEDED(Library().draw(theme_, dc, part, state, &rect, nullptr));
}

void DrawClassicButtonFrame(HDC dc, const RECT& rect, bool sunken) {
    COLORREF outerLight = GetSysColor(COLOR_3DHILIGHT), outerDark = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF innerLight = GetSysColor(COLOR_3DLIGHT), innerDark = GetSysColor(COLOR_BTNSHADOW);
    if (sunken) {
        std::swap(outerLight, outerDark);
        std::swap(innerLight, innerDark);
    }
    ui::Draw3dRect(dc, rect, outerLight, outerDark);
    RECT inner = rect;
    InflateRect(&inner, -1, -1);
    ui::Draw3dRect(dc, inner, innerLight, innerDark);
}

void DrawButtonBackground(HDC dc, int state, const RECT& rect, bool focused) {
    if (g_use_button_themes) {
        // The module has no main window of its own: the theme is opened for none.
        const CThemeData theme(nullptr, L"BUTTON");
        if (theme.DrawBackground(dc, kPushButtonPart, state, rect)) return;
    }
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    DrawClassicButtonFrame(dc, rect, state == keButtonPressed);
    if (focused) DrawButtonFocus(dc, rect);
}

void DrawButtonFocus(HDC dc, const RECT& rect) {
    RECT focus = rect;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
}
