// The image view in a real window under Wine: zooming through the whole table with its scroll sizes
// and the listener, the anchored zoom keeping the image point under the anchor, centring, and what
// its paint shows (the working image or the original, the checkerboard under transparent pixels,
// the overlay outside the selection), read back from the window by region.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "controls/win32/image_view.h"
#include "imagecore/startup/core_startup.h"
#include "platform/factory.h"
#include "tests/controls/win32/image_view_fixture.h"
#include "tests/ui/test_windows.h"

namespace {

using namespace view_test;

constexpr int kClientWidth = kViewWidth;
constexpr int kClientHeight = kViewHeight;

class CRecordingListener : public IZoomListener {
public:
    std::vector<std::pair<double, double>> changes;
    void OnZoomChanged(double zoom, double oldZoom) override { changes.emplace_back(zoom, oldZoom); }
};

class ImageView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ImageCoreStartup(nullptr), 0);
        parent = ui_test::MakeCommandWindow(kViewParentRect);
        ASSERT_TRUE(parent && parent->Handle());
        RegisterImageView();
        view = platform::CFactory<CImageView>::Create("CImageView");
        ASSERT_NE(view, nullptr) << "made by name";
        ASSERT_TRUE(view->Create(parent->Handle(), RECT{0, 0, kClientWidth, kClientHeight}, 100));
        view->SetZoomListener(&listener);
    }
    void TearDown() override {
        view.reset();
        parent.reset();
        ui_test::DrainQueue();
    }

    // The source's images become the view's; the scroll sizes follow at zoom 1.
    void Show(CImageBuffer working) {
        source.working = std::move(working);
        view->SetImageSource(&source);
        view->OnInitialUpdate();
    }
    SIZE Content() const { return view->Model().Content(); }

    std::unique_ptr<ui_test::CCommandWindow> parent;
    std::unique_ptr<CImageView> view;
    CTestSource source;
    CRecordingListener listener;
};

TEST_F(ImageView, ZoomStepsWalkTheWholeTableWithScrollSizesAndTheListener) {
    Show(Make(1000, 600, keFormatBGR, Coordinates));
    ASSERT_EQ(listener.changes, (std::vector<std::pair<double, double>>{{1.0, 1.0}})) << "the initial update";
    EXPECT_EQ(Content().cx, 1000);
    EXPECT_EQ(Content().cy, 600);

    view->SetZoom(ZoomSteps.front(), kNoZoomAnchor);
    listener.changes.clear();
    for (std::size_t step = 1; step < ZoomSteps.size(); ++step) {
        const double before = view->GetZoom();
        view->ZoomStep(false);
        ASSERT_EQ(view->GetZoom(), ZoomSteps[step]);
        ASSERT_EQ(listener.changes.back(), std::make_pair(ZoomSteps[step], before));
        const IntSize size = ZoomedScrollSize({1000, 600}, ZoomSteps[step]);
        EXPECT_EQ(Content().cx, size.width) << ZoomSteps[step];
        EXPECT_EQ(Content().cy, size.height) << ZoomSteps[step];
    }
    EXPECT_EQ(listener.changes.size(), ZoomSteps.size() - 1);
    view->ZoomStep(false);
    EXPECT_EQ(view->GetZoom(), 10.0) << "nothing above the table";
    EXPECT_EQ(listener.changes.size(), ZoomSteps.size() - 1) << "and nothing told";

    for (std::size_t step = ZoomSteps.size() - 1; step-- > 0;) {
        view->ZoomStep(true);
        ASSERT_EQ(view->GetZoom(), ZoomSteps[step]);
    }
    view->ZoomStep(true);
    EXPECT_EQ(view->GetZoom(), ZoomSteps.front()) << "nothing below the table";
    EXPECT_EQ(Content().cx, 100);
    EXPECT_EQ(Content().cy, 60);

    // A zoom off the table steps to its neighbours.
    view->SetZoom(0.37, kNoZoomAnchor);
    view->ZoomStep(false);
    EXPECT_EQ(view->GetZoom(), 0.5);
    view->SetZoom(0.37, kNoZoomAnchor);
    view->ZoomStep(true);
    EXPECT_EQ(view->GetZoom(), 1.0 / 3);
}

TEST_F(ImageView, FitZoomIsTheSmallerRatioOfClientAndImage) {
    struct Case {
        int32_t width, height;
        double fit;
    };
    for (const Case c : {Case{200, 100, 2.0}, Case{100, 50, 4.0}, Case{40, 60, 5.0}}) {
        Show(Make(c.width, c.height, keFormatGrey, [](int32_t, int32_t, uint8_t* p) { *p = 9; }));
        EXPECT_DOUBLE_EQ(view->GetFitZoom(), c.fit) << c.width << " x " << c.height;
    }
    // A larger image at zoom 1 brings the scroll bars, and the fit is taken from what they leave.
    Show(Make(1600, 300, keFormatGrey, [](int32_t, int32_t, uint8_t* p) { *p = 9; }));
    RECT client{};
    GetClientRect(view->Handle(), &client);
    ASSERT_LT(client.bottom, kClientHeight);
    EXPECT_DOUBLE_EQ(view->GetFitZoom(), client.right / 1600.0);
}

// The pixels under the client points, with the image drawn from a colour per image coordinate.
TEST_F(ImageView, ScrolledAndAnchoredZoomShowTheRightImagePoints) {
    Show(Make(1000, 600, keFormatBGR, Coordinates));
    view->ScrollToPosition(POINT{100, 50});
    Pixels shown = ReadWindow(view->Handle());
    ASSERT_GT(shown.width, 300);
    EXPECT_EQ(shown.At(0, 0), CoordinateColour(100, 50));
    EXPECT_EQ(shown.At(37, 11), CoordinateColour(137, 61));

    // Zooming in about a client point brings the image point under it to the centre.
    const IntPoint anchor{200, 100};
    const IntPoint under = view->ClientToImage(anchor);
    ASSERT_EQ(under, (IntPoint{300, 150}));
    view->SetZoom(2.0, anchor);
    EXPECT_EQ(view->ClientToImage(IntPoint{shown.width / 2, shown.height / 2}), under);
    shown = ReadWindow(view->Handle());
    EXPECT_EQ(shown.At(shown.width / 2, shown.height / 2), CoordinateColour(under.x, under.y));
    // Each image pixel covers 2 x 2 screen pixels.
    const IntPoint corner = view->ImageToClient(IntPoint{290, 140});
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(shown.At(corner.x + dx, corner.y + dy), CoordinateColour(290, 140));
    EXPECT_EQ(shown.At(corner.x + 2, corner.y), CoordinateColour(291, 140));
}

TEST_F(ImageView, ASmallImageIsCentredWithTheWindowColourAroundIt) {
    Show(Make(100, 50, keFormatBGR, Solid(0, 0, 200)));
    const COLORREF window = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    const COLORREF red = RGB(200, 0, 0);
    struct Case {
        double zoom;
        RECT image;  // client rectangle the image covers
    };
    for (const Case c : {Case{1.0, {150, 125, 250, 175}}, Case{2.0, {100, 100, 300, 200}}, Case{0.5, {175, 137, 225, 162}}}) {
        view->SetZoom(c.zoom, IntPoint{10, 10});
        EXPECT_EQ(view->GetScrollPosition().x, 0) << "an anchored zoom of a centred image does not scroll";
        EXPECT_EQ(view->GetScrollPosition().y, 0);
        const Pixels shown = ReadWindow(view->Handle());
        EXPECT_TRUE(shown.All(c.image, red)) << c.zoom;
        EXPECT_TRUE(shown.All(RECT{0, 0, shown.width, c.image.top}, window)) << c.zoom << ": above";
        EXPECT_TRUE(shown.All(RECT{0, c.image.top, c.image.left, c.image.bottom}, window)) << c.zoom << ": left";
        EXPECT_TRUE(shown.All(RECT{c.image.right, c.image.top, shown.width, c.image.bottom}, window)) << c.zoom;
        EXPECT_TRUE(shown.All(RECT{0, c.image.bottom, shown.width, shown.height}, window)) << c.zoom << ": below";
    }
}

// A resized view centres its image again, with nothing left where it stood.
TEST_F(ImageView, ResizingKeepsASmallImageCentred) {
    Show(Make(100, 50, keFormatBGR, Solid(0, 0, 200)));
    ReadWindow(view->Handle());
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{300, 200}, Case{400, 300}, Case{360, 260}, Case{200, 100}}) {
        SetWindowPos(view->Handle(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const Pixels shown = ReadWindow(view->Handle());
        const RECT image{(c.width - 100) / 2, (c.height - 50) / 2, (c.width - 100) / 2 + 100, (c.height - 50) / 2 + 50};
        EXPECT_TRUE(shown.All(image, RGB(200, 0, 0))) << c.width << " x " << c.height;
        const COLORREF window = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
        EXPECT_TRUE(shown.All(RECT{0, 0, c.width, image.top}, window)) << c.width << " x " << c.height;
        EXPECT_TRUE(shown.All(RECT{0, image.bottom, c.width, c.height}, window)) << c.width << " x " << c.height;
        EXPECT_TRUE(shown.All(RECT{0, image.top, image.left, image.bottom}, window)) << c.width << " x " << c.height;
        EXPECT_TRUE(shown.All(RECT{image.right, image.top, c.width, image.bottom}, window)) << c.width << " x " << c.height;
    }
}

TEST_F(ImageView, DisplayModeChoosesWorkingOriginalOrAlpha) {
    Show(Make(400, 300, keFormatBGRA, SolidAlpha(0, 180, 0, 255)));
    source.original = Make(400, 300, keFormatBGRA, SolidAlpha(180, 0, 0, 255));
    CImageBuffer alphaSource = Make(400, 300, keFormatBGRA, SolidAlpha(0, 180, 0, 90));
    struct Case {
        int32_t mode;
        COLORREF colour;
    };
    for (const Case c : {Case{keDisplayWorking, RGB(0, 180, 0)}, Case{keDisplayOriginal, RGB(0, 0, 180)}}) {
        view->SetDisplayMode(c.mode);
        EXPECT_TRUE(ReadWindow(view->Handle()).All(RECT{0, 0, 400, 300}, c.colour)) << c.mode;
    }
    source.working.ShareFrom(alphaSource);
    view->SetDisplayMode(keDisplayAlpha);
    EXPECT_TRUE(ReadWindow(view->Handle()).All(RECT{0, 0, 400, 300}, RGB(90, 90, 90))) << "the alpha as grey";
    EXPECT_EQ(source.working.GetChannelView(), kNoChannelView) << "the working image is handed back as it came";
    EXPECT_EQ(source.working.GetAccessFormat(), keFormatBGRA);

    // Without an image only the window colour shows.
    source.working.Free();
    view->SetDisplayMode(keDisplayWorking);
    EXPECT_TRUE(ReadWindow(view->Handle()).All(RECT{0, 0, 400, 300}, GetSysColor(COLOR_WINDOW) & 0xFFFFFF));
}

// Transparent pixels show the checkerboard anchored at the image's corner; the owner's colours and
// cell size take effect on the next paint.
TEST_F(ImageView, TransparentPixelsShowTheCheckerboardInItsSettings) {
    Show(Make(200, 100, keFormatBGRA, SolidAlpha(0, 0, 0, 0)));
    const RECT image{100, 100, 300, 200};
    struct Case {
        int32_t cell;
        uint32_t colour1, colour2;
    };
    for (const Case c : {Case{10, 0xFFFFFF, 0xC3CDD0}, Case{16, 0x00FF00, 0x800000}, Case{4, 0x202020, 0xF0F0F0}}) {
        ZoomedAlphaStyle style = view->AlphaStyle();
        style.cellSize = c.cell, style.checker1 = c.colour1, style.checker2 = c.colour2;
        view->SetAlphaStyle(style);
        const Pixels shown = ReadWindow(view->Handle());
        // The first cell row starts with colour 2, the second with colour 1.
        for (int band = 0; band < 3; ++band) {
            const int top = image.top + band * c.cell;
            for (int cell = 0; cell < 4; ++cell) {
                const int left = image.left + cell * c.cell;
                const COLORREF want = (band + cell) % 2 == 0 ? c.colour2 : c.colour1;
                EXPECT_TRUE(shown.All(RECT{left, top, left + c.cell, top + c.cell}, want))
                    << "cell " << c.cell << ": band " << band << ", cell " << cell;
            }
        }
        EXPECT_TRUE(shown.All(RECT{0, 0, image.left, image.top}, GetSysColor(COLOR_WINDOW) & 0xFFFFFF));
    }
}

// With a mask, the unselected part is tinted with the overlay colour at its opacity.
TEST_F(ImageView, TheOverlayTintsWhatTheMaskLeavesUnselected) {
    Show(Make(400, 300, keFormatBGR, Solid(255, 255, 255)));
    source.mask = Make(400, 300, keFormatGrey, [](int32_t x, int32_t, uint8_t* p) { *p = x < 200 ? 0 : 255; });
    struct Case {
        uint32_t overlay;
        COLORREF unselected;
    };
    for (const Case c : {Case{0x7F0000FF, RGB(255, 128, 128)}, Case{0xFF00FF00, RGB(0, 255, 0)}, Case{0x00FF0000, RGB(255, 255, 255)}}) {
        ZoomedAlphaStyle style = view->AlphaStyle();
        style.overlay = c.overlay;
        view->SetAlphaStyle(style);
        const Pixels shown = ReadWindow(view->Handle());
        EXPECT_TRUE(shown.All(RECT{0, 0, 200, 300}, c.unselected)) << std::hex << c.overlay;
        EXPECT_TRUE(shown.All(RECT{200, 0, 400, 300}, RGB(255, 255, 255))) << std::hex << c.overlay;
    }
}

}  // namespace
