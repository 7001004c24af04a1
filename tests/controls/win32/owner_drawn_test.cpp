// The owner-drawn buttons, the group frame and the tooltip window in real windows under Wine,
// driven through their own messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "controls/buttons/group_frame_geometry.h"
#include "controls/win32/flat_button.h"
#include "controls/win32/caption_font.h"
#include "controls/win32/group_frame.h"
#include "controls/win32/tooltip.h"
#include "controls/win32/visual_styles.h"
#include "tests/ui/test_windows.h"
#include "ui/gdi.h"

namespace {

std::unique_ptr<ui_test::CCommandWindow> MakeParent() { return ui_test::MakeCommandWindow(RECT{100, 100, 400, 300}); }

HWND MakeButton(HWND parent, int id, DWORD type) {
    return CreateWindowExW(0, L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE | type, 10, 10 + (id % 10) * 40, 80, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void Click(HWND button, POINT down, POINT up) {
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}

TEST(FlatButton, ReleasesInsideReportAndToggleCheckBoxItemsOnly) {
    struct ClickCase {
        const char* name;
        DWORD type;
        POINT up;
        bool reports;
        bool checked_after;
    };
    const ClickCase cases[] = {
        {"push button, inside", BS_PUSHBUTTON, {5, 5}, true, false},
        {"push button, outside", BS_PUSHBUTTON, {-5, 5}, false, false},
        {"check box, inside", BS_AUTOCHECKBOX, {5, 5}, true, true},
        {"check box, outside", BS_AUTOCHECKBOX, {5, 500}, false, false},
        {"default button toggles too", BS_DEFPUSHBUTTON, {79, 29}, true, true},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = MakeParent();
        const HWND item = MakeButton(parent->Handle(), 21, c.type);
        CFlatButton button;
        ASSERT_TRUE(button.Attach(parent->Handle(), 21));
        EXPECT_EQ(GetWindowLongPtrW(item, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(button.IsToggle(), c.type != BS_PUSHBUTTON);

        Click(item, {5, 5}, c.up);
        EXPECT_EQ(parent->commands.size(), c.reports ? 1u : 0u);
        if (c.reports) {
            EXPECT_EQ(parent->commands[0].id, 21);
            EXPECT_EQ(parent->commands[0].code, 0);
        }
        EXPECT_EQ(button.IsChecked(), c.checked_after);
        EXPECT_FALSE(button.IsPressed());
        EXPECT_NE(GetCapture(), item) << "the capture goes with the release";
        if (c.checked_after) {
            Click(item, {5, 5}, {5, 5});
            EXPECT_FALSE(button.IsChecked()) << "each release inside flips it";
        }
    }
}

TEST(FlatButton, DraggingOutShowsItUnpressedButStillHotAndBackInPressesAgain) {
    auto parent = MakeParent();
    const HWND item = MakeButton(parent->Handle(), 22, BS_PUSHBUTTON);
    CFlatButton button;
    ASSERT_TRUE(button.Attach(parent->Handle(), 22));

    SendMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(GetCapture(), item);
    SendMessageW(item, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));  // over the parent
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(GetCapture(), item) << "kept while the button is down";
    SendMessageW(item, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 6));
    EXPECT_TRUE(button.IsPressed());

    SendMessageW(item, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsHover());
    EXPECT_NE(GetCapture(), item);

    SendMessageW(item, WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(GetCapture(), item) << "hover tracking holds the capture";
    SendMessageW(item, WM_MOUSEMOVE, 0, MAKELPARAM(200, 5));
    EXPECT_FALSE(button.IsHover());
    EXPECT_NE(GetCapture(), item) << "leaving with nothing down lets go";

    SendMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EnableWindow(item, FALSE);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_NE(GetCapture(), item);
}

COLORREF PixelOf(HDC dc, int x, int y) { return GetPixel(dc, x, y); }

struct FaceCase {
    const char* name;
    int state;
    COLORREF top_left;
    COLORREF bottom_right;
};

TEST(ButtonBackground, TheClassicFaceSwapsItsEdgesWhenPressedAndATheme) {
    const FaceCase cases[] = {
        {"normal", 1, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW)},
        {"pressed", 3, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DHILIGHT)},
    };
    struct Surface {
        ui::CMemoryDC dc;
        ui::CBitmap bitmap{CreateBitmap(20, 20, 1, 32, nullptr)};
        ui::CSelection selected{dc.Get(), bitmap.Get()};
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetButtonThemeUse(false);
        Surface classic;
        DrawButtonBackground(classic.dc.Get(), c.state, RECT{0, 0, 20, 20}, false);
        EXPECT_EQ(PixelOf(classic.dc.Get(), 0, 0), c.top_left);
        EXPECT_EQ(PixelOf(classic.dc.Get(), 19, 19), c.bottom_right);
        EXPECT_EQ(PixelOf(classic.dc.Get(), 10, 10), GetSysColor(COLOR_BTNFACE));

        // With themes asked for: the theme's own face where one opens, else the classic one.
        SetButtonThemeUse(true);
        Surface themed;
        DrawButtonBackground(themed.dc.Get(), c.state, RECT{0, 0, 20, 20}, false);
        Surface expected;
        const CThemeData theme(nullptr, L"BUTTON");
        if (!theme || !theme.DrawBackground(expected.dc.Get(), 1, c.state, RECT{0, 0, 20, 20}))
            DrawButtonBackground(expected.dc.Get(), c.state, RECT{0, 0, 20, 20}, false);
        for (const POINT p : {POINT{0, 0}, POINT{19, 19}, POINT{10, 10}, POINT{3, 15}})
            EXPECT_EQ(PixelOf(themed.dc.Get(), p.x, p.y), PixelOf(expected.dc.Get(), p.x, p.y));
    }
    SetButtonThemeUse(false);
}

TEST(GroupFrame, PaintsTheComputedCornersAndLinesAndTakesTheItemsCaption) {
    auto parent = MakeParent();
    const HWND item = CreateWindowExW(0, L"BUTTON", L"Noise", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 120, 80,
                                      parent->Handle(), reinterpret_cast<HMENU>(30), nullptr, nullptr);
    CGroupFrame frame;
    ASSERT_TRUE(frame.Attach(parent->Handle(), 30));
    EXPECT_EQ(frame.Caption(), L"Noise");
    EXPECT_EQ(GetWindowTextLengthW(item), 0);

    GroupFrameStyle style;
    style.fill = RGB(240, 240, 240);
    style.line = RGB(40, 60, 80);
    const IntRect client{0, 0, 120, 80};
    ui::CMemoryDC dc;
    ui::CBitmap bitmap(CreateBitmap(120, 80, 1, 32, nullptr));
    ui::CSelection selected(dc.Get(), bitmap.Get());
    ui::FillSolidRect(dc.Get(), RECT{0, 0, 120, 80}, style.fill);
    PaintGroupFrame(dc.Get(), client, style, L"Noise");

    SIZE extent{};
    {
        // The same measure the painting made, so that the expected drawing matches.
        const ui::CFont font = MakeCaptionFont(0);
        ui::CSelection f(dc.Get(), font.Get());
        GetTextExtentPoint32W(dc.Get(), L"Noise", 5, &extent);
    }
    const GroupFrameDrawing expected =
        ComputeGroupFrame(client, style.radius, style.line, style.fill, style.orientation, extent.cx, extent.cy);
    for (const FramePixel& pixel : expected.corners)
        EXPECT_EQ(GetPixel(dc.Get(), pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
    const FrameLine& bottom = expected.lines[3];
    EXPECT_EQ(GetPixel(dc.Get(), (bottom.x0 + bottom.x1) / 2, bottom.y0), style.line);
    const FrameLine& top = expected.lines[0];
    EXPECT_EQ(GetPixel(dc.Get(), expected.captionBox.right - 1, top.y0), style.fill)
        << "the caption hides the line behind it";
    EXPECT_EQ(GetPixel(dc.Get(), expected.captionBox.right + 2, top.y0), style.line);
}

TEST(ToolTipWnd, EndsInsideTheWorkAreaShowsOnTopAndHidingClearsIt) {
    auto owner = MakeParent();
    CToolTipWnd tip;
    ASSERT_TRUE(tip.Create(owner->Handle()));
    const IntRect work = ToolTipWorkArea();
    tip.SetText(work.right - 1, work.bottom - 1, L"Zoom");
    EXPECT_EQ(tip.WindowRect().right, work.right);
    EXPECT_EQ(tip.WindowRect().bottom, work.bottom);
    tip.SetText(work.left + 3, work.top + 4, L"Zoom");
    EXPECT_EQ(tip.WindowRect().left, work.left + 11);
    EXPECT_EQ(tip.WindowRect().top, work.top + 12);

    tip.Show();
    EXPECT_TRUE(IsWindowVisible(tip.Handle()));
    EXPECT_NE(GetWindowLongPtrW(tip.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT placed{};
    GetWindowRect(tip.Handle(), &placed);
    EXPECT_EQ(placed.left, tip.WindowRect().left);
    EXPECT_EQ(placed.bottom, tip.WindowRect().bottom);

    tip.Hide();
    EXPECT_FALSE(IsWindowVisible(tip.Handle()));
    EXPECT_TRUE(tip.Text().empty());
    EXPECT_TRUE(tip.WindowRect().IsEmpty());
}

}  // namespace
