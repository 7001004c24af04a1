#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/test_windows.h"
#include "ui/capture.h"

namespace {

constexpr UINT kTakeCapture = WM_APP + 5;

// A window that takes the capture for itself when told to, as another control would mid-drag.
class CThief : public ui::CWindow {
protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == kTakeCapture) {
            SetCapture(Handle());
            return 0;
        }
        return CWindow::WindowProc(message, wparam, lparam);
    }
};

struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool to_thief;
};

struct CaptureCase {
    const char* name;
    std::vector<Step> steps;
    UINT end_message;
    ui::CaptureEnd end;
    std::vector<POINT> moves;
};

TEST(CaptureLoop, EndsOnTheRightEventAndReleasesTheCapture) {
    const std::vector<CaptureCase> cases = {
        {"button up",
         {{WM_MOUSEMOVE, 0, MAKELPARAM(3, 4), false}, {WM_MOUSEMOVE, 0, MAKELPARAM(-2, 6), false},
          {WM_LBUTTONUP, 0, MAKELPARAM(-2, 6), false}, {WM_MOUSEMOVE, 0, MAKELPARAM(50, 50), false}},
         WM_LBUTTONUP,
         ui::CaptureEnd::ButtonUp,
         {{3, 4}, {-2, 6}}},
        {"another button's release goes on",
         {{WM_RBUTTONUP, 0, 0, false}, {WM_MOUSEMOVE, 0, MAKELPARAM(1, 1), false}, {WM_LBUTTONUP, 0, 0, false}},
         WM_LBUTTONUP,
         ui::CaptureEnd::ButtonUp,
         {{1, 1}}},
        {"a right drag ends with the right button",
         {{WM_LBUTTONUP, 0, 0, false}, {WM_MOUSEMOVE, 0, MAKELPARAM(8, 9), false}, {WM_RBUTTONUP, 0, 0, false}},
         WM_RBUTTONUP,
         ui::CaptureEnd::ButtonUp,
         {{8, 9}}},
        {"escape",
         {{WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), false}, {WM_KEYDOWN, VK_ESCAPE, 1, false},
          {WM_MOUSEMOVE, 0, MAKELPARAM(6, 6), false}},
         WM_LBUTTONUP,
         ui::CaptureEnd::Escape,
         {{5, 5}}},
        {"other keys are dropped",
         {{WM_KEYDOWN, 'A', 1, false}, {WM_CHAR, 'a', 1, false}, {WM_LBUTTONUP, 0, 0, false}},
         WM_LBUTTONUP,
         ui::CaptureEnd::ButtonUp,
         {}},
        {"capture taken by another window",
         {{WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), false}, {kTakeCapture, 0, 0, true},
          {WM_MOUSEMOVE, 0, MAKELPARAM(7, 7), false}},
         WM_LBUTTONUP,
         ui::CaptureEnd::CaptureLost,
         {{2, 2}}},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui_test::DrainQueue();
        auto window = ui_test::MakeTopWindow(WS_POPUP | WS_VISIBLE);
        CThief thief;
        ASSERT_TRUE(thief.Create(ui_test::kPlainClass, L"", WS_POPUP | WS_VISIBLE, 0, RECT{400, 0, 420, 20}, nullptr));
        for (const Step& step : c.steps)
            PostMessageW(step.to_thief ? thief.Handle() : window->Handle(), step.message, step.wparam, step.lparam);

        std::vector<POINT> moves;
        const ui::CaptureEnd end =
            ui::TrackCapture(window->Handle(), [&](POINT p) { moves.push_back(p); }, c.end_message);
        EXPECT_EQ(end, c.end);
        ASSERT_EQ(moves.size(), c.moves.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].x, c.moves[i].x);
            EXPECT_EQ(moves[i].y, c.moves[i].y);
        }
        if (end == ui::CaptureEnd::CaptureLost)
            EXPECT_EQ(GetCapture(), thief.Handle()) << "the new holder keeps it";
        else
            EXPECT_EQ(GetCapture(), nullptr);
        ReleaseCapture();
        EXPECT_FALSE(window->Saw(WM_KEYDOWN)) << "keys belong to the drag";
    }
    ui_test::DrainQueue();
}

TEST(CaptureLoop, AWmQuitEndsTheDragAndIsPostedAgain) {
    ui_test::DrainQueue();
    auto window = ui_test::MakeTopWindow(WS_POPUP | WS_VISIBLE);
    PostMessageW(window->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    PostQuitMessage(31);
    PostMessageW(window->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    int moves = 0;
    EXPECT_EQ(ui::TrackCapture(window->Handle(), [&](POINT) { ++moves; }), ui::CaptureEnd::Quit);
    EXPECT_EQ(GetCapture(), nullptr);
    int code = 0;
    ASSERT_TRUE(ui_test::TakeQuit(code));
    EXPECT_EQ(code, 31);
}

TEST(CaptureLoop, ReleasesTheCaptureWhenTheCallbackThrows) {
    ui_test::DrainQueue();
    auto window = ui_test::MakeTopWindow(WS_POPUP | WS_VISIBLE);
    PostMessageW(window->Handle(), WM_MOUSEMOVE, 0, 0);
    EXPECT_THROW(ui::TrackCapture(window->Handle(), [](POINT) { throw std::runtime_error("drag failed"); }),
                 std::runtime_error);
    EXPECT_EQ(GetCapture(), nullptr);
    ui_test::DrainQueue();
}

TEST(CaptureLoop, AWindowThatGoesMidDragEndsIt) {
    ui_test::DrainQueue();
    auto window = ui_test::MakeTopWindow(WS_POPUP | WS_VISIBLE);
    const HWND hwnd = window->Handle();
    PostMessageW(hwnd, WM_CLOSE, 0, 0);  // DefWindowProc destroys it
    EXPECT_EQ(ui::TrackCapture(hwnd, nullptr), ui::CaptureEnd::CaptureLost);
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
