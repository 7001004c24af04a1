#include <gtest/gtest.h>

#include "tests/ui/test_windows.h"
#include "ui/scroll_model.h"
#include "ui/scroll_view.h"

namespace {

using ui::CScrollModel;

TEST(ScrollModel, DefaultStepsAreATenthAndNeverZero) {
    struct StepCase {
        SIZE content, page, line;
        int page_x, line_x, page_y, line_y;
    };
    const StepCase cases[] = {
        {{1000, 600}, {0, 0}, {0, 0}, 100, 10, 60, 6},
        {{1000, 600}, {250, 0}, {0, 7}, 250, 25, 60, 7},
        {{15, 5}, {0, 0}, {0, 0}, 1, 1, 1, 1},
        {{0, 0}, {0, 0}, {0, 0}, 1, 1, 1, 1},
    };
    for (const StepCase& c : cases) {
        CScrollModel model;
        model.SetSizes(c.content, c.page, c.line);
        EXPECT_EQ(model.Page(CScrollModel::kHorizontal), c.page_x);
        EXPECT_EQ(model.Line(CScrollModel::kHorizontal), c.line_x);
        EXPECT_EQ(model.Page(CScrollModel::kVertical), c.page_y);
        EXPECT_EQ(model.Line(CScrollModel::kVertical), c.line_y);
    }
}

TEST(ScrollModel, BarRequestsMoveWithinTheRange) {
    struct Request {
        const char* name;
        int start;
        int code;
        int track;
        int expected;
    };
    // Content 1000 in a view of 300: positions 0 .. 700, page 100, line 10.
    const Request cases[] = {
        {"line down", 0, SB_LINEDOWN, 0, 10},     {"line up at the top", 0, SB_LINEUP, 0, 0},
        {"page down", 50, SB_PAGEDOWN, 0, 150},   {"page down at the end", 650, SB_PAGEDOWN, 0, 700},
        {"page up", 50, SB_PAGEUP, 0, 0},         {"bottom", 10, SB_BOTTOM, 0, 700},
        {"top", 500, SB_TOP, 0, 0},               {"thumb", 0, SB_THUMBTRACK, 420, 420},
        {"thumb beyond", 0, SB_THUMBPOSITION, 5000, 700}, {"thumb before", 300, SB_THUMBTRACK, -5, 0},
        {"end scroll", 300, SB_ENDSCROLL, 0, 300},
    };
    for (const Request& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollModel model;
        model.SetSizes({1000, 1000});
        model.SetViewSize({300, 300});
        model.ScrollTo(CScrollModel::kVertical, c.start);
        const bool moved = model.Scroll(CScrollModel::kVertical, c.code, c.track);
        EXPECT_EQ(model.Position(CScrollModel::kVertical), c.expected);
        EXPECT_EQ(moved, c.expected != c.start);
        EXPECT_EQ(model.Position(CScrollModel::kHorizontal), 0);
    }
}

TEST(ScrollModel, ResizingClampsThePositionAndBarsFollowTheFit) {
    CScrollModel model;
    model.SetSizes({1000, 600});
    model.SetViewSize({400, 400});
    EXPECT_TRUE(model.NeedsBar(CScrollModel::kHorizontal));
    EXPECT_TRUE(model.NeedsBar(CScrollModel::kVertical));
    model.ScrollTo(POINT{600, 200});
    EXPECT_EQ(model.PaintOrigin().x, -600);
    EXPECT_EQ(model.PaintOrigin().y, -200);

    model.SetViewSize({700, 500});  // grows: the position must stay inside
    EXPECT_EQ(model.Position().x, 300);
    EXPECT_EQ(model.Position().y, 100);

    model.SetSizes({333, 200});  // smaller than the view: no scrolling at all
    EXPECT_EQ(model.Position().x, 0);
    EXPECT_EQ(model.Position().y, 0);
    EXPECT_FALSE(model.NeedsBar(CScrollModel::kHorizontal));
    EXPECT_FALSE(model.ScrollTo(POINT{10, 10}));

    const SCROLLINFO info = model.BarInfo(CScrollModel::kHorizontal);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 332);
    EXPECT_EQ(info.nPage, 700u);
}

TEST(ScrollModel, TheWheelScrollsLinesButNoMoreThanAPage) {
    struct WheelCase {
        const char* name;
        int delta;
        int lines;
        int expected;  // from 500 with line 10, page 100
    };
    const WheelCase cases[] = {
        {"one notch away shows what is above", WHEEL_DELTA, 3, 470},
        {"one notch toward", -WHEEL_DELTA, 3, 530},
        {"half a notch", WHEEL_DELTA / 2, 3, 485},
        {"many lines stop at a page", WHEEL_DELTA, 50, 400},
        {"page a notch", -2 * WHEEL_DELTA, -1, 700},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollModel model;
        model.SetSizes({100, 1000});
        model.SetViewSize({100, 100});
        model.ScrollTo(CScrollModel::kVertical, 500);
        model.Wheel(c.delta, c.lines);
        EXPECT_EQ(model.Position(CScrollModel::kVertical), c.expected);
    }
}

// Records the viewport origin its painting gets.
class CProbeView : public ui::CScrollView {
public:
    POINT painted_origin{1, 1};
    int paints = 0;
    int scrolled_dy = 0;

protected:
    void OnDraw(HDC dc) override {
        ++paints;
        GetViewportOrgEx(dc, &painted_origin);
    }
    void OnScrolled(int, int dy) override { scrolled_dy += dy; }
};

TEST(ScrollView, BarsRequestsAndPaintingFollowTheModel) {
    auto parent = ui_test::MakeTopWindow(WS_POPUP | WS_VISIBLE);
    CProbeView view;
    ASSERT_TRUE(view.Create(parent->Handle(), RECT{0, 0, 200, 150}, 5));
    view.SetScrollSizes({1000, 800});
    RECT client{};
    GetClientRect(view.Handle(), &client);
    EXPECT_LT(client.right, 200) << "a vertical bar takes its width";
    EXPECT_EQ(view.Model().View().cx, client.right);
    EXPECT_EQ(view.Model().View().cy, client.bottom);

    SendMessageW(view.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageW(view.Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view.GetScrollPosition().y, 80);
    EXPECT_EQ(view.GetScrollPosition().x, 10);
    EXPECT_EQ(view.scrolled_dy, 80);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(view.Handle(), SB_VERT, &info);
    EXPECT_EQ(info.nPos, 80);
    EXPECT_EQ(info.nMax, 799);

    InvalidateRect(view.Handle(), nullptr, FALSE);
    UpdateWindow(view.Handle());
    EXPECT_GT(view.paints, 0);
    EXPECT_EQ(view.painted_origin.x, -10);
    EXPECT_EQ(view.painted_origin.y, -80);

    view.ScrollToPosition({5000, 5000});
    EXPECT_EQ(view.GetScrollPosition().x, 1000 - view.Model().View().cx);
    EXPECT_EQ(view.GetScrollPosition().y, 800 - view.Model().View().cy);

    view.SetScrollSizes({50, 50});  // fits: bars go, the position returns to the origin
    GetClientRect(view.Handle(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    EXPECT_EQ(view.GetScrollPosition().x, 0);
    EXPECT_EQ(view.GetScrollPosition().y, 0);
}

}  // namespace
