#include <array>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "tests/ui/test_resources.h"
#include "tests/ui/test_windows.h"
#include "ui/toolbar.h"
#include "ui/tooltips.h"

namespace {

constexpr int kZoom = 40001;
constexpr int kPan = 40002;
constexpr int kFit = 40003;

std::unique_ptr<ui_test::CCommandWindow> MakeSink() { return ui_test::MakeCommandWindow(RECT{0, 0, 300, 200}); }

TEST(ToolBar, ButtonsFollowTheCommandListAndKeepTheirStates) {
    auto parent = MakeSink();
    ui::CToolBar bar;
    const std::array<int, 4> commands = {kZoom, kPan, ui::CToolBar::kSeparator, kFit};
    ASSERT_TRUE(bar.Create(parent->Handle(), 128, IDB_TEST_TOOLBAR, SIZE{16, 16}, commands));
    ASSERT_EQ(bar.ButtonCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar.CommandAt(i), commands[i]);
    EXPECT_EQ(bar.CommandAt(4), -1);

    EXPECT_TRUE(bar.IsButtonEnabled(kPan));
    bar.EnableButton(kPan, false);
    bar.CheckButton(kZoom, true);
    EXPECT_FALSE(bar.IsButtonEnabled(kPan));
    EXPECT_TRUE(bar.IsButtonEnabled(kZoom));
    EXPECT_TRUE(bar.IsButtonChecked(kZoom));
    EXPECT_FALSE(bar.IsButtonChecked(kFit));
    bar.CheckButton(kZoom, false);
    EXPECT_FALSE(bar.IsButtonChecked(kZoom));

    const RECT fit = bar.ButtonRect(kFit);
    const RECT zoom = bar.ButtonRect(kZoom);
    EXPECT_GT(fit.left, zoom.right) << "the separator lies between";
    const RECT none = bar.ButtonRect(12345);
    EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(ToolBar, AClickReachesTheParentAsItsCommand) {
    auto parent = MakeSink();
    ui::CToolBar bar;
    const std::array<int, 2> commands = {kZoom, kPan};
    ASSERT_TRUE(bar.Create(parent->Handle(), 128, IDB_TEST_TOOLBAR, SIZE{16, 16}, commands));
    const RECT pan = bar.ButtonRect(kPan);
    const LPARAM at = MAKELPARAM((pan.left + pan.right) / 2, (pan.top + pan.bottom) / 2);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
    ASSERT_EQ(parent->commands.size(), 1u);
    EXPECT_EQ(parent->commands[0].id, kPan);

    bar.EnableButton(kPan, false);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(parent->commands.size(), 1u) << "a disabled button sends nothing";
}

TEST(ToolTips, EveryChildGetsItsTextByControlId) {
    auto owner = MakeSink();
    const HWND first = CreateWindowExW(0, L"BUTTON", L"a", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, owner->Handle(),
                                       reinterpret_cast<HMENU>(55), nullptr, nullptr);
    const HWND second = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 50, 0, 40, 20, owner->Handle(),
                                        reinterpret_cast<HMENU>(56), nullptr, nullptr);
    ASSERT_TRUE(first && second);
    ui::CToolTips tips;
    ASSERT_TRUE(tips.Create(owner->Handle(), [](int id) { return id == 55 ? std::wstring(L"Zoom in") : L"#" + std::to_wstring(id); }));
    EXPECT_EQ(tips.AddChildren(), 2);
    EXPECT_EQ(tips.ToolCount(), 2);

    struct Ask {
        HWND control;
        const wchar_t* text;
    };
    for (const Ask& ask : {Ask{first, L"Zoom in"}, Ask{second, L"#56"}}) {
        // What the tooltip control sends its tools' window when a tip is about to show.
        NMTTDISPINFOW wide{};
        wide.hdr = {tips.Handle(), reinterpret_cast<UINT_PTR>(ask.control), TTN_GETDISPINFOW};
        wide.uFlags = TTF_IDISHWND;
        SendMessageW(owner->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
        ASSERT_NE(wide.lpszText, nullptr);
        EXPECT_EQ(std::wstring(wide.lpszText), ask.text);

        NMTTDISPINFOA narrow{};
        narrow.hdr = {tips.Handle(), reinterpret_cast<UINT_PTR>(ask.control), TTN_GETDISPINFOA};
        narrow.uFlags = TTF_IDISHWND;
        SendMessageW(owner->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
        ASSERT_NE(narrow.lpszText, nullptr);
        const std::wstring expected = ask.text;
        EXPECT_EQ(std::string(narrow.lpszText), std::string(expected.begin(), expected.end()));
    }
    EXPECT_FALSE(ui::CToolTips().Create(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                                        nullptr, nullptr),
                                        nullptr))
        << "an owner that does not route cannot pass the texts on";
}

}  // namespace
