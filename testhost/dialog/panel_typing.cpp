#include "testhost/dialog/panel_typing.h"

#include <cwchar>

#include "plugin/win32/panel_resource_ids.h"
#include "testhost/drive/window_probe.h"

namespace {

constexpr uint32_t Key(const char (&code)[5]) {
    return uint32_t(code[0]) << 24 | uint32_t(code[1]) << 16 | uint32_t(code[2]) << 8 | uint32_t(code[3]);
}
constexpr int kPanelPlace = 1005;  // the main dialog's panel, by its place's id

struct NumberField {
    uint32_t key;
    int edit;
};
constexpr NumberField kNumbers[] = {
    {Key("keyS"), IDC_PANEL_STRENGTH_EDIT},
    {Key("keyB"), IDC_PANEL_BLENDING_EDIT},
    {Key("keyC"), IDC_PANEL_SPECKLE_EDIT},
};

const ScriptValue* Find(const ScriptValues& values, uint32_t key) {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

bool Enabled(HWND panel, int id) { return IsWindowEnabled(GetDlgItem(panel, id)) != FALSE; }

std::string Name(uint32_t key) {
    return {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

}  // namespace

namespace {

struct PopupSearch {
    HWND dialog;
    HWND found;
};

BOOL CALLBACK FindPopup(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<PopupSearch*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // A dialog: the tooltips are captionless popups too.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == GetCurrentProcessId() && window != s->dialog && IsWindowVisible(window) && (style & WS_POPUP) &&
        (style & WS_CAPTION) != WS_CAPTION && std::wcscmp(className, L"#32770") == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindPatternPopup(HWND dialog) {
    PopupSearch search{dialog, nullptr};
    EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND MouseCaptureOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndCapture : nullptr;
}

ScriptValues OtherSettings(const ScriptValues& wanted) {
    ScriptValues other = wanted;
    for (auto& [key, value] : other) {
        if (key == Key("keyS") || key == Key("keyB")) value.value = value.value == 30 ? 70 : 30;
        if (key == Key("keyC")) value.value = value.value == 5 ? 9 : 5;
        if (key == Key("keyA") || key == Key("keyR") || key == Key("keyM")) value.value = value.value ? 0 : 1;
    }
    return other;
}

std::string TypeSettings(HWND dialog, const ScriptValues& shown, const ScriptValues& wanted) {
    const HWND panel = GetDlgItem(dialog, kPanelPlace);
    if (!panel) return "the dialog has no settings panel";
    std::string failures;
    const auto fail = [&](const std::string& what) { failures += what + "; "; };

    for (const NumberField& field : kNumbers) {
        const ScriptValue* value = Find(shown, field.key);
        const std::wstring text = drive::Text(GetDlgItem(panel, field.edit));
        if (value && text != std::to_wstring(value->value))
            fail(Name(field.key) + " opened showing \"" + std::string(text.begin(), text.end()) + "\"");
    }
    const ScriptValue* fineShown = Find(shown, Key("keyA"));
    if (fineShown && Enabled(panel, IDC_PANEL_SHARPEN) != (fineShown->value != 0))
        fail("Sharpen enabled while the fine-details box says otherwise");
    const ScriptValue* impulseShown = Find(shown, Key("keyR"));
    if (impulseShown && Enabled(panel, IDC_PANEL_SPECKLE_EDIT) != (impulseShown->value != 0))
        fail("the speckle size enabled while the impulse box says otherwise");

    struct Box {
        uint32_t key;
        int box;
        int member;  // a control of the group the box enables
    };
    for (const Box& box : {Box{Key("keyA"), IDC_PANEL_FINE_DETAILS, IDC_PANEL_SOFTEN},
                           Box{Key("keyR"), IDC_PANEL_IMPULSE_NOISE, IDC_PANEL_SPECKLE_SLIDER}}) {
        const ScriptValue* from = Find(shown, box.key);
        const ScriptValue* to = Find(wanted, box.key);
        if (!from || !to || (from->value != 0) == (to->value != 0)) continue;
        drive::Key(GetDlgItem(panel, box.box), VK_SPACE);
        if (!drive::WaitUntil([&] { return Enabled(panel, box.member) == (to->value != 0); }, 2000))
            fail("the " + Name(box.key) + " box did not " + (to->value ? "enable" : "disable") + " its group");
    }
    const ScriptValue* fine = Find(wanted, Key("keyA"));
    const ScriptValue* mode = Find(wanted, Key("keyM"));
    if (fine && fine->value && mode)
        SendMessageW(GetDlgItem(panel, mode->value ? IDC_PANEL_SOFTEN : IDC_PANEL_SHARPEN), BM_CLICK, 0, 0);

    for (const NumberField& field : kNumbers) {
        const ScriptValue* value = Find(wanted, field.key);
        const HWND edit = GetDlgItem(panel, field.edit);
        if (!value || !IsWindowEnabled(edit)) continue;
        SendMessageW(edit, EM_SETSEL, 0, -1);
        drive::Type(edit, std::to_wstring(value->value));
    }
    return failures;
}

std::string AwaitPreview(HWND ok, const std::string& after) {
    if (!drive::WaitUntil([&] { return !IsWindowEnabled(ok); }, 5000)) return "no preview started after " + after + "; ";
    if (!drive::WaitUntil([&] { return IsWindowEnabled(ok) != FALSE; }, 20000))
        return "the preview after " + after + " did not end; ";
    return {};
}

namespace {

// The dialog's pattern button, its OK button and the button's client centre; false without them.
bool FindPatternButton(HWND dialog, HWND& button, HWND& ok, POINT& centre) {
    const HWND panel = GetDlgItem(dialog, kPanelPlace);
    button = panel ? GetDlgItem(panel, IDC_PANEL_PATTERN) : nullptr;
    ok = GetDlgItem(dialog, IDOK);
    if (!button || !ok) return false;
    RECT client{};
    GetClientRect(button, &client);
    centre = {client.right / 2, client.bottom / 2};
    return true;
}

}  // namespace

std::string ResizePattern(HWND dialog) {
    HWND button = nullptr, ok = nullptr;
    POINT centre{};
    if (!FindPatternButton(dialog, button, ok, centre)) return "the panel has no pattern button; ";
    // The frame shows the 80 x 80 pattern centred: its bottom-right handle sits at centre + 40.
    drive::Drag(button, POINT{centre.x + 40, centre.y + 40}, POINT{centre.x + 20, centre.y + 20});
    return AwaitPreview(ok, "the pattern was resized");
}

std::string MovePattern(HWND dialog) {
    HWND button = nullptr, ok = nullptr;
    POINT centre{};
    if (!FindPatternButton(dialog, button, ok, centre)) return "the panel has no pattern button; ";
    // Real input: the popup opens inside the button's press and runs its own loop, which a sent
    // message would wait for, and it tells a click from a drag by the button's real state.
    drive::RealMove(button, centre);
    // The button takes the mouse once it has seen the cursor come: then it is pressed.
    drive::WaitUntil([&] { return MouseCaptureOf(button) == button; }, 1000);
    drive::RealButton(true);
    HWND popup = nullptr;
    if (!drive::WaitUntil([&] {
            popup = FindPatternPopup(dialog);
            return popup && MouseCaptureOf(popup) == popup;
        })) {
        drive::RealButton(false);
        return "no pattern-location popup with the mouse captured; ";
    }
    // A repaint before the drag has begun.
    InvalidateRect(popup, nullptr, FALSE);
    SendMessageW(popup, WM_PAINT, 0, 0);
    if (drive::WaitUntil([&] { return !IsWindow(popup) || MouseCaptureOf(popup) != popup; }, 500)) {
        drive::RealButton(false);
        return "a repaint of the pattern-location popup ended it; ";
    }
    // Dragged in steps to the thumbnail's top-left corner, and released there.
    RECT client{};
    GetClientRect(popup, &client);
    POINT from = centre;
    MapWindowPoints(button, popup, &from, 1);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        drive::RealMove(popup, POINT{from.x + (0 - from.x) * i / kSteps, from.y + (0 - from.y) * i / kSteps});
    drive::RealButton(false);
    if (!drive::WaitUntil([&] { return !IsWindow(popup); })) return "the popup stayed after the release; ";
    return AwaitPreview(ok, "the pattern moved");
}
