#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/ui/test_windows.h"
#include "ui/window.h"

namespace {

using ui_test::CRecordingWindow;

constexpr UINT kChildId = 7;
constexpr LRESULT kChildAnswer = 42;

// A child that takes (or declines) the notifications its parent reflects to it.
class CReflectedChild : public CRecordingWindow {
public:
    bool accept = true;
    std::vector<UINT> reflected;

protected:
    bool OnReflected(UINT message, WPARAM, LPARAM, LRESULT& result) override {
        reflected.push_back(message);
        if (!accept) return false;
        result = kChildAnswer;
        return true;
    }
};

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

struct Notification {
    const char* name;
    UINT message;
};

TEST(WindowReflection, ChildNotificationsReachTheChildObjectWhichMayDecline) {
    const Notification cases[] = {
        {"WM_COMMAND", WM_COMMAND},
        {"WM_NOTIFY", WM_NOTIFY},
        {"WM_DRAWITEM", WM_DRAWITEM},
        {"WM_CTLCOLORBTN", WM_CTLCOLORBTN},
    };
    auto parent = ui_test::MakeTopWindow();
    ASSERT_TRUE(*parent);
    CReflectedChild child;
    ASSERT_TRUE(child.Create(ui_test::kPlainClass, L"", WS_CHILD, 0, RECT{0, 0, 20, 20}, parent->Handle(), kChildId));

    for (const bool accept : {true, false}) {
        for (const Notification& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (accept ? " taken" : " declined"));
            child.accept = accept;
            child.reflected.clear();
            NMHDR header{child.Handle(), kChildId, NM_CLICK};
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = kChildId;
            item.hwndItem = child.Handle();
            WPARAM wparam = kChildId;
            LPARAM lparam = reinterpret_cast<LPARAM>(child.Handle());
            if (c.message == WM_COMMAND) wparam = MAKEWPARAM(kChildId, BN_CLICKED);
            if (c.message == WM_NOTIFY) lparam = reinterpret_cast<LPARAM>(&header);
            if (c.message == WM_DRAWITEM) lparam = reinterpret_cast<LPARAM>(&item);
            if (c.message == WM_CTLCOLORBTN) wparam = 0;

            const LRESULT result = SendMessageW(parent->Handle(), c.message, wparam, lparam);
            ASSERT_EQ(child.reflected.size(), 1u);
            EXPECT_EQ(child.reflected[0], c.message);
            if (accept)
                EXPECT_EQ(result, kChildAnswer);
            else
                EXPECT_NE(result, kChildAnswer) << "a declined notification goes on to the parent's own handling";
            EXPECT_TRUE(parent->Saw(c.message));
        }
    }
}

TEST(WindowReflection, MenuCommandsAndUnboundSendersAreNotReflected) {
    auto parent = ui_test::MakeTopWindow();
    CReflectedChild child;
    ASSERT_TRUE(child.Create(ui_test::kPlainClass, L"", WS_CHILD, 0, RECT{0, 0, 20, 20}, parent->Handle(), kChildId));

    SendMessageW(parent->Handle(), WM_COMMAND, MAKEWPARAM(kChildId, 0), 0);  // a menu item with the child's id
    DRAWITEMSTRUCT menu_item{};
    menu_item.CtlType = ODT_MENU;
    menu_item.hwndItem = reinterpret_cast<HWND>(child.Handle());  // for menus this field is a menu handle
    SendMessageW(parent->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&menu_item));
    EXPECT_TRUE(child.reflected.empty());

    const HWND raw = CreateWindowExW(0, L"BUTTON", L"raw", WS_CHILD, 0, 0, 10, 10, parent->Handle(), nullptr,
                                     nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    SendMessageW(parent->Handle(), WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), reinterpret_cast<LPARAM>(raw));
    EXPECT_TRUE(child.reflected.empty());
}

// Swallows 'x' typed into the window; everything else goes on.
class CCharEater : public ui::CWindow {
public:
    int swallowed = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_CHAR && wparam == L'x') {
            ++swallowed;
            return 0;
        }
        return CWindow::WindowProc(message, wparam, lparam);
    }
};

HWND MakeEdit(HWND parent) {
    return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 20, parent, nullptr, nullptr,
                           nullptr);
}

TEST(WindowSubclass, PassesUnhandledMessagesOnAndGivesTheProcedureBack) {
    auto parent = ui_test::MakeTopWindow();
    const HWND edit = MakeEdit(parent->Handle());
    ASSERT_NE(edit, nullptr);
    const LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);

    CCharEater eater;
    ASSERT_TRUE(eater.Subclass(edit));
    EXPECT_EQ(ui::CWindow::FromHandle(edit), &eater);
    CCharEater second;
    EXPECT_FALSE(second.Subclass(edit)) << "one object per window";

    SetWindowTextW(edit, L"ab");
    EXPECT_EQ(TextOf(edit), L"ab");
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    SendMessageW(edit, WM_CHAR, L'y', 1);
    EXPECT_EQ(TextOf(edit), L"aby");
    EXPECT_EQ(eater.swallowed, 1);

    eater.Unsubclass();
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(ui::CWindow::FromHandle(edit), nullptr);
    EXPECT_FALSE(eater);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(TextOf(edit), L"abyx");
    EXPECT_TRUE(second.Subclass(edit)) << "free again once the first let go";
}

WNDPROC g_foreign_previous = nullptr;
int g_foreign_calls = 0;
LRESULT CALLBACK ForeignProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ++g_foreign_calls;
    return CallWindowProcW(g_foreign_previous, hwnd, message, wparam, lparam);
}

TEST(WindowSubclass, LettingGoUnderAForeignSubclassKeepsTheChainWhole) {
    auto parent = ui_test::MakeTopWindow();
    const HWND edit = MakeEdit(parent->Handle());
    CCharEater eater;
    ASSERT_TRUE(eater.Subclass(edit));
    g_foreign_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForeignProc)));
    eater.Unsubclass();
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ForeignProc));

    g_foreign_calls = 0;
    SetWindowTextW(edit, L"kept");
    EXPECT_EQ(TextOf(edit), L"kept");
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(eater.swallowed, 0) << "the object let go";
    EXPECT_GT(g_foreign_calls, 0);

    CCharEater again;
    ASSERT_TRUE(again.Subclass(edit));
    SendMessageW(edit, WM_CHAR, L'x', 1);
    EXPECT_EQ(again.swallowed, 1);
    SetWindowTextW(edit, L"still");
    EXPECT_EQ(TextOf(edit), L"still");
}

TEST(WindowBinding, EndsWithTheWindowAndTheFinalMessageComesOnce) {
    auto parent = ui_test::MakeTopWindow();
    const HWND edit = MakeEdit(parent->Handle());
    CRecordingWindow subclassed;
    ASSERT_TRUE(subclassed.Subclass(edit));
    CRecordingWindow created;
    ASSERT_TRUE(created.Create(ui_test::kPlainClass, L"", WS_CHILD, 0, RECT{0, 0, 5, 5}, parent->Handle(), 3));
    EXPECT_TRUE(created.Saw(WM_NCCREATE)) << "bound from the very first messages";

    parent->Destroy();
    for (CRecordingWindow* window : {parent.get(), &subclassed, &created}) {
        EXPECT_FALSE(*window);
        EXPECT_EQ(window->Handle(), nullptr);
        EXPECT_TRUE(window->Saw(WM_NCDESTROY));
        EXPECT_EQ(window->final_messages, 1);
    }
    EXPECT_FALSE(IsWindow(edit));
}

TEST(WindowBinding, AnObjectThatDiesFirstTakesItsOwnWindowAlongAndLeavesAForeignOneAlive) {
    auto parent = ui_test::MakeTopWindow();
    const HWND edit = MakeEdit(parent->Handle());
    HWND created_handle = nullptr;
    {
        CRecordingWindow created;
        ASSERT_TRUE(created.Create(ui_test::kPlainClass, L"", WS_CHILD, 0, RECT{0, 0, 5, 5}, parent->Handle(), 3));
        created_handle = created.Handle();
        CRecordingWindow subclassed;
        ASSERT_TRUE(subclassed.Subclass(edit));
    }
    EXPECT_FALSE(IsWindow(created_handle));
    ASSERT_TRUE(IsWindow(edit));
    EXPECT_EQ(ui::CWindow::FromHandle(edit), nullptr);
    SetWindowTextW(edit, L"alive");
    EXPECT_EQ(TextOf(edit), L"alive");
}

TEST(WindowBinding, AnUnknownClassIsNotCreated) {
    CRecordingWindow window;
    EXPECT_FALSE(window.Create(L"VelmoraNoSuchClass", L"", WS_POPUP, 0, RECT{0, 0, 5, 5}, nullptr));
    EXPECT_FALSE(window.Create(L"BUTTON", L"", WS_POPUP, 0, RECT{0, 0, 5, 5}, nullptr))
        << "a class that does not route to its objects";
    EXPECT_FALSE(window);
}

TEST(WindowBinding, AClassLeftByAnEarlierLoadOfTheModuleIsMadeAnew) {
    // What a host that unloads the module and loads it again at another address finds: the class
    // is registered, but with a procedure that is not this load's.
    constexpr wchar_t kStale[] = L"VelmoraTestStale";
    WNDCLASSEXW stale{};
    stale.cbSize = sizeof(stale);
    stale.lpfnWndProc = &DefWindowProcW;
    stale.hInstance = GetModuleHandleW(nullptr);
    stale.lpszClassName = kStale;
    ASSERT_NE(RegisterClassExW(&stale), 0);

    ASSERT_TRUE(ui::CWindow::RegisterWindowClass(kStale));
    CRecordingWindow window;
    ASSERT_TRUE(window.Create(kStale, L"", WS_POPUP, 0, RECT{0, 0, 5, 5}, nullptr));
    EXPECT_TRUE(window.Saw(WM_NCCREATE));
    EXPECT_FALSE(UnregisterClassW(kStale, GetModuleHandleW(nullptr))) << "in use";
}

constexpr UINT kThrowStandard = WM_APP + 1;
constexpr UINT kThrowOther = WM_APP + 2;

class CThrower : public CRecordingWindow {
public:
    bool throw_on_destroy = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == kThrowStandard) throw std::runtime_error("handler failed");
        if (message == kThrowOther) throw 17;
        if (message == WM_NCDESTROY && throw_on_destroy) {
            messages.push_back(message);
            throw std::runtime_error("failed while going");
        }
        return CRecordingWindow::WindowProc(message, wparam, lparam);
    }
};

TEST(WindowExceptions, AThrowingHandlerAnswersZeroAndTheWindowGoesOn) {
    auto parent = ui_test::MakeTopWindow();
    CThrower created;
    ASSERT_TRUE(created.Create(ui_test::kPlainClass, L"", WS_CHILD, 0, RECT{0, 0, 5, 5}, parent->Handle(), 3));
    const HWND edit = MakeEdit(parent->Handle());
    CThrower subclassed;
    ASSERT_TRUE(subclassed.Subclass(edit));

    for (CThrower* window : {&created, &subclassed}) {
        EXPECT_EQ(SendMessageW(window->Handle(), kThrowStandard, 0, 0), 0);
        EXPECT_EQ(SendMessageW(window->Handle(), kThrowOther, 0, 0), 0);
        SetWindowTextW(window->Handle(), L"after");
        EXPECT_EQ(TextOf(window->Handle()), L"after");
    }

    subclassed.throw_on_destroy = true;
    created.throw_on_destroy = true;
    DestroyWindow(edit);
    DestroyWindow(created.Handle());
    for (CThrower* window : {&created, &subclassed}) {
        EXPECT_FALSE(*window);
        EXPECT_EQ(window->final_messages, 1) << "unbound even when the last message throws";
    }
}

}  // namespace
