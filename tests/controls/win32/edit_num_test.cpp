// The number edit in real windows under Wine: made in place of an item, driven through its own
// messages; the popup slider by a watcher thread, since its drag is a loop of its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controls/win32/edit_num.h"
#include "tests/ui/test_windows.h"

namespace {

using ui_test::CCommandWindow;

constexpr int kItem = 1033;

struct Made {
    std::unique_ptr<CCommandWindow> parent;
    std::unique_ptr<CEditNum> edit;
};

Made MakeEditNum(double minimum, double maximum, double value, int format, RECT parent_rect = {100, 100, 400, 200}) {
    Made made;
    made.parent = ui_test::MakeCommandWindow(parent_rect);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 22, made.parent->Handle(),
                    reinterpret_cast<HMENU>(kItem), nullptr, nullptr);
    made.edit = std::make_unique<CEditNum>();
    made.edit->CreateFromItem(kItem, made.parent->Handle(), minimum, maximum, value, format, 0, -1, 500, true, true);
    return made;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[64] = {};
    GetWindowTextW(hwnd, buffer, 64);
    return buffer;
}

int CountOf(const CCommandWindow& window, int code) {
    int n = 0;
    for (const auto& c : window.commands)
        if (c.id == kItem && c.code == code) ++n;
    return n;
}

// Pumps this thread's messages until `done` holds; false on time-out.
template <class Predicate>
bool PumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

TEST(EditNum, ReplacesItsItemAndReportsOnlyChangesThatAreNotTheFirst) {
    ui_test::DrainQueue();
    Made quiet = MakeEditNum(0, 100, 0, 3);
    ASSERT_TRUE(*quiet.edit);
    EXPECT_EQ(GetDlgItem(quiet.parent->Handle(), kItem), quiet.edit->Handle());
    EXPECT_EQ(GetDlgCtrlID(quiet.edit->EditWindow()), kNumEditEditId);
    EXPECT_EQ(GetDlgCtrlID(quiet.edit->ButtonWindow()), kNumEditButtonId);
    EXPECT_EQ(TextOf(quiet.edit->Handle()), L"0") << "the control's text is its edit's";
    EXPECT_TRUE(quiet.parent->commands.empty());

    Made made = MakeEditNum(4, 32, 16, 3);
    EXPECT_EQ(TextOf(made.edit->EditWindow()), L"16");
    EXPECT_EQ(CountOf(*made.parent, EN_CHANGE), 1) << "empty to 4 is the first change; 4 to 16 is reported";
    EXPECT_EQ(CountOf(*made.parent, EN_UPDATE), 0);
    EXPECT_TRUE(PumpUntil([&] { return CountOf(*made.parent, EN_UPDATE) == 1; })) << "the commit comes after its delay";
    ui_test::DrainQueue();
}

TEST(EditNum, ArrowKeysAndTheWheelStepByTheFormat) {
    struct StepCase {
        const char* name;
        int format;
        UINT message;
        WPARAM wparam;
        double expected;  // from 50
    };
    const StepCase cases[] = {
        {"up, two decimals", 1, WM_KEYDOWN, VK_UP, 50.01},
        {"down, whole numbers", 3, WM_KEYDOWN, VK_DOWN, 49},
        {"up raises, whole numbers", 3, WM_KEYDOWN, VK_UP, 51},
        {"page up, ten steps", 3, WM_KEYDOWN, VK_PRIOR, 60},
        {"page down, ten steps", 3, WM_KEYDOWN, VK_NEXT, 40},
        {"page up, two decimals", 1, WM_KEYDOWN, VK_PRIOR, 50.1},
        {"up, hexadecimal", 4, WM_KEYDOWN, VK_UP, 51},
        {"an unknown format does not step", 5, WM_KEYDOWN, VK_UP, 50},
        {"half a notch changes nothing", 3, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 50},
        {"two notches toward the user", 3, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 48},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = MakeEditNum(0, 100, 50, c.format);
        SendMessageW(made.edit->EditWindow(), c.message, c.wparam, 0);
        EXPECT_NEAR(made.edit->GetValue(), c.expected, 1e-9);
    }
    ui_test::DrainQueue();
}

TEST(EditNum, TheFilterRefusesWhatTheFormatCannotRead) {
    Made made = MakeEditNum(0, 1000, 0, 4);
    const HWND edit = made.edit->EditWindow();
    SetWindowTextW(edit, L"");
    for (const wchar_t c : {L'f', L'g', L'f', L'-'}) SendMessageW(edit, WM_CHAR, c, 1);
    EXPECT_EQ(TextOf(edit), L"ff");
    EXPECT_EQ(made.edit->GetValue(), 255);
    made.edit->SetValue(255.9, true, false);
    EXPECT_EQ(TextOf(edit), L"ff");
    ui_test::DrainQueue();
}

TEST(EditNum, LeavingWithTooLargeANumberClampsTheText) {
    Made made = MakeEditNum(0, 100, 0, 3);
    SetForegroundWindow(made.parent->Handle());
    SetFocus(made.edit->EditWindow());
    ASSERT_EQ(GetFocus(), made.edit->EditWindow());
    EXPECT_EQ(CountOf(*made.parent, EN_SETFOCUS), 1);
    SetWindowTextW(made.edit->EditWindow(), L"150");
    made.parent->commands.clear();
    SetFocus(made.parent->Handle());
    EXPECT_EQ(TextOf(made.edit->EditWindow()), L"100");
    ASSERT_FALSE(made.parent->commands.empty());
    EXPECT_EQ(made.parent->commands.front().code, EN_KILLFOCUS);
    EXPECT_GE(CountOf(*made.parent, EN_CHANGE), 1);
    ui_test::DrainQueue();
}

// Pumps this thread's messages for `ms` milliseconds: for what must not happen within that time.
void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

TEST(EditNum, AnEmptiedBoxKeepsItsValueAndGetsItBackWhenTheFocusLeaves) {
    Made made = MakeEditNum(0, 100, 50, 3);
    const HWND edit = made.edit->EditWindow();
    SetForegroundWindow(made.parent->Handle());
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    SetWindowTextW(edit, L"");
    EXPECT_EQ(made.edit->GetValue(), 50) << "an empty box is no value";
    SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(TextOf(edit), L"51") << "Up steps from the value, not from 0";
    SetWindowTextW(edit, L"");
    made.parent->commands.clear();
    PumpFor(800);
    EXPECT_EQ(CountOf(*made.parent, EN_UPDATE), 0) << "a pause does not commit an empty box";
    SetFocus(made.parent->Handle());
    EXPECT_EQ(TextOf(edit), L"51");
    EXPECT_EQ(made.edit->GetValue(), 51);
    ui_test::DrainQueue();
}

TEST(EditNum, APartlyTypedNumberCommitsOnlyAfterTheLongerPause) {
    Made made = MakeEditNum(0, 100, 50, 3);
    const HWND edit = made.edit->EditWindow();
    SetForegroundWindow(made.parent->Handle());
    SetFocus(edit);
    made.parent->commands.clear();
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, L'8', 1);  // on its way to 80
    PumpFor(800);
    EXPECT_EQ(CountOf(*made.parent, EN_UPDATE), 0) << "\"8\" may still become \"80\"";
    EXPECT_TRUE(PumpUntil([&] { return CountOf(*made.parent, EN_UPDATE) == 1; })) << "the longer pause commits it";
    made.parent->commands.clear();
    SendMessageW(edit, WM_CHAR, L'0', 1);
    EXPECT_TRUE(PumpUntil([&] { return CountOf(*made.parent, EN_UPDATE) == 1; }));
    EXPECT_EQ(made.edit->GetValue(), 80);
    ui_test::DrainQueue();
}

// A parent that supplies the tip of item kItem and answers the tip's showing with 1.
class CTipParent : public CCommandWindow {
public:
    std::vector<UINT_PTR> shown_ids;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            if (header->code == TTN_GETDISPINFOW && header->idFrom == static_cast<UINT_PTR>(kItem)) {
                reinterpret_cast<NMTTDISPINFOW*>(lparam)->lpszText = const_cast<wchar_t*>(L"Checker size");
                return 0;
            }
            if (header->code == TTN_SHOW) {
                shown_ids.push_back(header->idFrom);
                return 1;
            }
        }
        return CCommandWindow::WindowProc(message, wparam, lparam);
    }
};

TEST(EditNum, ItsTooltipAsksTheParentByTheControlsId) {
    ui::CWindow::RegisterWindowClass(ui_test::kPlainClass);
    CTipParent parent;
    ASSERT_TRUE(parent.Create(ui_test::kPlainClass, L"", WS_POPUP | WS_VISIBLE, 0, RECT{100, 100, 400, 200}, nullptr));
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 22, parent.Handle(),
                    reinterpret_cast<HMENU>(kItem), nullptr, nullptr);
    CEditNum edit;
    ASSERT_TRUE(edit.CreateFromItemInt(kItem, parent.Handle(), 4, 32, 16, 3, 0, -1, 500, true, false));
    ASSERT_NE(edit.ToolTipWindow(), nullptr);

    for (const HWND tool : {edit.Handle(), edit.EditWindow(), edit.ButtonWindow()}) {
        NMTTDISPINFOW info{};
        info.hdr = {edit.ToolTipWindow(), reinterpret_cast<UINT_PTR>(tool), TTN_GETDISPINFOW};
        info.uFlags = TTF_IDISHWND;
        SendMessageW(edit.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        ASSERT_NE(info.lpszText, nullptr);
        EXPECT_EQ(std::wstring(info.lpszText), L"Checker size");
    }
    NMHDR show{edit.ToolTipWindow(), 0, TTN_SHOW};
    EXPECT_EQ(SendMessageW(edit.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&show)), 1) << "the parent's answer";
    ASSERT_EQ(parent.shown_ids.size(), 1u);
    EXPECT_EQ(parent.shown_ids[0], reinterpret_cast<UINT_PTR>(edit.Handle()));
    ui_test::DrainQueue();
}

BOOL CALLBACK IsPopupSlider(HWND hwnd, LPARAM param) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (IsWindowVisible(hwnd) && lstrcmpiW(name, L"Static") == 0 && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Finds the popup slider of this test's thread: a shown pop-up "Static" window.
HWND FindPopup(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, IsPopupSlider, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct DragResult {
    bool found = false;
    RECT popup{};
};

// Presses the drop button; a watcher waits for the popup and then does `act` to it.
template <class Act>
DragResult Drag(CEditNum& edit, Act act) {
    DragResult result;
    const DWORD thread = GetCurrentThreadId();
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        HWND popup = nullptr;
        while (!(popup = FindPopup(thread)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!popup) return;
        result.found = true;
        GetWindowRect(popup, &result.popup);
        act(popup, thread);
    });
    SendMessageW(edit.ButtonWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    watcher.join();
    return result;
}

TEST(EditNumPopup, DraggingSetsTheValueAndTheButtonUpEndsIt) {
    ui_test::DrainQueue();
    Made made = MakeEditNum(0, 100, 20, 3);
    SetForegroundWindow(made.parent->Handle());
    const DragResult drag = Drag(*made.edit, [](HWND popup, DWORD) {
        PostMessageW(popup, WM_MOUSEMOVE, 0, MAKELPARAM(500, 5));  // beyond the right end
        PostMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    });
    ASSERT_TRUE(drag.found) << "the popup never showed";
    EXPECT_EQ(made.edit->GetValue(), 100);
    EXPECT_EQ(TextOf(made.edit->EditWindow()), L"100");
    EXPECT_EQ(FindPopup(GetCurrentThreadId()), nullptr) << "the popup goes with the gesture";
    EXPECT_FALSE(made.edit->Button().Pressed());
    ui_test::DrainQueue();
}

TEST(EditNumPopup, AWmQuitEndsTheDragAndIsPostedAgain) {
    ui_test::DrainQueue();
    Made made = MakeEditNum(0, 100, 20, 3);
    SetForegroundWindow(made.parent->Handle());
    const DragResult drag = Drag(*made.edit, [](HWND, DWORD thread) { PostThreadMessageW(thread, WM_QUIT, 44, 0); });
    ASSERT_TRUE(drag.found);
    int code = 0;
    ASSERT_TRUE(ui_test::TakeQuit(code)) << "the quit must reach the host's loop";
    EXPECT_EQ(code, 44);
    EXPECT_EQ(FindPopup(GetCurrentThreadId()), nullptr);
}

TEST(EditNumPopup, OpensInsideTheWorkAreaNearItsBottomEdge) {
    ui_test::DrainQueue();
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT work = info.rcWork;
    Made made = MakeEditNum(0, 100, 20, 3, RECT{100, work.bottom - 40, 400, work.bottom});
    SetForegroundWindow(made.parent->Handle());
    const DragResult drag = Drag(*made.edit, [](HWND popup, DWORD) { PostMessageW(popup, WM_LBUTTONUP, 0, 0); });
    ASSERT_TRUE(drag.found);
    EXPECT_LE(drag.popup.bottom, work.bottom);
    EXPECT_GE(drag.popup.top, work.top);
    EXPECT_EQ(drag.popup.bottom - drag.popup.top, 20);
    ui_test::DrainQueue();
}

}  // namespace
