// The preferences pages' plain logic: which pages show, how the dialog grows for them, what each
// page reads and writes in the preference set, the scheme match, the previews' arithmetic and the
// view settings; and the tool palette's one checked tool.
#include <gtest/gtest.h>

#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/preference_pages.h"
#include "framework/dialogs/tool_palette.h"
#include "framework/parameters/typed_parameters.h"

namespace {

class Preferences : public ::testing::Test {
protected:
    void SetUp() override { CreatePreferenceParameters(prefs, IntRect{0, 0, 1280, 1024}, {800, 600}); }
    uint32_t Colour(int32_t id) const { return prefs.GetParameter(id)->GetColor(); }
    CParameterSet prefs{"GenericCommand"};
    CMemoryRegistry registry;
};

TEST(PreferencePages, DefaultPagesOrTheFirstTwoKnownIds) {
    const PreferencePage transparency = kPreferencePages[0], selection = kPreferencePages[1];
    EXPECT_EQ(transparency.title, L"Transparency");
    EXPECT_EQ(selection.templateId, 113);
    EXPECT_EQ(PreferencePagesToShow(nullptr), (std::vector<PreferencePage>{transparency, selection}));
    struct Case {
        std::vector<int32_t> ids;  // zero-terminated by the test
        std::vector<PreferencePage> pages;
    };
    const Case cases[] = {
        {{113}, {selection}},
        {{113, 114}, {selection, transparency}},
        {{7, 114, 9}, {transparency}},
        {{}, {}},
        {{113, 113, 114}, {selection, selection}},  // at most two are used
        {{113, 0, 114}, {selection}},               // the list ends at its zero
    };
    for (const Case& c : cases) {
        std::vector<int32_t> ids = c.ids;
        ids.push_back(0);
        EXPECT_EQ(PreferencePagesToShow(ids.data()), c.pages) << ids.size();
    }
    // An unterminated list is read no further than 32 entries.
    std::vector<int32_t> unknown(kMaxPreferencePages, 7);
    EXPECT_TRUE(PreferencePagesToShow(unknown.data()).empty());
}

TEST(PreferencePages, TheDialogGrowsOnceForItsLargestPage) {
    const IntSize placeholder{300, 200};
    struct Case {
        std::vector<IntSize> pages;
        IntSize growth;
    };
    for (const Case& c : {Case{{{310, 220}, {310, 220}}, {10, 20}}, Case{{{280, 150}}, {0, 0}},
                          Case{{{320, 190}, {290, 260}}, {20, 60}}, Case{{}, {0, 0}}})
        EXPECT_EQ(PreferencesDialogGrowth(c.pages, placeholder), c.growth);
}

TEST_F(Preferences, SelectionPageRoundTripsItsOpacity) {
    EXPECT_EQ(LoadSelectionPage(nullptr), (SelectionPageValues{0, 0}));
    const SelectionPageValues loaded = LoadSelectionPage(&prefs);
    EXPECT_EQ(loaded, (SelectionPageValues{0x0000FF, 50}));  // 0x800000FF: red at 50 %
    ApplySelectionPage(prefs, loaded, registry);
    EXPECT_EQ(Colour(kePrefSelectionMatte), 0x800000FFu);  // unchanged by OK
    EXPECT_TRUE(registry.HasKey("GenericCommand"));

    struct Case {
        int32_t percent;
        uint32_t alpha;
    };
    for (const Case c : {Case{0, 0}, Case{100, 255}, Case{50, 128}, Case{1, 3}, Case{99, 252}, Case{-5, 0}, Case{150, 255}})
        EXPECT_EQ(AlphaOfOpacityPercent(c.percent), c.alpha) << c.percent;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        const int32_t percent = OpacityPercentOfAlpha(alpha);
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        EXPECT_EQ(OpacityPercentOfAlpha(AlphaOfOpacityPercent(percent)), percent) << alpha;
    }
    ApplySelectionPage(prefs, {0x00FF00, 100}, registry);
    EXPECT_EQ(Colour(kePrefSelectionMatte), 0xFF00FF00u);
    EXPECT_EQ(SelectionPageDefaults(prefs), (SelectionPageValues{0x0000FF, 50}));
}

TEST(PreferencePages, SelectionPreviewMixesOverGrey) {
    struct Case {
        SelectionPageValues values;
        uint32_t colour;
    };
    for (const Case c : {Case{{0x0000FF, 100}, 0x0000FF}, Case{{0x0000FF, 0}, 0xC8C8C8}, Case{{0x0000FF, 50}, 0x6464E3},
                         Case{{0xFFFFFF, 33}, 0xDADADA}})
        EXPECT_EQ(SelectionPreviewColour(c.values), c.colour) << c.values.opacity;
    EXPECT_EQ(SelectionPreviewInnerSquare({10, 20, 110, 60}), (IntRect{35, 30, 85, 50}));
}

TEST_F(Preferences, TransparencyPageSchemesAndReset) {
    EXPECT_EQ(LoadTransparencyPage(nullptr), (TransparencyPageValues{0, 0, 16}));
    struct Case {
        uint32_t colour1, colour2;
        int scheme;
    };
    for (const Case c : {Case{0xFFFFFF, 0xC0C0C0, 0}, Case{0xC0C0C0, 0x808080, 1}, Case{0x808080, 0x404040, 2},
                         Case{0x808080, 0xC0C0C0, -1}, Case{0xFFFFFF, 0xC3CDD0, -1}})
        EXPECT_EQ(MatchingCheckerScheme(c.colour1, c.colour2), c.scheme);
    EXPECT_EQ(kCheckerSchemes[1].name, L"Medium Grey");

    ApplyTransparencyPage(prefs, {0xC0C0C0, 0x808080, 40}, registry);
    const TransparencyPageValues stored = LoadTransparencyPage(&prefs);
    EXPECT_EQ(stored, (TransparencyPageValues{0xC0C0C0, 0x808080, 32}));  // the parameter clamps the size
    EXPECT_TRUE(registry.HasKey("GenericCommand"));
    const TransparencyPageValues reset = TransparencyPageDefaults(prefs);
    EXPECT_EQ(reset, (TransparencyPageValues{0xFFFFFF, 0xC3CDD0, 16}));
    EXPECT_EQ(MatchingCheckerScheme(reset.colour1, reset.colour2), -1);
}

TEST(PreferencePages, CheckerPreviewCellsMeetAndAlternate) {
    const std::vector<CheckerCell> cells = CheckerPreviewCells({10, 10, 20, 18}, 4);
    ASSERT_EQ(cells.size(), 6u);  // 3 columns (4, 4, 2) x 2 rows (4, 4)
    EXPECT_EQ(cells[0].rect, (IntRect{10, 10, 15, 15}));
    EXPECT_TRUE(cells[0].firstColour);
    EXPECT_FALSE(cells[1].firstColour);
    EXPECT_EQ(cells[2].rect, (IntRect{18, 10, 21, 15}));  // clipped at the right, one pixel larger
    EXPECT_TRUE(cells[2].firstColour);
    EXPECT_FALSE(cells[3].firstColour);  // row 1 starts with colour 2
    EXPECT_EQ(cells[5].rect, (IntRect{18, 14, 21, 19}));
    EXPECT_TRUE(CheckerPreviewCells({10, 10, 20, 18}, 0).empty());
}

TEST_F(Preferences, ViewTakesTheCheckerboardAndOverlay) {
    ZoomedAlphaStyle style = ViewStyleFromPreferences(prefs);
    EXPECT_EQ(style.cellSize, 16);
    EXPECT_EQ(style.overlay, 0x800000FFu);
    EXPECT_EQ(style.checker1, 0xFFFFFFu);
    EXPECT_EQ(style.checker2, 0xC3CDD0u);
    ApplyTransparencyPage(prefs, {0x808080, 0x404040, 4}, registry);
    ApplySelectionPage(prefs, {0x00FF00, 100}, registry);
    style = ViewStyleFromPreferences(prefs);
    EXPECT_EQ(style.cellSize, 4);
    EXPECT_EQ(style.overlay, 0xFF00FF00u);
    EXPECT_EQ(style.checker1, 0x808080u);
    // The preferences persist: a set loaded from the registry holds the same values.
    CParameterSet again("GenericCommand");
    CreatePreferenceParameters(again, IntRect{0, 0, 1280, 1024}, {800, 600});
    ASSERT_EQ(again.LoadFromRegistry(registry), 0);
    EXPECT_EQ(ViewStyleFromPreferences(again).overlay, 0xFF00FF00u);
    EXPECT_EQ(ViewStyleFromPreferences(again).cellSize, 4);
}

TEST(ToolPalette, AClickChecksExactlyTheClickedTool) {
    CToolPaletteState palette;
    EXPECT_EQ(kPaletteTools[palette.Checked()].control, 1039);  // the eraser at start
    struct Case {
        int32_t control;
        int32_t command;
        std::size_t checked;
    };
    for (const Case c : {Case{1043, 32805, 5}, Case{1043, 32805, 5}, Case{1026, 32776, 0}, Case{4242, 0, 0},
                         Case{1037, 32777, 1}}) {
        EXPECT_EQ(palette.Click(c.control), c.command) << c.control;
        for (std::size_t tool = 0; tool < kPaletteTools.size(); ++tool)
            EXPECT_EQ(palette.IsChecked(tool), tool == c.checked) << c.control;
    }
    for (const PaletteTool& tool : kPaletteTools) {
        EXPECT_GE(tool.command, 32776);  // all are tool commands of the view
        EXPECT_LE(tool.command, 33776);
    }
}

}  // namespace
