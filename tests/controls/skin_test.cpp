#include <gtest/gtest.h>

#include "art_fixture.h"
#include "controls/checkbox/check_box_layout.h"
#include "controls/skin/skin_manager.h"
#include "controls/skin/visual_state.h"
#include "controls/slider/slider_geometry.h"

namespace {

TEST(SkinManager, ComponentsByRegisteredNameOnceAndLoadedOnce) {
    ArtFixture art;
    CSkinManager manager;
    EXPECT_EQ(manager.GetComponent("CSSliderCtrlSkin"), nullptr);  // never registered
    manager.RegisterComponent("CSSliderCtrlSkin");
    manager.RegisterComponent("NoSuchSkin");
    ISkinComponent* first = manager.GetComponent("CSSliderCtrlSkin");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    const int lookups = art.Lookups();
    EXPECT_EQ(manager.GetComponent("CSSliderCtrlSkin"), first);
    EXPECT_EQ(art.Lookups(), lookups);  // the art was not loaded again
    manager.ResetToBuiltIn();
    EXPECT_EQ(manager.GetComponent("CSSliderCtrlSkin"), first);
    EXPECT_EQ(art.Lookups(), lookups);
    EXPECT_EQ(manager.GetComponent("NoSuchSkin"), nullptr);  // a class nobody can make

    manager.DeleteComponents();
    ISkinComponent* again = manager.GetComponent("CSSliderCtrlSkin");
    ASSERT_NE(again, nullptr);
    EXPECT_GT(art.Lookups(), lookups);
}

TEST(SkinManager, SkinFilesAreNotRead) {
    CSkinManager manager;
    EXPECT_TRUE(manager.LoadSkin(""));  // the built-in skin's empty name
    EXPECT_FALSE(manager.LoadSkin("Blue.ini"));
    manager.SetIniClass("ISkinIni");
    EXPECT_FALSE(manager.LoadSkin("Blue.ini"));
    EXPECT_TRUE(manager.IsBuiltIn());
    EXPECT_EQ(manager.DisplayName(), "Default");
}

TEST(SkinComponents, BuiltInArtPointsIntoTheResources) {
    ArtFixture art;
    CSSliderCtrlSkin slider;
    EXPECT_TRUE(slider.LoadBuiltIn());
    EXPECT_EQ(slider.Normal().track.left.pixels, art.Get("RAW", 129).data());
    EXPECT_EQ(slider.Normal().track.right.pixels, art.Get("RAW", 131).data());
    EXPECT_EQ(slider.Normal().track.middle.pixels, art.Get("RAW", 130).data());
    EXPECT_EQ(slider.Highlighted().thumb.pixels, art.Get("RAW", 136).data());
    EXPECT_FALSE(slider.LoadTicks());  // the module has no tick art

    CSCheckBoxCtrlSkin box;
    EXPECT_TRUE(box.LoadBuiltIn());
    EXPECT_EQ(box.GetState(keCheckArtPressed).mark.pixels, art.Get("RAW", 144).data());
    EXPECT_EQ(CheckBoxImageRect(box), (IntRect{0, 0, 16, 16}));

    CSGraphCtrlSkin graph;
    EXPECT_TRUE(graph.LoadBuiltIn());
    EXPECT_TRUE(graph.IsLoaded());
    EXPECT_EQ(graph.Background(1).width, 48);
}

TEST(SkinComponents, MissingOrShortArt) {
    ArtFixture art;
    art.Remove("RAW", 135);
    std::vector<uint8_t> shortBox = art.Get("RAW", 140);
    shortBox.resize(shortBox.size() - 1);
    art.Put("RAW", 140, shortBox);
    art.Remove("RAW", 138);

    CSSliderCtrlSkin slider;
    EXPECT_FALSE(slider.LoadBuiltIn());
    EXPECT_TRUE(slider.IsLoaded());  // marked loaded all the same
    EXPECT_EQ(slider.Normal().thumb.pixels, nullptr);
    EXPECT_NE(slider.Highlighted().thumb.pixels, nullptr);

    CSCheckBoxCtrlSkin box;
    EXPECT_FALSE(box.LoadBuiltIn());
    EXPECT_TRUE(box.IsLoaded());
    EXPECT_TRUE(box.GetState(keCheckArtHighlighted).box.IsEmpty());

    CSGraphCtrlSkin graph;
    EXPECT_FALSE(graph.LoadBuiltIn());
    EXPECT_FALSE(graph.IsLoaded());

    slider.Unload();
    EXPECT_FALSE(slider.IsLoaded());
    EXPECT_FALSE(slider.IsDefault());
}

TEST(VisualState, PrecedenceArtAndOpacity) {
    struct Case {
        bool enabled, focused, hot;
        EVisualState state;
        bool highlighted;
    } cases[] = {
        {true, false, false, keVisualNormal, false}, {true, true, false, keVisualFocused, true},
        {true, false, true, keVisualHot, true},      {true, true, true, keVisualFocused, true},
        {false, true, true, keVisualDisabled, false},
    };
    for (const Case& c : cases) {
        const EVisualState state = VisualState(c.enabled, c.focused, c.hot);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(UsesHighlightedArt(state), c.highlighted);
    }
    EXPECT_EQ(ArtOpacity(keVisualDisabled), 0.4);
    EXPECT_EQ(ArtOpacity(keVisualHot), 1.0);
    EXPECT_EQ(CheckBoxArt(keVisualNormal, true), keCheckArtPressed);
    EXPECT_EQ(CheckBoxArt(keVisualHot, false), keCheckArtHighlighted);
    EXPECT_EQ(CheckBoxArt(keVisualDisabled, false), keCheckArtNormal);
}

TEST(InPlaceSize, GrowsToTheItemUnlessFixed) {
    struct Case {
        ControlSize preferred;
        bool fixedWidth, fixedHeight;
        ControlSize size;
    } cases[] = {
        {{60, 24}, false, false, {100, 24}},
        {{60, 24}, true, true, {60, 24}},
        {{60, 24}, true, false, {60, 24}},
        {{-1, -1}, false, false, {100, 20}},  // the base's "no preference"
        {{-1, -1}, true, true, {100, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(InPlaceSize(c.preferred, {100, 20}, c.fixedWidth, c.fixedHeight), c.size);
}

TEST(CheckBoxLayout, SizeCaptionAndFocus) {
    EXPECT_EQ(CheckBoxPreferredSize({0, 0, 16, 16}, {52, 13}), (ControlSize{70, 16}));
    EXPECT_EQ(CheckBoxPreferredSize({0, 0, 16, 16}, {52, 18}), (ControlSize{70, 18}));
    const CheckBoxLayout layout = LayoutCheckBox({0, 0, 70, 16}, {52, 13});
    EXPECT_EQ(layout.caption, (IntRect{18, 0, 70, 13}));
    EXPECT_EQ(layout.focus, (IntRect{17, 0, 70, 16}));
}

}  // namespace
