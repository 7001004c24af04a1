// The skinned controls in a real dialog under Wine: a slider and an edit in one odd 1..21 group and
// a check box outside it. A watcher thread drives them through their own messages and polls for
// the states it expects; the dialog's thread answers its questions through private messages, so
// that nothing is read across threads without the window system in between.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controls/edit/edit_text.h"
#include "controls/slider/slider_geometry.h"
#include "controls/win32/check_box.h"
#include "controls/win32/dib32_draw.h"
#include "controls/win32/skin_window.h"
#include "controls/win32/slider.h"
#include "tests/controls/win32/skinned_controls_ids.h"
#include "tests/ui/test_windows.h"
#include "ui/dialog.h"

namespace {

constexpr UINT kAskSliderValue = WM_APP + 1;
constexpr UINT kAskChecked = WM_APP + 2;
constexpr UINT kAskSliderPixel = WM_APP + 3;  // wParam x, lParam y of the slider drawn off screen
constexpr UINT kAskEditHot = WM_APP + 4;
constexpr UINT kEnableGroup = WM_APP + 5;  // wParam: enable
constexpr UINT kAskGraphPixel = WM_APP + 7;  // as kAskSliderPixel, for the graph
constexpr UINT kAskCursorOver = WM_APP + 6;
constexpr UINT kAskSliderState = WM_APP + 8;  // wParam: the control id; as the control itself sees it

struct CommandSeen {
    int id;
    int code;
};

class CSkinnedDialog : public ui::CDialog {
public:
    CControlGroup group;
    CControlGroup graphGroup;
    CSCheckBoxCtrl check;
    std::atomic<HWND> window{nullptr};
    std::vector<CommandSeen> commands;  // read by the test once the dialog has ended

    CSSliderCtrl* Slider() const { return static_cast<CSSliderCtrl*>(group.Member(0)); }

protected:
    bool OnInitDialog() override {
        RegisterSkinnedControls();
        parent_.SetWindow(Handle());
        group.GetModel().SetPrecision(3);
        group.GetModel().SetParity(keParityOdd);
        const int32_t types[] = {keCtrlTypeSlider, keCtrlTypeEdit};
        const int32_t ids[] = {IDC_TEST_SLIDER, IDC_TEST_EDIT};
        created_ = group.CreateControls(&parent_, 2, types, ids);
        group.Load({1, 21, 5, 3});
        checkCreated_ = check.CreateInDialog(Handle(), IDC_TEST_CHECK);
        const int32_t graphType[] = {keCtrlTypeGraph};
        const int32_t graphId[] = {IDC_TEST_GRAPH};
        graphCreated_ = graphGroup.CreateControls(&parent_, 1, graphType, graphId);
        graphGroup.Load({0, 100, 50, 3});
        window = Handle();
        return true;
    }
    bool OnCommand(UINT id, UINT code, HWND control) override {
        if (id != IDOK) commands.push_back({static_cast<int>(id), static_cast<int>(code)});
        return CDialog::OnCommand(id, code, control);
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        switch (message) {
            case kAskSliderValue: return static_cast<LRESULT>(Slider()->GetValue() * 1000 + 0.5);
            case kAskChecked: return check.Checked() ? 1 : 0;
            case kAskSliderState: return Slider()->GetVisualState();
            case kAskSliderPixel: return ControlPixel(*Slider(), static_cast<int>(wparam), static_cast<int>(lparam));
            case kAskGraphPixel:
                return ControlPixel(*static_cast<CSSkinCtrl*>(graphGroup.Member(0)), static_cast<int>(wparam),
                                    static_cast<int>(lparam));
            case kAskEditHot: return static_cast<CSSkinCtrl*>(group.Member(1))->IsHot() ? 1 : 0;
            case kAskCursorOver: {
                const auto* control = dynamic_cast<CSSkinCtrl*>(ui::CWindow::FromHandle(GetDlgItem(Handle(), static_cast<int>(wparam))));
                return control && control->IsCursorOver() ? 1 : 0;
            }
            case kEnableGroup:
                group.EnableAll(wparam != 0);
                return 0;
            default: return CDialog::WindowProc(message, wparam, lparam);
        }
    }

public:
    bool created_ = false;
    bool checkCreated_ = false;
    bool graphCreated_ = false;

private:
    // The control drawn into a memory bitmap: the colour (0x00RRGGBB) at (x, y).
    static LRESULT ControlPixel(CSSkinCtrl& control, int x, int y) {
        RECT client{};
        GetClientRect(control.Handle(), &client);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        control.Draw(dc);
        GdiFlush();
        const uint32_t pixel = static_cast<const uint32_t*>(bits)[y * client.right + x] & 0x00FFFFFF;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return static_cast<LRESULT>(pixel);
    }

    CWindowParent parent_;
};

// Waits up to two seconds for `ready`.
bool PollFor(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// Waits for `ready` to hold five polls in a row: a moved cursor can be seen at its old place once
// more while the display's late motion events arrive.
bool PollForSteady(const std::function<bool()>& ready) {
    int inRow = 0;
    return PollFor([&] {
        inRow = ready() ? inRow + 1 : 0;
        return inRow >= 5;
    });
}

std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    SendMessageW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    return text;
}

double SliderValue(HWND dialog) { return SendMessageW(dialog, kAskSliderValue, 0, 0) / 1000.0; }

// What the watcher saw, checked by the test's own thread.
struct Seen {
    bool dialogUp = false;
    int sliderWidth = 0;
    std::vector<std::wstring> dragTexts;
    std::vector<double> dragValues;
    std::wstring afterRelease;
    std::wstring afterHome;
    std::wstring typedTwo;
    std::wstring typedTwelve;
    std::wstring afterHoverTick;
    double sliderBeforeCommit = 0;
    bool committed = false;
    std::wstring committedText;
    double sliderAfterCommit = 0;
    std::wstring afterEditUp;
    double sliderAfterEditUp = 0;
    std::wstring afterEditDowns;
    std::wstring afterEditPageUp;
    double sliderAfterEditPageUp = 0;
    std::wstring afterEditPageDown;
    std::wstring afterWheel;
    double sliderAfterWheel = 0;
    std::wstring afterPageDown;
    bool checkedBySpace = false;
    bool uncheckedBySpace = true;
    bool cursorOverCheck = false;
    bool cursorOffCheck = false;
    bool checkedByClick = false;
    bool checkedAfterReleaseOff = false;
    LRESULT tabCode = 0;
    LRESULT arrowCode = 0;
    uint32_t trackPixel = 0;
    uint32_t backgroundPixel = 0;
    uint32_t trackPixelUnfocused = 0;
    EVisualState sliderState = keVisualNormal;
    EVisualState sliderStateLater = keVisualNormal;
    uint32_t trackPixelDisabled = 0;
    bool editHot = false;
    bool editCooled = false;
    int sliderHeight = 0;
    int checkWidth = 0;
    bool tabOrderKept = false;
    SIZE graphSize{};
    uint32_t graphFrame = 0;
    uint32_t graphCurveRed = 255;
};

void Watch(CSkinnedDialog& dialog, Seen& seen) {
    HWND window = nullptr;
    seen.dialogUp = PollFor([&] { return (window = dialog.window.load()) != nullptr; });
    if (!seen.dialogUp) return;
    const HWND slider = GetDlgItem(window, IDC_TEST_SLIDER);
    const HWND edit = GetDlgItem(window, IDC_TEST_EDIT);
    const HWND check = GetDlgItem(window, IDC_TEST_CHECK);
    RECT client{};
    GetClientRect(slider, &client);
    seen.sliderWidth = client.right;
    const TrackSpan span = SliderTrackSpan(ComputeSliderMetrics(SliderStateArt{}), client.right);

    // A drag from the left end to beyond the right end, in steps.
    SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(span.first, 5));
    for (int x = span.first; x <= span.last + 30; x += 7) {
        SendMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 5));
        seen.dragTexts.push_back(TextOf(edit));
        seen.dragValues.push_back(SliderValue(window));
    }
    SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(span.last + 30, 5));
    seen.afterRelease = TextOf(edit);
    // The track's line is row 6 of the strip (which starts at y 0); the top rows are background.
    seen.trackPixel = static_cast<uint32_t>(SendMessageW(window, kAskSliderPixel, 30, 6));
    seen.sliderState = static_cast<EVisualState>(SendMessageW(window, kAskSliderState, 0, 0));
    seen.backgroundPixel = static_cast<uint32_t>(SendMessageW(window, kAskSliderPixel, 30, 1));

    // Home on the slider; then in the edit "2" and a hover tick, which leaves it as typed; then
    // "12" (a refused letter between) and the commit after its delay.
    SendMessageW(slider, WM_KEYDOWN, VK_HOME, 1);
    seen.afterHome = TextOf(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CHAR, L'2', 1);
    seen.typedTwo = TextOf(edit);
    SendMessageW(edit, WM_TIMER, kHoverTimer, 0);
    seen.afterHoverTick = TextOf(edit);
    SendMessageW(edit, WM_CHAR, kBackspace, 1);
    for (wchar_t c : {L'1', L'x', L'2'}) SendMessageW(edit, WM_CHAR, c, 1);
    seen.typedTwelve = TextOf(edit);
    seen.sliderBeforeCommit = SliderValue(window);
    seen.committed = PollFor([&] { return SliderValue(window) != seen.sliderBeforeCommit; });
    seen.committedText = TextOf(edit);
    seen.sliderAfterCommit = SliderValue(window);

    // Up raises and Down lowers the edit by the group's odd step, as in every spin box; the wheel
    // raises for a positive delta. The slider follows each.
    SendMessageW(edit, WM_KEYDOWN, VK_UP, 1);
    seen.afterEditUp = TextOf(edit);
    seen.sliderAfterEditUp = SliderValue(window);
    SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
    seen.afterEditDowns = TextOf(edit);
    // Page Up and Page Down by ten, the parity kept.
    SendMessageW(edit, WM_KEYDOWN, VK_PRIOR, 1);
    seen.afterEditPageUp = TextOf(edit);
    seen.sliderAfterEditPageUp = SliderValue(window);
    SendMessageW(edit, WM_KEYDOWN, VK_NEXT, 1);
    seen.afterEditPageDown = TextOf(edit);
    SendMessageW(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    seen.afterWheel = TextOf(edit);
    seen.sliderAfterWheel = SliderValue(window);

    // Page Down on the slider: 20 % of the range, kept odd; the edit follows.
    SendMessageW(slider, WM_KEYDOWN, VK_NEXT, 1);
    seen.afterPageDown = TextOf(edit);

    SendMessageW(check, WM_KEYDOWN, VK_SPACE, 1);
    seen.checkedBySpace = SendMessageW(window, kAskChecked, 0, 0) == 1;
    SendMessageW(check, WM_KEYDOWN, VK_SPACE, 1);
    seen.uncheckedBySpace = SendMessageW(window, kAskChecked, 0, 0) == 1;

    // A click released over the check box toggles it; one released elsewhere does not.
    RECT box{};
    GetWindowRect(check, &box);
    SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    seen.cursorOverCheck = PollForSteady([&] { return SendMessageW(window, kAskCursorOver, IDC_TEST_CHECK, 0) == 1; });
    SendMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(check, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    seen.checkedByClick = SendMessageW(window, kAskChecked, 0, 0) == 1;
    SendMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SetCursorPos(box.right + 200, box.bottom + 200);
    seen.cursorOffCheck = PollForSteady([&] { return SendMessageW(window, kAskCursorOver, IDC_TEST_CHECK, 0) == 0; });
    SendMessageW(check, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    seen.checkedAfterReleaseOff = SendMessageW(window, kAskChecked, 0, 0) == 1;

    MSG tab{slider, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    seen.tabCode = SendMessageW(slider, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
    MSG arrow{slider, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
    seen.arrowCode = SendMessageW(slider, WM_GETDLGCODE, VK_LEFT, reinterpret_cast<LPARAM>(&arrow));

    // Once the check box has the focus, the slider's track is drawn with the normal art again, and
    // disabled at 40 % opacity.
    seen.trackPixelUnfocused = static_cast<uint32_t>(SendMessageW(window, kAskSliderPixel, 30, 6));
    seen.sliderStateLater = static_cast<EVisualState>(SendMessageW(window, kAskSliderState, 0, 0));
    SendMessageW(window, kEnableGroup, FALSE, 0);
    seen.trackPixelDisabled = static_cast<uint32_t>(SendMessageW(window, kAskSliderPixel, 30, 6));
    SendMessageW(window, kEnableGroup, TRUE, 0);

    // The cursor resting on the edit makes it hot; moved away, the hover timer clears that.
    RECT editRect{};
    GetWindowRect(edit, &editRect);
    SetCursorPos((editRect.left + editRect.right) / 2, (editRect.top + editRect.bottom) / 2);
    PollFor([&] { return SendMessageW(window, kAskCursorOver, IDC_TEST_EDIT, 0) == 1; });
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    seen.editHot = SendMessageW(window, kAskEditHot, 0, 0) == 1;
    SetCursorPos(editRect.right + 300, editRect.bottom + 300);
    seen.editCooled = PollFor([&] { return SendMessageW(window, kAskEditHot, 0, 0) == 0; });

    // In place of the items: the slider at its preferred height, the check box at its preferred
    // width, the tab order kept (slider, edit, check box, OK).
    RECT sliderRect{}, checkRect{};
    GetClientRect(slider, &sliderRect);
    GetClientRect(check, &checkRect);
    seen.sliderHeight = sliderRect.bottom;
    seen.checkWidth = checkRect.right;
    seen.tabOrderKept = GetWindow(slider, GW_HWNDNEXT) == edit && GetWindow(edit, GW_HWNDNEXT) == check &&
                        GetWindow(check, GW_HWNDNEXT) == GetDlgItem(window, IDOK);

    // The graph: exactly its art's 48 x 48, the art's dark frame at the left edge, the curve
    // crossing column 26 above the middle (the logistic curve at half the range).
    const HWND graph = GetDlgItem(window, IDC_TEST_GRAPH);
    RECT graphRect{};
    GetClientRect(graph, &graphRect);
    seen.graphSize = {graphRect.right, graphRect.bottom};
    seen.graphFrame = static_cast<uint32_t>(SendMessageW(window, kAskGraphPixel, 0, 20));
    for (int y = 8; y <= 20; ++y) {
        const uint32_t red = (static_cast<uint32_t>(SendMessageW(window, kAskGraphPixel, 26, y)) >> 16) & 0xFF;
        seen.graphCurveRed = std::min(seen.graphCurveRed, red);
    }

    // Enter is posted on to the dialog, whose default button ends it.
    SendMessageW(slider, WM_KEYDOWN, VK_RETURN, 1);
}

TEST(SkinnedControls, SliderEditAndCheckBoxInADialog) {
    ui_test::DrainQueue();
    CSkinnedDialog dialog;
    Seen seen;
    std::thread watcher([&] { Watch(dialog, seen); });
    const int result = dialog.DoModal(nullptr, IDD_SKINNED_TEST);
    watcher.join();
    ASSERT_EQ(result, IDOK);
    ASSERT_TRUE(seen.dialogUp);
    EXPECT_TRUE(dialog.created_);
    EXPECT_TRUE(dialog.checkCreated_);
    EXPECT_GT(seen.sliderWidth, 41);

    // Dragging: odd values only, the edit showing each, the ends reached and held.
    ASSERT_FALSE(seen.dragValues.empty());
    for (size_t i = 0; i < seen.dragValues.size(); ++i) {
        const int value = static_cast<int>(seen.dragValues[i]);
        EXPECT_EQ(value % 2, 1) << i;
        EXPECT_EQ(seen.dragTexts[i], std::to_wstring(value)) << i;
    }
    EXPECT_EQ(seen.dragValues.front(), 1);
    EXPECT_EQ(seen.dragValues.back(), 21);
    EXPECT_EQ(seen.afterRelease, L"21");

    // The typed text stays as typed until the commit, hover ticks or not; the commit rounds it to
    // the group's odd step and the slider follows.
    EXPECT_EQ(seen.afterHome, L"1");
    EXPECT_EQ(seen.typedTwo, L"2");
    EXPECT_EQ(seen.afterHoverTick, L"2");
    EXPECT_EQ(seen.typedTwelve, L"12");
    EXPECT_EQ(seen.sliderBeforeCommit, 1);
    EXPECT_TRUE(seen.committed);
    EXPECT_EQ(seen.committedText, L"13");
    EXPECT_EQ(seen.sliderAfterCommit, 13);

    EXPECT_EQ(seen.afterEditUp, L"15");
    EXPECT_EQ(seen.sliderAfterEditUp, 15);
    EXPECT_EQ(seen.afterEditDowns, L"11");
    EXPECT_EQ(seen.afterEditPageUp, L"21");
    EXPECT_EQ(seen.sliderAfterEditPageUp, 21);
    EXPECT_EQ(seen.afterEditPageDown, L"11");
    EXPECT_EQ(seen.afterWheel, L"13");
    EXPECT_EQ(seen.sliderAfterWheel, 13);
    EXPECT_EQ(seen.afterPageDown, L"17");  // 13 + 20 % of 20
    EXPECT_EQ(seen.checkedBySpace, true);
    EXPECT_EQ(seen.uncheckedBySpace, false);
    if (seen.cursorOverCheck && seen.cursorOffCheck) {
        EXPECT_TRUE(seen.checkedByClick);
        EXPECT_TRUE(seen.checkedAfterReleaseOff);
    } else {
        ADD_FAILURE() << "the cursor could not be put over the check box";
    }
    EXPECT_NE(seen.tabCode, DLGC_WANTALLKEYS);
    EXPECT_EQ(seen.arrowCode, DLGC_WANTALLKEYS);
    // The track is drawn with the highlighted art (an accent-blue line) while the slider is focused
    // or hot and with the normal art (dark grey) otherwise. The press gives it the focus when the
    // dialog is the active window, which tests running beside it on the display can prevent.
    const auto line = [](EVisualState state) { return UsesHighlightedArt(state) ? 0x2A78BEu : 0x3C3C3Cu; };
    EXPECT_EQ(seen.trackPixel, line(seen.sliderState));
    EXPECT_EQ(seen.trackPixelUnfocused, line(seen.sliderStateLater));
    EXPECT_NE(seen.sliderStateLater, keVisualFocused);  // the check box took the focus since
    uint32_t faded = BufferColour(GetSysColor(COLOR_BTNFACE));
    CDib32::BlendPixel(faded, ((255u * 102 >> 8) << 24) | 0x3C3C3C);
    EXPECT_EQ(seen.trackPixelDisabled, faded & 0x00FFFFFF);
    EXPECT_TRUE(seen.editHot);
    EXPECT_TRUE(seen.editCooled);
    EXPECT_EQ(seen.sliderHeight, 20);
    EXPECT_EQ(seen.checkWidth, dialog.check.GetPreferredSize().width);
    EXPECT_GT(seen.checkWidth, 18);
    EXPECT_TRUE(seen.tabOrderKept);
    EXPECT_TRUE(dialog.graphCreated_);
    EXPECT_EQ(seen.graphSize.cx, 48);
    EXPECT_EQ(seen.graphSize.cy, 48);
    EXPECT_EQ(seen.graphFrame, 0x3C3C3Cu);
    EXPECT_LT(seen.graphCurveRed, 0xB0u);
    EXPECT_EQ(seen.backgroundPixel, BufferColour(GetSysColor(COLOR_BTNFACE)));

    // The group told the dialog of changes once per member; the check box of its own.
    bool sawSlider = false, sawEdit = false, sawCheck = false;
    for (const CommandSeen& c : dialog.commands) {
        if (c.code != 0) continue;
        sawSlider |= c.id == IDC_TEST_SLIDER;
        sawEdit |= c.id == IDC_TEST_EDIT;
        sawCheck |= c.id == IDC_TEST_CHECK;
    }
    EXPECT_TRUE(sawSlider);
    EXPECT_TRUE(sawEdit);
    EXPECT_TRUE(sawCheck);
}

}  // namespace
