// The tool palette in a real window under Wine: its buttons sized to their pictures with the
// eraser checked, what a click (and a press released outside) does to the check marks and to the
// owner, and that it does not show without an owner.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "framework/dialogs/win32/tool_palette_dialog.h"
#include "imagecore/startup/core_startup.h"
#include "tests/ui/test_windows.h"

namespace {

class CRecordingOwner : public IToolPaletteOwner {
public:
    std::vector<int32_t> chosen;
    void OnToolChosen(int32_t command) override { chosen.push_back(command); }
};

// The controls whose buttons draw a check mark.
std::vector<int32_t> CheckedControls(const CToolPalette& palette) {
    std::vector<int32_t> checked;
    for (std::size_t i = 0; i < kPaletteTools.size(); ++i)
        if (palette.Button(i).IsChecked()) checked.push_back(kPaletteTools[i].control);
    return checked;
}

void Press(HWND button, bool releaseInside) {
    RECT client{};
    GetClientRect(button, &client);
    const LPARAM inside = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(button, WM_LBUTTONUP, 0, releaseInside ? inside : MAKELPARAM(-40, -40));
}

class ToolPaletteWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ImageCoreStartup(nullptr), 0); }
    void TearDown() override { ui_test::DrainQueue(); }
};

TEST_F(ToolPaletteWindow, ShowsOnlyWithAnOwnerWithTheEraserCheckedAndPicturesSized) {
    {
        CToolPalette palette;
        EXPECT_FALSE(palette.Create(nullptr)) << "no owner, no palette";
        EXPECT_EQ(palette.Handle(), nullptr);
    }
    CRecordingOwner owner;
    auto made = std::make_unique<CToolPalette>();
    CToolPalette& palette = *made;
    palette.SetOwner(&owner);
    ASSERT_TRUE(palette.Create(nullptr));
    EXPECT_TRUE(IsWindowVisible(palette.Handle()));
    EXPECT_NE(GetWindowLongPtrW(palette.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(CheckedControls(palette), std::vector<int32_t>{1039});
    EXPECT_TRUE(owner.chosen.empty()) << "the initial choice is not reported";
    for (const PaletteTool& tool : kPaletteTools) {
        RECT window{};
        GetWindowRect(GetDlgItem(palette.Handle(), tool.control), &window);
        EXPECT_EQ(window.right - window.left, 24) << tool.control << ": a 20 x 20 picture and its margins";
        EXPECT_EQ(window.bottom - window.top, 24) << tool.control;
    }
    const HWND handle = palette.Handle();
    made.reset();
    EXPECT_FALSE(IsWindow(handle)) << "the window goes with the palette";
}

TEST_F(ToolPaletteWindow, AClickChecksItsToolAloneAndNamesItsCommand) {
    CRecordingOwner owner;
    CToolPalette palette;
    palette.SetOwner(&owner);
    ASSERT_TRUE(palette.Create(nullptr));
    struct Case {
        int32_t control;
        bool releaseInside;
        int32_t checked;
        std::vector<int32_t> chosen;  // every command the owner heard so far
    };
    const std::vector<Case> cases = {
        {1043, true, 1043, {32805}},
        {1043, true, 1043, {32805, 32805}},  // the checked one again: told again, still checked
        {1026, false, 1043, {32805, 32805}},  // released outside: nothing
        {1026, true, 1026, {32805, 32805, 32776}},
        {1037, true, 1037, {32805, 32805, 32776, 32777}},
        {1038, true, 1038, {32805, 32805, 32776, 32777, 32801}},
        {1039, true, 1039, {32805, 32805, 32776, 32777, 32801, 32780}},
        {1040, true, 1040, {32805, 32805, 32776, 32777, 32801, 32780, 32802}},
    };
    for (const Case& c : cases) {
        Press(GetDlgItem(palette.Handle(), c.control), c.releaseInside);
        EXPECT_EQ(CheckedControls(palette), std::vector<int32_t>{c.checked}) << c.control;
        EXPECT_EQ(owner.chosen, c.chosen) << c.control;
    }
}

}  // namespace
