// The image button in a real window under Wine, with the module's own art: its picture, its size,
// its drawing in each state (drawn into a memory context through the parent's owner-draw message)
// and its tooltip.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "controls/png/png_resource.h"
#include "controls/win32/image_button.h"
#include "controls/win32/visual_styles.h"
#include "tests/ui/test_windows.h"
#include "ui/gdi.h"

namespace {

constexpr int kButton = 40;
constexpr uint32_t kArt = 103;

struct Fixture {
    std::unique_ptr<ui_test::CCommandWindow> parent = ui_test::MakeCommandWindow(RECT{200, 200, 500, 400});
    HWND item = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 20, 20, 10, 10, parent->Handle(),
                                reinterpret_cast<HMENU>(kButton), nullptr, nullptr);
    CImageButton button;
};

// The button drawn as its parent would have it drawn, into a bitmap of its client size.
std::vector<COLORREF> Render(Fixture& f, UINT item_state = 0) {
    RECT client{};
    GetClientRect(f.item, &client);
    ui::CClientDC screen(f.item);
    ui::CMemoryDC dc(screen.Get());
    ui::CBitmap bitmap(CreateCompatibleBitmap(screen.Get(), client.right, client.bottom));
    ui::CSelection selected(dc.Get(), bitmap.Get());
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = kButton;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = item_state;
    draw.hwndItem = f.item;
    draw.hDC = dc.Get();
    draw.rcItem = client;
    SendMessageW(f.parent->Handle(), WM_DRAWITEM, kButton, reinterpret_cast<LPARAM>(&draw));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc.Get(), x, y));
    return pixels;
}

TEST(ImageButton, LoadsItsPictureAndSizesItselfToIt) {
    Fixture f;
    ASSERT_TRUE(f.button.Attach(f.parent->Handle(), kButton));
    EXPECT_EQ(f.button.LoadImage(9999), kPngMissing);
    EXPECT_EQ(f.button.Picture().GetWidth(), 0) << "a missing picture leaves it empty";
    ASSERT_EQ(f.button.LoadImage(kArt), 0);
    f.button.SizeToImage();
    RECT window{};
    GetWindowRect(f.item, &window);
    EXPECT_EQ(window.right - window.left, f.button.Picture().GetWidth() + 4);
    EXPECT_EQ(window.bottom - window.top, f.button.Picture().GetHeight() + 4);
}

TEST(ImageButton, ThePictureIsFaintAtRestFullWhenHotAndShiftedWhenPressed) {
    Fixture f;
    ASSERT_TRUE(f.button.Attach(f.parent->Handle(), kButton));
    ASSERT_EQ(f.button.LoadImage(kArt), 0);
    f.button.SizeToImage();
    SetButtonThemeUse(false);  // the classic face: the same for rest and hot
    RECT client{};
    GetClientRect(f.item, &client);
    const int width = client.right;

    const std::vector<COLORREF> rest = Render(f);
    SendMessageW(f.item, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(f.button.IsHover());
    const std::vector<COLORREF> hot = Render(f);
    SendMessageW(f.item, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    const std::vector<COLORREF> pressed = Render(f);
    SendMessageW(f.item, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
    const std::vector<COLORREF> disabled = Render(f, ODS_DISABLED);

    EXPECT_NE(rest, hot) << "opacity 200 at rest, 255 when hot";
    EXPECT_NE(disabled, rest);
    // Inside the face's frames, the pressed picture is the hot one a pixel right and down.
    int compared = 0, same = 0;
    for (int y = 3; y < client.bottom - 4; ++y)
        for (int x = 3; x < width - 4; ++x) {
            ++compared;
            same += pressed[(y + 1) * width + x + 1] == hot[y * width + x];
        }
    EXPECT_EQ(same, compared);
}

TEST(ImageButton, TheTooltipShowsOnATimerTickWithTheCursorInsideAndHidesWhenItLeaves) {
    Fixture f;
    ASSERT_TRUE(f.button.Attach(f.parent->Handle(), kButton));
    f.button.SetTooltip(L"Presets");
    RECT window{};
    GetWindowRect(f.item, &window);
    SetCursorPos((window.left + window.right) / 2, (window.top + window.bottom) / 2);
    SendMessageW(f.item, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    SendMessageW(f.item, WM_TIMER, kToolTipTimer, 0);
    ASSERT_NE(f.button.ToolTip().Handle(), nullptr);
    EXPECT_TRUE(IsWindowVisible(f.button.ToolTip().Handle()));
    EXPECT_EQ(f.button.ToolTip().Text(), L"Presets");

    SetCursorPos(window.right + 100, window.bottom + 100);
    SendMessageW(f.item, WM_TIMER, kToolTipTimer, 0);
    EXPECT_FALSE(IsWindowVisible(f.button.ToolTip().Handle()));
    EXPECT_TRUE(f.button.ToolTip().Text().empty());
}

}  // namespace
