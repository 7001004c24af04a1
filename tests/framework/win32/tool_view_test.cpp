// The tool view in a real window under Wine: its commands and their check state, the zoom tool's
// clicks and the wheel about the mouse, the tools' cursors, the pan loop (the original shown while
// the button is held, the position clamped at the image's edges), and the preview requests its
// paints make of the settings panel. Mouse messages are posted to the view's own queue, so that the
// pan loop reads them as it would read the user's, and a probe window posted between them looks at
// the view while the loop runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/dialogs/preview_request.h"
#include "framework/dialogs/win32/tool_view.h"
#include "imagecore/startup/core_startup.h"
#include "platform/factory.h"
#include "tests/controls/win32/image_view_fixture.h"
#include "tests/ui/test_windows.h"
#include "ui/module.h"

namespace {

using namespace view_test;

constexpr int kClientWidth = kViewWidth;
constexpr int kClientHeight = kViewHeight;
constexpr UINT kProbe = WM_APP + 1;
constexpr UINT_PTR kSentinelTimer = 77;

// Runs `probe` for each kProbe message; a WM_TIMER of the sentinel sets `sentinel`.
class CProbeWindow : public ui_test::CRecordingWindow {
public:
    std::function<void()> probe;
    bool sentinel = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == kProbe && probe) probe();
        if (message == WM_TIMER && wparam == kSentinelTimer) {
            KillTimer(Handle(), kSentinelTimer);
            sentinel = true;
        }
        return CRecordingWindow::WindowProc(message, wparam, lparam);
    }
};

class CFakeOwner : public IToolViewOwner {
public:
    CGenericCommand command;
    bool finalPending = false;
    HWND panel = nullptr;
    CGenericCommand* GetCommand() override { return &command; }
    bool IsFinalRunPending() const override { return finalPending; }
    HWND GetPanelWindow() const override { return panel; }
};

int Count(const std::vector<UINT>& messages, UINT message) {
    int count = 0;
    for (UINT m : messages) count += m == message;
    return count;
}

class ToolViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ImageCoreStartup(nullptr), 0);
        ui_test::DrainQueue();
        parent = ui_test::MakeCommandWindow(kViewParentRect);
        ui::CWindow::RegisterWindowClass(ui_test::kPlainClass);
        panel.Create(ui_test::kPlainClass, L"panel", WS_POPUP, 0, RECT{0, 0, 10, 10}, nullptr);
        owner.panel = panel.Handle();
        probe.Create(ui_test::kPlainClass, L"probe", WS_POPUP, 0, RECT{0, 0, 10, 10}, nullptr);
        RegisterToolView();
        std::unique_ptr<CImageView> made = platform::CFactory<CImageView>::Create("CToolView");
        view.reset(dynamic_cast<CToolView*>(made.get()));
        ASSERT_NE(view, nullptr) << "made by name";
        made.release();
        ASSERT_TRUE(view->Create(parent->Handle(), RECT{0, 0, kClientWidth, kClientHeight}, 100));
        source.working = Make(1000, 600, keFormatBGR, Solid(0, 160, 0));
        source.original = Make(1000, 600, keFormatBGR, Solid(160, 0, 0));
        view->SetImageSource(&source);
        view->OnInitialUpdate();
        view->SetOwner(&owner);
        client = ClientSize();
    }
    void TearDown() override {
        view.reset();
        parent.reset();
        ui_test::DrainQueue();
    }

    SIZE ClientSize() const {
        RECT rect{};
        GetClientRect(view->Handle(), &rect);
        return {rect.right, rect.bottom};
    }
    void Post(UINT message, WPARAM wparam, POINT point) {
        PostMessageW(view->Handle(), message, wparam, MAKELPARAM(point.x, point.y));
    }
    // Pumps this thread's messages until the sentinel timer (`ms`) fires.
    void PumpUntilSentinel(UINT ms) {
        probe.sentinel = false;
        SetTimer(probe.Handle(), kSentinelTimer, ms, nullptr);
        MSG msg;
        while (!probe.sentinel && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }
    // Pumps until the panel has been asked for a preview `count` times or the sentinel fires.
    bool PumpUntilPreviews(int count, UINT limit_ms = 3000) {
        probe.sentinel = false;
        SetTimer(probe.Handle(), kSentinelTimer, limit_ms, nullptr);
        MSG msg;
        while (Count(panel.messages, kMsgStartPreview) < count && !probe.sentinel && GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        KillTimer(probe.Handle(), kSentinelTimer);
        return Count(panel.messages, kMsgStartPreview) >= count;
    }
    void Paint() {
        InvalidateRect(view->Handle(), nullptr, FALSE);
        UpdateWindow(view->Handle());
    }

    std::unique_ptr<ui_test::CCommandWindow> parent;
    ui_test::CRecordingWindow panel;
    CProbeWindow probe;
    CFakeOwner owner;
    CTestSource source;
    std::unique_ptr<CToolView> view;
    SIZE client{};
};

TEST_F(ToolViewWindow, CommandsSwitchToolsAndStepTheZoom) {
    EXPECT_EQ(view->CurrentTool(), kToolPan) << "pan after construction";
    EXPECT_EQ(view->DisplayMode(), keDisplayOriginal) << "the original until a run ends";
    struct Case {
        int32_t command;
        bool handled;
        int32_t tool;
    };
    for (const Case c : {Case{kToolZoom, true, kToolZoom}, Case{kToolPan, true, kToolPan}, Case{33776, true, 33776},
                         Case{33777, false, 33776}, Case{kCmdZoomOut, true, 33776}, Case{32774, false, 33776},
                         Case{kToolZoom, true, kToolZoom}}) {
        const int before = Count(panel.messages, kMsgToolChanged);
        EXPECT_EQ(view->HandleCommand(c.command), c.handled) << c.command;
        EXPECT_EQ(view->CurrentTool(), c.tool) << c.command;
        EXPECT_EQ(Count(panel.messages, kMsgToolChanged) - before, c.handled && IsToolCommand(c.command) ? 1 : 0)
            << c.command << ": the panel hears of tool changes only";
        for (const int32_t tool : {kToolZoom, kToolPan, 33776})
            EXPECT_EQ(view->IsToolChecked(tool), tool == c.tool) << c.command << ", button " << tool;
    }

    // Through the window's own WM_COMMAND, as the dialog's toolbar and accelerators send them.
    view->SetZoom(1.0, kNoZoomAnchor);
    SendMessageW(view->Handle(), WM_COMMAND, kCmdZoomIn, 0);
    EXPECT_EQ(view->GetZoom(), 1.5);
    SendMessageW(view->Handle(), WM_COMMAND, kCmdZoomOut, 0);
    SendMessageW(view->Handle(), WM_COMMAND, kCmdZoomOut, 0);
    EXPECT_EQ(view->GetZoom(), 2.0 / 3);
    SendMessageW(view->Handle(), WM_COMMAND, kToolPan, 0);
    EXPECT_EQ(view->CurrentTool(), kToolPan);
}

// The zoom tool zooms about the click or the mouse: the image point under it comes to the centre.
TEST_F(ToolViewWindow, ZoomToolClicksAndTheWheelZoomAboutThePoint) {
    view->HandleCommand(kToolZoom);
    const POINT centre{client.cx / 2, client.cy / 2};
    struct Case {
        UINT message;
        int wheel;
        double from, zoom;
    };
    for (const Case c : {Case{WM_LBUTTONDOWN, 0, 1.0, 1.5}, Case{WM_LBUTTONDOWN, 0, 1.5, 2.0},
                         Case{WM_RBUTTONDOWN, 0, 2.0, 1.5}, Case{WM_MOUSEWHEEL, -WHEEL_DELTA, 1.5, 1.0},
                         Case{WM_MOUSEWHEEL, WHEEL_DELTA, 1.0, 1.5}}) {
        view->SetZoom(c.from, kNoZoomAnchor);
        view->ScrollToPosition(POINT{300, 200});
        const POINT at{150, 120};
        const IntPoint under = view->ClientToImage(IntPoint{at.x, at.y});
        if (c.message == WM_MOUSEWHEEL) {
            POINT screen = at;
            ClientToScreen(view->Handle(), &screen);
            const LRESULT result = SendMessageW(view->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, c.wheel),
                                                MAKELPARAM(screen.x, screen.y));
            EXPECT_EQ(result, 0);
        } else {
            SendMessageW(view->Handle(), c.message, c.message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                         MAKELPARAM(at.x, at.y));
            SendMessageW(view->Handle(), c.message + 1, 0, MAKELPARAM(at.x, at.y));
        }
        EXPECT_EQ(view->GetZoom(), c.zoom) << c.message << " " << c.wheel;
        const IntPoint now = view->ClientToImage(IntPoint{centre.x, centre.y});
        EXPECT_NEAR(now.x, under.x, 1) << c.message << " " << c.wheel;
        EXPECT_NEAR(now.y, under.y, 1) << c.message << " " << c.wheel;
    }
    // The pan tool's right button does nothing.
    view->HandleCommand(kToolPan);
    SendMessageW(view->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(view->GetZoom(), 1.5);
}

// "+" and "-" (commands 32773 and 32775) keep the image point under the cursor while it is over the
// view, and the one at the view's centre while the cursor is elsewhere, also when the scroll bars
// come or go with the step.
TEST_F(ToolViewWindow, ZoomCommandsKeepTheCursorsOrTheCentresImagePoint) {
    RECT window{};
    GetWindowRect(view->Handle(), &window);
    const auto moveCursor = [](POINT screen) {
        SetCursorPos(screen.x, screen.y);
        POINT now{};
        for (int i = 0; i < 200 && (!GetCursorPos(&now) || now.x != screen.x || now.y != screen.y); ++i) Sleep(10);
        return now.x == screen.x && now.y == screen.y;
    };
    // `at` is the cursor's client point, or none when it is elsewhere.
    struct Case {
        const char* what;
        std::optional<POINT> at;
        int32_t command;
        double from, zoom;
        POINT scroll;
    };
    for (const Case c : {Case{"in, cursor elsewhere", std::nullopt, kCmdZoomIn, 1.0, 1.5, {300, 200}},
                         Case{"out, cursor elsewhere", std::nullopt, kCmdZoomOut, 1.5, 1.0, {500, 300}},
                         Case{"in, cursor over the view", POINT{110, 70}, kCmdZoomIn, 1.0, 1.5, {300, 200}},
                         Case{"out, cursor over the view", POINT{110, 70}, kCmdZoomOut, 2.0, 1.5, {700, 500}},
                         // 1000 x 600 at 1/3 fits the view without bars; at 1/2 both bars come.
                         Case{"in, the bars come", std::nullopt, kCmdZoomIn, 1.0 / 3, 0.5, {0, 0}},
                         Case{"in about the cursor, the bars come", POINT{250, 170}, kCmdZoomIn, 1.0 / 3, 0.5, {0, 0}}}) {
        view->SetZoom(c.from, kNoZoomAnchor);
        view->ScrollToPosition(c.scroll);
        const SIZE before = ClientSize();
        const POINT at = c.at.value_or(POINT{before.cx / 2, before.cy / 2});
        POINT screen = at;
        ClientToScreen(view->Handle(), &screen);
        ASSERT_TRUE(moveCursor(c.at ? screen : POINT{window.left - 300, window.top - 300})) << c.what;
        const IntPoint under = view->ClientToImage(IntPoint{at.x, at.y});
        SendMessageW(view->Handle(), WM_COMMAND, c.command, 0);
        EXPECT_EQ(view->GetZoom(), c.zoom) << c.what;
        const SIZE after = ClientSize();
        const IntPoint now = view->ClientToImage(c.at ? IntPoint{at.x, at.y} : IntPoint{after.cx / 2, after.cy / 2});
        EXPECT_NEAR(now.x, under.x, 1) << c.what;
        EXPECT_NEAR(now.y, under.y, 1) << c.what;
    }
}

TEST_F(ToolViewWindow, EachToolHasItsCursorOverTheClientArea) {
    struct Case {
        int32_t tool;
        UINT cursor;
    };
    for (const Case c : {Case{kToolZoom, kZoomCursor}, Case{kToolPan, kPanCursor}}) {
        view->HandleCommand(c.tool);
        const HCURSOR wanted = ui::CModule::Cursor(c.cursor);
        ASSERT_NE(wanted, nullptr) << "the module has cursor " << c.cursor;
        SetCursor(nullptr);
        EXPECT_EQ(SendMessageW(view->Handle(), WM_SETCURSOR, WPARAM(view->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
        EXPECT_EQ(GetCursor(), wanted) << c.tool;
    }
    EXPECT_NE(ui::CModule::Cursor(kZoomCursor), ui::CModule::Cursor(kPanCursor));
    // Over a scroll bar the default handling chooses.
    SetCursor(nullptr);
    SendMessageW(view->Handle(), WM_SETCURSOR, WPARAM(view->Handle()), MAKELPARAM(HTVSCROLL, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), ui::CModule::Cursor(kPanCursor));
}

// A drag with the pan tool: the original shows while the button is held, the position follows the
// mouse and stops at the image's edges, and the processed image comes back at the end.
TEST_F(ToolViewWindow, PanShowsTheOriginalWhileHeldAndStopsAtTheEdges) {
    view->SetDisplayMode(keDisplayWorking);
    const POINT limit{1000 - client.cx, 600 - client.cy};
    struct Step {
        POINT to;
        POINT scroll;
    };
    const std::vector<Step> steps = {{{150, 120}, {50, 30}},  {{100, 100}, {100, 50}}, {{-5000, -5000}, limit},
                                     {{-4990, -5000}, {limit.x - 10, limit.y}}, {{9000, 9000}, {0, 0}}};
    struct Seen {
        POINT scroll;
        bool original;
        bool captured;
    };
    std::vector<Seen> seen;
    probe.probe = [&] {
        const Pixels shown = ReadWindow(view->Handle());
        const POINT scroll = view->GetScrollPosition();
        seen.push_back({scroll, shown.All(RECT{0, 0, client.cx, client.cy}, RGB(0, 0, 160)),
                        GetCapture() == view->Handle()});
    };
    Post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{200, 150});
    PostMessageW(probe.Handle(), kProbe, 0, 0);
    for (const Step& step : steps) {
        Post(WM_MOUSEMOVE, MK_LBUTTON, step.to);
        PostMessageW(probe.Handle(), kProbe, 0, 0);
    }
    Post(WM_LBUTTONUP, 0, steps.back().to);
    ui_test::DrainQueue();

    ASSERT_EQ(seen.size(), steps.size() + 1);
    EXPECT_EQ(seen[0].scroll.x, 0);
    EXPECT_TRUE(seen[0].original) << "the original as soon as the button is down";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(seen[i + 1].scroll.x, steps[i].scroll.x) << "step " << i;
        EXPECT_EQ(seen[i + 1].scroll.y, steps[i].scroll.y) << "step " << i;
        EXPECT_TRUE(seen[i + 1].original) << "step " << i;
        EXPECT_TRUE(seen[i + 1].captured) << "step " << i;
    }
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(view->DisplayMode(), keDisplayWorking);
    EXPECT_TRUE(ReadWindow(view->Handle()).All(RECT{0, 0, client.cx, client.cy}, RGB(0, 160, 0)))
        << "the processed image after the drag";

    // Another window taking the capture ends the drag too, and the processed image comes back.
    probe.probe = [&] { SetCapture(probe.Handle()); };
    Post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{200, 150});
    PostMessageW(probe.Handle(), kProbe, 0, 0);
    ui_test::DrainQueue();
    ReleaseCapture();
    EXPECT_EQ(view->DisplayMode(), keDisplayWorking);
}

// Every paint records the visible area as the requested rectangle; an area not processed yet
// asks the panel for a preview once the timer runs out, a processed one asks nothing, and while
// the final pass is pending nothing is asked even for an armed timer.
TEST_F(ToolViewWindow, PaintsOfUnprocessedAreasAskForAPreviewAfterTheTimer) {
    Paint();
    const IntRect visible = VisibleImageArea(view->Geometry());
    EXPECT_EQ(owner.command.RequestedRect(), visible);
    EXPECT_EQ(visible, (IntRect{0, 0, client.cx + 1, client.cy + 1}));
    EXPECT_TRUE(view->IsPreviewTimerArmed());
    ui_test::DrainQueue();
    EXPECT_EQ(Count(panel.messages, kMsgStartPreview), 0) << "not at once";
    ASSERT_TRUE(PumpUntilPreviews(1)) << "asked once the timer ran out";
    EXPECT_FALSE(view->IsPreviewTimerArmed());
    PumpUntilSentinel(400);
    EXPECT_EQ(Count(panel.messages, kMsgStartPreview), 1) << "once per qualifying paint";

    // The area becomes processed: painting it again asks nothing, and nor does scrolling within it.
    owner.command.SetProcessedRect(IntRect{0, 0, 600, 400});
    Paint();
    EXPECT_FALSE(view->IsPreviewTimerArmed());
    view->ScrollToPosition(POINT{100, 50});
    UpdateWindow(view->Handle());
    EXPECT_FALSE(view->IsPreviewTimerArmed());
    PumpUntilSentinel(400);
    EXPECT_EQ(Count(panel.messages, kMsgStartPreview), 1);
    // Scrolling beyond it asks again, for the area now visible.
    view->ScrollToPosition(POINT{500, 250});
    UpdateWindow(view->Handle());
    EXPECT_EQ(owner.command.RequestedRect(), VisibleImageArea(view->Geometry()));
    ASSERT_TRUE(PumpUntilPreviews(2));

    // The final pass pending: a paint kills the armed timer and arms none.
    view->ScrollToPosition(POINT{0, 0});
    owner.command.SetProcessedRect(IntRect{});
    Paint();
    ASSERT_TRUE(view->IsPreviewTimerArmed());
    owner.finalPending = true;
    Paint();
    EXPECT_FALSE(view->IsPreviewTimerArmed());
    PumpUntilSentinel(400);
    EXPECT_EQ(Count(panel.messages, kMsgStartPreview), 2) << "nothing while the final pass is pending";
}

}  // namespace
