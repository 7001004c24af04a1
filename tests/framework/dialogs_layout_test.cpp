// The main dialog's geometry: the controls on resize, the panel's place and the minimum size, the
// placement and size it remembers (not while minimised), the preference defaults, and the zoom and
// tooltip texts.
#include <gtest/gtest.h>

#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/dialog_order.h"
#include "framework/dialogs/dialog_text.h"
#include "framework/parameters/typed_parameters.h"

namespace {

constexpr FrameMetrics kFrame{3, 3, 1, 1, 19};  // 8 wide and 27 high around the client

ControlRects TemplateRects() {
    return {{keCtlView, {36, 11, 471, 385}},     {keCtlZoomText, {6, 388, 42, 406}},
            {keCtlProgress, {48, 388, 138, 406}}, {keCtlToolHint, {141, 388, 471, 406}},
            {keCtlOk, {498, 11, 573, 29}},       {keCtlCancel, {498, 31, 573, 49}},
            {keCtlHelp, {498, 52, 573, 70}},     {keCtlPresetLabel, {477, 81, 540, 94}},
            {keCtlPresetCombo, {477, 99, 561, 148}}, {keCtlSavePreset, {560, 97, 582, 120}},
            {keCtlDeletePreset, {584, 97, 606, 120}}, {keCtlPreferences, {3, 354, 33, 385}},
            {keCtlPanel, {477, 125, 607, 406}},  {keCtlToolbar, {6, 11, 26, 350}}};
}

TEST(DialogLayout, ResizeMovesEachControlByItsRule) {
    const ControlRects before = TemplateRects();
    const ControlRects after = LayoutControls(before, 100, 50);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [id, r] : before) {
        const IntRect& moved = after.at(id);
        IntRect expected = r;
        switch (id) {
        case keCtlView: expected = {r.left, r.top, r.right + 100, r.bottom + 50}; break;
        case keCtlZoomText:
        case keCtlProgress:
        case keCtlPreferences: expected = {r.left, r.top + 50, r.right, r.bottom + 50}; break;
        case keCtlToolHint: expected = {r.left, r.top + 50, r.right + 100, r.bottom + 50}; break;
        case keCtlToolbar: break;  // not laid out
        default: expected = {r.left + 100, r.top, r.right + 100, r.bottom}; break;
        }
        EXPECT_EQ(moved, expected) << id;
    }
    // Back to the base size, everything is where it was.
    EXPECT_EQ(LayoutControls(before, 0, 0), before);
    for (const int32_t id : kRememberedControls) EXPECT_NE(LayoutRuleOf(id), ELayoutRule::Stay) << id;
}

TEST(DialogLayout, PanelPlaceAndMinimumSize) {
    const IntRect placeholder{477, 125, 607, 406};
    const IntSize client{618, 418};
    const IntSize defaultWindow{800, 600};
    struct Case {
        const char* what;
        std::optional<IntSize> panel;
        std::optional<int32_t> presetsTop;
        IntRect placed;
        IntSize base, minimum;
    };
    const Case cases[] = {
        // A panel smaller than the placeholder takes the placeholder's size; the default size holds.
        {"small", IntSize{100, 200}, std::nullopt, {477, 125, 607, 406}, {618, 418}, {800, 600}},
        // A wider and taller one: the base widens, the minimum is the client it needs plus the frame.
        {"large", IntSize{400, 600}, std::nullopt, {477, 125, 877, 725}, {888, 418}, {896, 764}},
        // With the presets row off it moves up to the presets label.
        {"no presets", IntSize{100, 200}, 81, {477, 81, 607, 362}, {618, 418}, {800, 600}},
        {"no panel", std::nullopt, std::nullopt, placeholder, client, defaultWindow},
    };
    for (const Case& c : cases) {
        const PanelLayout layout = PlacePanel(placeholder, client, c.panel, c.presetsTop, defaultWindow, kFrame);
        EXPECT_EQ(layout.panel, c.placed) << c.what;
        EXPECT_EQ(layout.base, c.base) << c.what;
        EXPECT_EQ(layout.minimumWindow, c.minimum) << c.what;
    }
    EXPECT_EQ(MinimumTrackingSize({634, 445}, {800, 600}), (IntSize{800, 600}));
    EXPECT_EQ(MinimumTrackingSize({900, 445}, {800, 600}), (IntSize{900, 600}));
}

TEST(DialogLayout, FrameViewKeepsItsMarginsAndTheGripIsATriangle) {
    const ViewMargins margins = MeasureViewMargins({100, 100, 900, 700}, {130, 120, 780, 650});
    EXPECT_EQ(margins.right, 120);
    EXPECT_EQ(margins.bottom, 50);
    EXPECT_EQ(KeepViewMargins({130, 120, 780, 650}, {100, 100, 1000, 750}, margins), (IntRect{130, 120, 880, 700}));
    const std::vector<IntRect> rows = SizeGripRegionRows({4, 4});
    // Row 0 keeps nothing (the whole width is removed), row 3 keeps columns 1 to 3.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (IntRect{3, 1, 4, 2}));
    EXPECT_EQ(rows[2], (IntRect{1, 3, 4, 4}));
    EXPECT_TRUE(SizeGripRegionRows({0, 0}).empty());
}

class DialogPreferences : public ::testing::Test {
protected:
    void SetUp() override { CreatePreferenceParameters(prefs, IntRect{0, 0, 1280, 1024}, {800, 600}); }
    int32_t Value(int32_t id) const { return prefs.GetParameter(id)->GetInteger(); }
    CParameterSet prefs{"GenericCommand"};
};

TEST_F(DialogPreferences, DefaultsCentreTheDefaultSizeOnTheScreen) {
    struct Case {
        int32_t id;
        const char* name;
        uint32_t value;
    };
    for (const Case c : {Case{kePrefPlacementLeft, "DialogPlacementLeft", 240}, Case{kePrefPlacementTop, "DialogPlacementTop", 212},
                         Case{kePrefDialogWidth, "DialogWidth", 800}, Case{kePrefDialogHeight, "DialogHeight", 600},
                         Case{kePrefDialogMaximized, "DialogMaximized", 0},
                         Case{kePrefCheckerMatte1, "CheckerMatte1", 0xFFFFFF}, Case{kePrefCheckerMatte2, "CheckerMatte2", 0xC3CDD0},
                         Case{kePrefSelectionMatte, "SelectionMatte", 0x800000FF}, Case{kePrefCheckerSize, "CheckerSize", 16},
                         Case{kePrefCustomMatteColor, "CustomMatteColor", 0x8CA05A}}) {
        const CGenericParameter* parameter = prefs.GetParameter(c.id);
        ASSERT_NE(parameter, nullptr) << c.name;
        EXPECT_EQ(parameter->GetName(), c.name);
        const uint32_t value = parameter->GetKind() == keParamKindColor ? parameter->GetColor() : uint32_t(parameter->GetInteger());
        EXPECT_EQ(value, c.value) << c.name;
    }
    // On a screen smaller than the default size the placement is 0, not negative.
    CParameterSet small;
    CreatePreferenceParameters(small, IntRect{0, 0, 640, 480}, {800, 600});
    EXPECT_EQ(small.GetParameter(kePrefPlacementLeft)->GetInteger(), 0);
    EXPECT_EQ(small.GetParameter(kePrefPlacementTop)->GetInteger(), 0);
    // The cell size stays in 4..32.
    prefs.GetParameter(kePrefCheckerSize)->SetInteger(2);
    EXPECT_EQ(Value(kePrefCheckerSize), 4);
}

TEST_F(DialogPreferences, OpensAtTheStoredPlacementRaisedToTheMinimum) {
    EXPECT_EQ(InitialWindowRect(prefs, {800, 600}), (IntRect{240, 212, 1040, 812}));  // first use
    EXPECT_EQ(InitialWindowRect(prefs, {896, 764}), (IntRect{240, 212, 1136, 976}));  // a panel that needs more
    prefs.GetParameter(kePrefPlacementLeft)->SetInteger(10);
    prefs.GetParameter(kePrefDialogWidth)->SetInteger(500);  // smaller than the minimum
    prefs.GetParameter(kePrefDialogHeight)->SetInteger(700);
    EXPECT_EQ(InitialWindowRect(prefs, {800, 600}), (IntRect{10, 212, 810, 912}));
}

TEST_F(DialogPreferences, MoveAndSizeAreStoredOnlyInTheNormalState) {
    StorePlacement(prefs, {104, 127}, kFrame, EWindowState::Normal);
    EXPECT_EQ(Value(kePrefPlacementLeft), 100);
    EXPECT_EQ(Value(kePrefPlacementTop), 104);
    StoreSize(prefs, {718, 468}, kFrame, EWindowState::Normal);  // the template's client grown by (100, 50)
    EXPECT_EQ(Value(kePrefDialogWidth), 726);
    EXPECT_EQ(Value(kePrefDialogHeight), 495);
    EXPECT_FALSE(InitiallyMaximised(prefs));
    // A minimised window moves far off and has no client area: nothing is stored.
    StorePlacement(prefs, {-32000, -32000}, kFrame, EWindowState::Minimised);
    StoreSize(prefs, {0, 0}, kFrame, EWindowState::Minimised);
    // Maximised, it covers the work area: only that it is maximised is stored, so that it reopens
    // maximised over the size it is restored to.
    StorePlacement(prefs, {4, 23}, kFrame, EWindowState::Maximised);
    StoreSize(prefs, {1272, 997}, kFrame, EWindowState::Maximised);
    EXPECT_EQ(Value(kePrefPlacementLeft), 100);
    EXPECT_EQ(Value(kePrefPlacementTop), 104);
    EXPECT_EQ(Value(kePrefDialogWidth), 726);
    EXPECT_EQ(Value(kePrefDialogHeight), 495);
    EXPECT_TRUE(InitiallyMaximised(prefs));
    EXPECT_EQ(InitialWindowRect(prefs, {700, 400}), (IntRect{100, 104, 826, 599}));
    // Closed while maximised, the placement's restored rectangle is stored; restored, it is normal again.
    StoreRestoredRect(prefs, {30, 40, 930, 700});
    EXPECT_EQ(InitialWindowRect(prefs, {700, 400}), (IntRect{30, 40, 930, 700}));
    StoreSize(prefs, {892, 633}, kFrame, EWindowState::Normal);
    EXPECT_FALSE(InitiallyMaximised(prefs));
}

TEST(DialogPlacement, AWindowOffEveryWorkAreaMovesOntoTheNearest) {
    const IntRect primary{0, 0, 1200, 900};
    const IntRect withTaskbar{0, 0, 1200, 860};
    const IntRect leftMonitor{-1280, 100, 0, 1124};
    const IntRect offsetWork{60, 30, 1920, 1080};  // a taskbar on the left and one at the top
    struct Case {
        const char* what;
        IntRect window;
        std::vector<IntRect> areas;
        IntRect placed;
    };
    const Case cases[] = {
        {"inside stays", {100, 50, 900, 650}, {primary}, {100, 50, 900, 650}},
        {"filling the area exactly stays", {0, 0, 1200, 900}, {primary}, {0, 0, 1200, 900}},
        {"a corner showing moves in", {1150, 880, 1950, 1480}, {primary}, {400, 300, 1200, 900}},
        {"below the taskbar moves up", {100, 500, 900, 1100}, {withTaskbar}, {100, 260, 900, 860}},
        {"left of the work area moves right", {10, 10, 810, 610}, {offsetWork}, {60, 30, 860, 630}},
        {"far away moves to the nearest edge", {5000, 200, 5800, 800}, {primary}, {400, 200, 1200, 800}},
        {"above and left moves to the corner", {-900, -700, -100, -100}, {primary}, {0, 0, 800, 600}},
        {"wider than the area keeps its left edge in", {300, 10, 1500, 610}, {{0, 0, 1000, 700}},
         {0, 10, 1200, 610}},
        {"higher than the area keeps its top edge in", {10, 50, 810, 950}, {{0, 0, 1000, 700}}, {10, 0, 810, 900}},
        {"too wide for either and at the edge of one stays", {0, 100, 1500, 700}, {{0, 0, 1000, 900}, {0, 900, 1400, 2000}},
         {0, 100, 1500, 700}},
        {"inside the second monitor stays", {-1000, 200, -200, 800}, {primary, leftMonitor}, {-1000, 200, -200, 800}},
        {"across two monitors goes where most of it is", {-300, 200, 500, 800}, {primary, leftMonitor},
         {0, 200, 800, 800}},
        {"mostly on the left one goes there", {-600, 200, 200, 800}, {primary, leftMonitor}, {-800, 200, 0, 800}},
        {"off both goes to the nearer", {-1900, 1200, -1100, 1800}, {primary, leftMonitor}, {-1280, 524, -480, 1124}},
        {"empty work areas are no place", {5000, 5000, 5800, 5600}, {{0, 0, 0, 0}, primary}, {400, 300, 1200, 900}},
        {"without work areas it stays", {5000, 5000, 5800, 5600}, {}, {5000, 5000, 5800, 5600}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceOnWorkArea(c.window, c.areas), c.placed) << c.what;
}

// The default placement centres on the work area's rectangle, not only on its size.
TEST(DialogPlacement, FirstUseCentresOnTheWorkAreaRectangle) {
    CParameterSet prefs("GenericCommand");
    CreatePreferenceParameters(prefs, IntRect{60, 30, 1920, 1080}, {800, 600});
    EXPECT_EQ(InitialWindowRect(prefs, {800, 600}), (IntRect{590, 255, 1390, 855}));
    EXPECT_EQ(PlaceOnWorkArea(InitialWindowRect(prefs, {800, 600}), {IntRect{60, 30, 1920, 1080}}),
              (IntRect{590, 255, 1390, 855}));
}

// A registry with one value deleted and one of the wrong type: each of them falls back alone, every
// other value loads, the dialog's rectangle lies on the work area, and a close that changed nothing
// writes nothing.
TEST(DialogPlacement, DamagedPreferencesFallBackOneByOne) {
    const IntRect area{0, 0, 1200, 900};
    CMemoryRegistry registry;
    {
        CParameterSet stored("Velmora");
        CreatePreferenceParameters(stored, area, {800, 600});
        stored.GetParameter(kePrefPlacementLeft)->SetInteger(1150);
        stored.GetParameter(kePrefPlacementTop)->SetInteger(880);
        stored.GetParameter(kePrefDialogWidth)->SetInteger(850);
        stored.GetParameter(kePrefDialogHeight)->SetInteger(640);
        stored.GetParameter(kePrefDialogMaximized)->SetBoolean(true);
        stored.GetParameter(kePrefCheckerMatte1)->SetColor(0x101010u);
        stored.GetParameter(kePrefCheckerMatte2)->SetColor(0x202020u);
        stored.GetParameter(kePrefSelectionMatte)->SetColor(0x40303030u);
        stored.GetParameter(kePrefCheckerSize)->SetInteger(8);
        stored.GetParameter(kePrefCustomMatteColor)->SetColor(0x505050u);
        ASSERT_EQ(stored.SaveToRegistry(registry), 0);
    }
    CMemoryRegistry::Values& values = registry.KeyValues("Velmora");
    values.erase("DialogPlacementLeft");
    const RegistryValue text{keRegString, {'8', 0}};
    values["CheckerSize"] = text;
    values["CheckerMatte2"] = RegistryValue{keRegDword, {0, 0, 0, 1}};  // out of its range: the default
    const CMemoryRegistry::Values before = values;

    CParameterSet prefs("Velmora");
    CreatePreferenceParameters(prefs, area, {800, 600});
    EXPECT_EQ(prefs.LoadFromRegistry(registry), kRegistryFailed);
    EXPECT_EQ(prefs.GetParameter(kePrefPlacementLeft)->GetInteger(), 200);  // centred
    EXPECT_EQ(prefs.GetParameter(kePrefPlacementTop)->GetInteger(), 880);
    EXPECT_EQ(prefs.GetParameter(kePrefDialogWidth)->GetInteger(), 850);
    EXPECT_EQ(prefs.GetParameter(kePrefDialogHeight)->GetInteger(), 640);
    EXPECT_TRUE(InitiallyMaximised(prefs));
    EXPECT_EQ(prefs.GetParameter(kePrefCheckerMatte1)->GetColor(), 0x101010u);
    EXPECT_EQ(prefs.GetParameter(kePrefCheckerMatte2)->GetColor(), 0xC3CDD0u);
    EXPECT_EQ(prefs.GetParameter(kePrefSelectionMatte)->GetColor(), 0x40303030u);
    EXPECT_EQ(prefs.GetParameter(kePrefCheckerSize)->GetInteger(), 16);
    EXPECT_EQ(prefs.GetParameter(kePrefCustomMatteColor)->GetColor(), 0x505050u);
    EXPECT_EQ(PlaceOnWorkArea(InitialWindowRect(prefs, {800, 600}), {area}), (IntRect{200, 260, 1050, 900}));

    ASSERT_EQ(prefs.SaveChangesToRegistry(registry), 0);
    EXPECT_EQ(values, before);
    prefs.GetParameter(kePrefCheckerSize)->SetInteger(12);
    ASSERT_EQ(prefs.SaveChangesToRegistry(registry), 0);
    EXPECT_EQ(values.at("CheckerSize").type, keRegDword);
    EXPECT_EQ(values.count("DialogPlacementLeft"), 0u);
    EXPECT_EQ(values.at("CheckerMatte2").bytes, (std::vector<uint8_t>{0, 0, 0, 1}));
}

TEST(DialogText, ZoomTitleTruncatesThePercentage) {
    struct Case {
        double zoom;
        const wchar_t* title;
    };
    for (const Case c : {Case{0.5, L"Velmora [50%]"}, Case{1.0 / 3, L"Velmora [33%]"}, Case{2.0 / 3, L"Velmora [66%]"},
                         Case{0.1, L"Velmora [10%]"}, Case{1.5, L"Velmora [150%]"}, Case{10.0, L"Velmora [1000%]"},
                         Case{0.37, L"Velmora [37%]"}})
        EXPECT_EQ(ZoomTitleText(L"Velmora", c.zoom), c.title) << c.zoom;
    EXPECT_EQ(ZoomPercentText(1.0 / 7), L"14%");
}

TEST(DialogText, TooltipCopyLeavesRoomForTheTerminator) {
    struct Case {
        std::size_t length;
        std::size_t copied;
    };
    for (const Case c : {Case{0, 0}, Case{10, 10}, Case{79, 79}, Case{80, 79}, Case{200, 79}}) {
        char narrow[kTooltipTextCapacity + 1];
        wchar_t wide[kTooltipTextCapacity + 1];
        std::fill(std::begin(narrow), std::end(narrow), '#');
        std::fill(std::begin(wide), std::end(wide), L'#');
        const std::string text(c.length, 'a');
        const std::wstring wideText(c.length, L'a');
        EXPECT_EQ(CopyTooltipText(std::string_view(text), narrow, kTooltipTextCapacity), c.copied);
        EXPECT_EQ(CopyTooltipText(std::wstring_view(wideText), wide, kTooltipTextCapacity), c.copied);
        EXPECT_EQ(std::string(narrow), text.substr(0, c.copied));
        EXPECT_EQ(std::wstring(wide), wideText.substr(0, c.copied));
        EXPECT_EQ(narrow[kTooltipTextCapacity], '#');  // nothing past the buffer
        EXPECT_EQ(wide[kTooltipTextCapacity], L'#');
    }
    char none = '#';
    EXPECT_EQ(CopyTooltipText(std::string_view("abc"), &none, 0), 0u);
    EXPECT_EQ(none, '#');
}

}  // namespace

// A small dialog opened from the main one goes over its middle, and stays on the work area when
// the owner sits against an edge or is smaller than it.
TEST(DialogOrder, CentredOnOwnerInsideTheWorkArea) {
    const IntRect work{0, 0, 1280, 1000};
    const IntSize size{300, 100};
    struct Case {
        IntRect owner;
        IntRect expected;
    };
    const Case cases[] = {
        {{240, 200, 1040, 800}, {490, 450, 790, 550}},     // centred
        {{241, 200, 1040, 801}, {490, 450, 790, 550}},     // odd sizes round towards the top-left
        {{-700, 300, 100, 700}, {0, 450, 300, 550}},       // owner partly off the left edge
        {{1100, 950, 1900, 1550}, {980, 900, 1280, 1000}}, // off the right and bottom edges
        {{500, 500, 600, 550}, {400, 475, 700, 575}},      // an owner smaller than the dialog
    };
    for (const Case& c : cases) {
        const IntRect placed = CentredOnOwner(c.owner, size, work);
        EXPECT_EQ(placed.left, c.expected.left);
        EXPECT_EQ(placed.top, c.expected.top);
        EXPECT_EQ(placed.Width(), size.width);
        EXPECT_EQ(placed.Height(), size.height);
    }
    // Larger than the work area: its top-left corner stays on it.
    const IntRect huge = CentredOnOwner({0, 0, 800, 600}, {2000, 1200}, work);
    EXPECT_EQ(huge.left, 0);
    EXPECT_EQ(huge.top, 0);
}

