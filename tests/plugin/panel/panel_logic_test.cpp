// The panel's timer and OK decisions over a real command and final pass, with the windows
// recorded: what a firing writes, when a preview starts, and that OK never closes over a result of
// older settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialogs/tool_view_commands.h"
#include "framework/parameters/registry.h"
#include "plugin/panel/panel_logic.h"

namespace {

class RecordedWindows final : public IPanelWindows {
public:
    void ArmPanelTimer(unsigned delayMs) override { events.push_back("arm " + std::to_string(delayMs)); }
    void KillPanelTimer() override { events.push_back("kill"); }
    void DeselectPreset() override { events.push_back("deselect"); }
    bool StartPreview() override {
        events.push_back("preview");
        return previewStarts;
    }
    void RepaintView() override { events.push_back("repaint"); }
    void CommitPendingEdits() override {
        if (commitEdits) commitEdits();
    }

    int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    std::vector<std::string> events;
    bool previewStarts = true;
    std::function<void()> commitEdits;
};

constexpr IntRect kWholeArea{0, 0, 64, 48};

// A panel over a fresh command (parameters at their defaults: strength 50) as an opened dialog has it.
struct PanelRig {
    PanelRig() : command(registry), logic(command, finalPass, windows) {
        logic.SetRunWithoutDialog(false);
        logic.LoadFromParameters(false);
    }

    int32_t Parameter(int32_t id) const { return command.Parameters().GetParameter(id)->GetInteger(); }
    PanelSettings With(const std::function<void(PanelSettings&)>& change) const {
        PanelSettings next = logic.Settings();
        change(next);
        return next;
    }
    // A finished whole-image preview of the current parameters.
    void ProcessWholeArea() { command.SetProcessedRect(kWholeArea); }

    CMemoryRegistry registry;
    CNoiseFilterCommand command;
    CFinalPass finalPass;
    RecordedWindows windows;
    CNoisePanelLogic logic;
};

TEST(PanelLogic, TimerFiringStartsPreviewOnlyForAChangeOrTheOpening) {
    struct Case {
        const char* name;
        std::function<void(PanelRig&)> steps;
        bool preview;
        int32_t strengthWritten;  // parameter 2 afterwards (50 by default)
        bool deselected;
    };
    const Case cases[] = {
        {"opening: a preview, nothing written", [](PanelRig& t) { t.logic.OnOpened(); }, true, 50, false},
        {"a change is written and previewed",
         [](PanelRig& t) { t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 70; })); }, true, 70,
         true},
        {"moved and back within the delay: nothing",
         [](PanelRig& t) {
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 70; }));
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 50; }));
         },
         false, 50, false},
        {"the pattern changed: previewed with the settings as they are",
         [](PanelRig& t) { t.logic.OnPatternChanged(); }, true, 50, true},
        {"a change after the opening replaces its first firing",
         [](PanelRig& t) {
             t.logic.OnOpened();
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 20; }));
         },
         true, 20, true},
        {"fine details on", [](PanelRig& t) { t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.adjustFineDetails = 1; })); },
         true, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig t;
        c.steps(t);
        EXPECT_TRUE(t.logic.TimerArmed());
        t.logic.OnTimer();
        EXPECT_FALSE(t.logic.TimerArmed());
        EXPECT_EQ(t.windows.Count("preview"), c.preview ? 1 : 0);
        EXPECT_EQ(t.Parameter(keParamStrength), c.strengthWritten);
        EXPECT_EQ(t.windows.Count("deselect"), c.deselected ? 1 : 0);
        EXPECT_FALSE(t.logic.ForcePending());
    }
}

TEST(PanelLogic, EveryRestartArmsTheDelayAndAsksTheViewAgain) {
    PanelRig t;
    t.command.SetRequestedRect({1, 2, 30, 40});
    t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.blending = 10; }));
    EXPECT_EQ(t.windows.events, (std::vector<std::string>{"kill", "arm 200", "repaint"}));
    EXPECT_TRUE(t.command.RequestedRect().IsEmpty());
    t.windows.events.clear();
    EXPECT_FALSE(t.logic.ChangeSettings(t.logic.Settings()));  // the same values: no restart
    EXPECT_TRUE(t.windows.events.empty());
}

TEST(PanelLogic, NoPreviewAndNoWriteWhileTheFinalPassIsPending) {
    PanelRig t;
    EXPECT_FALSE(t.finalPass.CanClose(true, [] { return true; }));
    ASSERT_TRUE(t.finalPass.IsPending());
    t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 90; }));
    t.windows.events.clear();
    t.logic.OnTimer();
    EXPECT_EQ(t.windows.Count("preview"), 0);
    EXPECT_EQ(t.Parameter(keParamStrength), 50);
    EXPECT_TRUE(t.logic.TimerArmed());  // the change waits for the pass to end
    EXPECT_FALSE(t.logic.CanClose(kWholeArea));
    EXPECT_EQ(t.windows.Count("preview"), 0);

    t.finalPass.OnRunFailed();
    t.logic.OnTimer();
    EXPECT_EQ(t.windows.Count("preview"), 1);
    EXPECT_EQ(t.Parameter(keParamStrength), 90);
}

TEST(PanelLogic, SpeckleSizeReachesTheParametersOdd) {
    PanelRig t;
    t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.speckleSize = 8; }));
    EXPECT_EQ(t.logic.Settings().speckleSize, 9);
    t.logic.OnTimer();
    EXPECT_EQ(t.Parameter(keParamSpeckleSize), 9);

    // An even stored value (an old preset, a host's descriptor) is shown odd and written so at
    // once, before the preset's preview or OK reads the parameters; whatever was processed is not
    // of that size.
    for (const bool presetLoaded : {true, false}) {
        t.command.Parameters().GetParameter(keParamSpeckleSize)->SetInteger(4);
        t.ProcessWholeArea();
        t.logic.LoadFromParameters(presetLoaded);
        EXPECT_EQ(t.logic.Settings().speckleSize, 5);
        EXPECT_EQ(t.Parameter(keParamSpeckleSize), 5);
        EXPECT_TRUE(t.command.NeedsProcessing(kWholeArea));
    }
}

// OK after a change must not close over the result of the settings before it.
TEST(PanelLogic, CanCloseOnlyOverAResultOfTheCurrentSettings) {
    struct Case {
        const char* name;
        std::function<void(PanelRig&)> beforeOk;
        bool closes;
        int32_t strengthWritten;
    };
    const Case cases[] = {
        {"nothing changed since the whole-image preview", [](PanelRig&) {}, true, 50},
        {"OK within the delay of a change",
         [](PanelRig& t) { t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 80; })); }, false, 80},
        {"moved and back within the delay",
         [](PanelRig& t) {
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 80; }));
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 50; }));
         },
         true, 50},
        {"a value typed and not yet committed",
         [](PanelRig& t) {
             t.windows.commitEdits = [&t] { t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 33; })); };
         },
         false, 33},
        {"a preset was loaded into the parameters",
         [](PanelRig& t) {
             t.command.Parameters().GetParameter(keParamBlending)->SetInteger(5);
             t.logic.LoadFromParameters(true);
         },
         false, 50},
        {"a change whose preview was cancelled",
         [](PanelRig& t) {
             t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 60; }));
             t.logic.OnTimer();  // written, preview started, then cancelled: nothing marks it processed
         },
         false, 60},
        {"the pattern moved", [](PanelRig& t) { t.logic.OnPatternChanged(); }, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig t;
        t.ProcessWholeArea();
        c.beforeOk(t);
        t.windows.events.clear();
        EXPECT_EQ(t.logic.CanClose(kWholeArea), c.closes);
        EXPECT_TRUE(t.command.Changed());
        EXPECT_EQ(t.Parameter(keParamStrength), c.strengthWritten);
        EXPECT_FALSE(t.logic.TimerArmed());
        EXPECT_EQ(t.finalPass.IsPending(), !c.closes);
        EXPECT_EQ(t.windows.Count("preview"), c.closes ? 0 : 1);
        if (!c.closes) {
            EXPECT_TRUE(t.command.RequestedRect().IsEmpty());  // the whole image
        }
    }
}

TEST(PanelLogic, CanCloseAnswersAtOnceWithoutTheDialog) {
    PanelRig t;
    t.logic.SetRunWithoutDialog(true);
    t.logic.ChangeSettings(t.With([](PanelSettings& s) { s.strength = 80; }));
    t.windows.events.clear();
    EXPECT_TRUE(t.logic.CanClose(kWholeArea));
    EXPECT_TRUE(t.windows.events.empty());
    EXPECT_FALSE(t.command.Changed());
}

TEST(PanelLogic, AFinalPassThatCannotStartLeavesTheDialogOpenAndNotPending) {
    PanelRig t;
    t.windows.previewStarts = false;
    EXPECT_FALSE(t.logic.CanClose(kWholeArea));  // nothing processed yet
    EXPECT_FALSE(t.finalPass.IsPending());
}

TEST(PanelLogic, ToolHintsForZoomAndPanOnly) {
    EXPECT_STREQ(ToolHintFor(kToolZoom), "Click to zoom in. Right-click to zoom out. Use mouse wheel to zoom.");
    EXPECT_STREQ(ToolHintFor(kToolPan),
                 "Click and drag to scroll image in desired direction. Click image to see original.");
    EXPECT_EQ(ToolHintFor(kToolZoom + 1), nullptr);
    EXPECT_EQ(ToolHintFor(0), nullptr);
}

}  // namespace
