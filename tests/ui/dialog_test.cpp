#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/ui/test_resources.h"
#include "tests/ui/test_windows.h"
#include "ui/dialog.h"

namespace {

// A modal dialog whose steps a test sets: what to do once it is up, and on the first idle call.
class CScriptedDialog : public ui::CDialog {
public:
    std::function<void(CScriptedDialog&)> on_init;
    std::function<void(CScriptedDialog&)> on_first_idle;
    HWND owner = nullptr;
    bool owner_enabled_inside = true;
    int idle_calls = 0;
    std::vector<UINT> commands;
    bool throw_on_button = false;

    HWND Item(int id) const { return GetDlgItem(Handle(), id); }

protected:
    bool OnInitDialog() override {
        if (on_init) on_init(*this);
        return true;
    }
    bool OnIdle(long count) override {
        if (owner && idle_calls == 0) owner_enabled_inside = IsWindowEnabled(owner) != FALSE;
        ++idle_calls;
        if (count == 0 && on_first_idle) {
            auto step = std::move(on_first_idle);
            on_first_idle = nullptr;
            step(*this);
        }
        return false;
    }
    bool OnCommand(UINT id, UINT code, HWND control) override {
        commands.push_back(id);
        if (id == IDC_TEST_BUTTON && throw_on_button) throw std::runtime_error("button handler failed");
        if (id == ID_TEST_ACCELERATED) {
            EndDialog(static_cast<int>(id));
            return true;
        }
        return CDialog::OnCommand(id, code, control);
    }
};

using ui_test::TakeQuit;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_test::DrainQueue();
        owner = ui_test::MakeTopWindow();
        ASSERT_TRUE(*owner);
        ShowWindow(owner->Handle(), SW_SHOW);
        dialog.owner = owner->Handle();
    }
    void TearDown() override { ui_test::DrainQueue(); }

    std::unique_ptr<ui_test::CRecordingWindow> owner;
    CScriptedDialog dialog;
};

TEST_F(DialogTest, OwnerIsDisabledWhileItRunsAndTheCodeOfEndDialogIsReturned) {
    dialog.on_first_idle = [](CScriptedDialog& d) { d.EndDialog(1234); };
    HWND seen = nullptr;
    dialog.on_init = [&](CScriptedDialog& d) { seen = d.Handle(); };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), 1234);
    EXPECT_FALSE(dialog.owner_enabled_inside);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_FALSE(IsWindow(seen)) << "the window is destroyed when the loop ends";
    EXPECT_FALSE(dialog);
    EXPECT_GE(dialog.idle_calls, 1);
    int code = 0;
    EXPECT_FALSE(TakeQuit(code));
}

TEST_F(DialogTest, AnOwnerDisabledBeforeStaysDisabledForTheOuterLoop) {
    EnableWindow(owner->Handle(), FALSE);
    dialog.on_first_idle = [](CScriptedDialog& d) { d.EndDialog(IDOK); };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), IDOK);
    EXPECT_FALSE(IsWindowEnabled(owner->Handle()));
}

TEST_F(DialogTest, AWmQuitEndsTheLoopAndIsPostedAgain) {
    dialog.on_first_idle = [](CScriptedDialog&) { PostQuitMessage(23); };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), ui::CDialog::kEndedByQuit);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    int code = 0;
    ASSERT_TRUE(TakeQuit(code)) << "the WM_QUIT must reach the loop that runs the dialog";
    EXPECT_EQ(code, 23);
}

TEST_F(DialogTest, EndingInsideInitialisationNeverWaits) {
    dialog.on_init = [](CScriptedDialog& d) { d.EndDialog(IDCANCEL); };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
}

struct KeyCase {
    const char* name;
    UINT key;
    int item;  // the control that gets the key
    int expected;
};

TEST_F(DialogTest, KeysGoThroughTheAcceleratorsThenTheDialogKeys) {
    const KeyCase cases[] = {
        {"accelerator F5", VK_F5, IDC_TEST_EDIT, ID_TEST_ACCELERATED},
        {"Escape cancels", VK_ESCAPE, IDC_TEST_EDIT, IDCANCEL},
        {"Enter presses the default button", VK_RETURN, IDC_TEST_EDIT, IDOK},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedDialog keyed;
        ASSERT_TRUE(keyed.LoadAccelerators(IDA_TEST));
        keyed.on_first_idle = [&c](CScriptedDialog& d) {
            const HWND target = d.Item(c.item);
            SetFocus(target);
            PostMessageW(target, WM_KEYDOWN, c.key, 1);
            PostMessageW(target, WM_KEYUP, c.key, 0xC0000001);
        };
        EXPECT_EQ(keyed.DoModal(owner->Handle(), IDD_TEST_MODAL), c.expected);
    }
}

struct TypedCase {
    const char* name;
    int focus;  // the control with the focus
    UINT message;
    WPARAM character;
    int expected;  // ID_TEST_ACCELERATED when the accelerator took it, else IDCANCEL
};

std::wstring TextOf(HWND window) {
    wchar_t text[32] = {};
    GetWindowTextW(window, text, 32);
    return text;
}

TEST_F(DialogTest, WhatTypesIntoATextBoxSkipsTheAccelerators) {
    const TypedCase cases[] = {
        {"'-' typed into the edit", IDC_TEST_EDIT, WM_CHAR, L'-', IDCANCEL},
        {"'-' typed into the child dialog's edit", -1, WM_CHAR, L'-', IDCANCEL},
        {"'-' on a button is the accelerator", IDC_TEST_BUTTON, WM_CHAR, L'-', ID_TEST_ACCELERATED},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedDialog keyed;
        ASSERT_TRUE(keyed.LoadAccelerators(IDA_TEST));
        ui::CDialog child;
        std::wstring shown = L"?";
        std::wstring child_shown = L"?";
        keyed.on_init = [&](CScriptedDialog& d) { child.CreateChild(d.Handle(), IDD_TEST_CHILD); };
        keyed.on_first_idle = [&](CScriptedDialog& d) {
            const HWND target = c.focus < 0 ? GetDlgItem(child.Handle(), IDC_TEST_CHILD_EDIT) : d.Item(c.focus);
            SetFocus(target);
            PostMessageW(target, c.message, c.character, 1);
            // Read once the typed message has been through the loop, then cancel.
            d.on_first_idle = [&](CScriptedDialog& later) {
                shown = TextOf(later.Item(IDC_TEST_EDIT));
                child_shown = TextOf(GetDlgItem(child.Handle(), IDC_TEST_CHILD_EDIT));
                later.EndDialog(IDCANCEL);
            };
        };
        EXPECT_EQ(keyed.DoModal(owner->Handle(), IDD_TEST_MODAL), c.expected);
        if (c.expected == IDCANCEL) {
            EXPECT_EQ(c.focus < 0 ? child_shown : shown, L"-") << "the box got the character";
        }
    }
}

// Takes the key F5 before the dialog sees it.
class CKeyTaker : public ui::CWindow {
public:
    int taken = 0;
    bool PreTranslateMessage(MSG& msg) override {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5) {
            ++taken;
            return true;
        }
        return false;
    }
};

TEST_F(DialogTest, AControlOnTheWayUpMayConsumeAMessageBeforeTheAccelerators) {
    ASSERT_TRUE(dialog.LoadAccelerators(IDA_TEST));
    CKeyTaker taker;
    dialog.on_init = [&](CScriptedDialog& d) { taker.SubclassDlgItem(d.Handle(), IDC_TEST_EDIT); };
    // The cancel is posted after the key, so the key has been through the chain when the loop ends.
    dialog.on_first_idle = [](CScriptedDialog& d) {
        PostMessageW(d.Item(IDC_TEST_EDIT), WM_KEYDOWN, VK_F5, 1);
        PostMessageW(d.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), IDCANCEL);
    EXPECT_EQ(taker.taken, 1);
    EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), ID_TEST_ACCELERATED), 0);
}

TEST_F(DialogTest, AThrowingCommandHandlerLeavesTheLoopRunning) {
    dialog.throw_on_button = true;
    dialog.on_first_idle = [](CScriptedDialog& d) {
        SendMessageW(d.Item(IDC_TEST_BUTTON), BM_CLICK, 0, 0);
        PostMessageW(d.Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(dialog.DoModal(owner->Handle(), IDD_TEST_MODAL), IDOK);
    EXPECT_EQ(std::count(dialog.commands.begin(), dialog.commands.end(), IDC_TEST_BUTTON), 1);
}

// Waits for `predicate` while the test's own thread runs the dialog; false on time-out.
template <class Predicate>
bool WaitFor(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The shown "Modal test" dialog, stored into the std::atomic<HWND> that `param` points to.
BOOL CALLBACK IsModalTestDialog(HWND hwnd, LPARAM param) {
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    if (std::wstring(title) == L"Modal test" && IsWindowVisible(hwnd)) {
        *reinterpret_cast<std::atomic<HWND>*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

TEST_F(DialogTest, AWatcherFindsTheDialogAndPressesOk) {
    std::atomic<HWND> found{nullptr};
    std::atomic<bool> owner_disabled{false};
    const HWND owner_handle = owner->Handle();
    const DWORD thread = GetCurrentThreadId();
    std::thread watcher([&] {
        WaitFor([&] {
            EnumThreadWindows(thread, IsModalTestDialog, reinterpret_cast<LPARAM>(&found));
            return found.load() != nullptr;
        });
        if (!found.load()) return;
        owner_disabled = !IsWindowEnabled(owner_handle);
        const HWND ok = GetDlgItem(found.load(), IDOK);
        PostMessageW(found.load(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    });
    const int result = dialog.DoModal(owner->Handle(), IDD_TEST_MODAL);
    watcher.join();
    ASSERT_NE(found.load(), nullptr) << "the dialog never showed";
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(owner_disabled.load());
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
}

class CChildPanel : public ui::CDialog {
public:
    bool initialised = false;

protected:
    bool OnInitDialog() override {
        initialised = true;
        return false;
    }
};

TEST_F(DialogTest, AChildDialogLivesInsideItsParentAndEndsAtOnce) {
    CChildPanel panel;
    ASSERT_TRUE(panel.CreateChild(owner->Handle(), IDD_TEST_CHILD));
    EXPECT_TRUE(panel.initialised);
    EXPECT_FALSE(panel.IsModal());
    EXPECT_EQ(GetParent(panel.Handle()), owner->Handle());
    EXPECT_NE(GetWindowLongPtrW(panel.Handle(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_NE(GetDlgItem(panel.Handle(), IDC_TEST_CHILD_EDIT), nullptr);
    const HWND hwnd = panel.Handle();
    panel.EndDialog(0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(panel);
}

TEST_F(DialogTest, AMissingTemplateIsReportedAndLeavesTheOwnerAlone) {
    EXPECT_EQ(dialog.DoModal(owner->Handle(), 9999), ui::CDialog::kNotCreated);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    CChildPanel panel;
    EXPECT_FALSE(panel.CreateChild(owner->Handle(), 9999));
}

}  // namespace
