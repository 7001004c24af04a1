// The noise filter's settings panel (template 3011) in the main filter dialog: the strength,
// blending and speckle-size groups of a slider and an edit, the two check boxes that enable their
// groups, Sharpen and Soften, and the noise pattern whose profile parameter 0 holds. The window
// code only routes: every decision (the 200 ms timer, what it writes, whether OK may close, the
// pattern's rebuild with the worker stopped first) is CNoisePanelLogic's and RebuildPatternProfile's.
// The panel lives for one dialog run and outlives its window; when it goes, parameter 1 no longer
// refers to its pattern image. Dialog thread only.
#pragma once

#include <memory>

#include "controls/value/control_group.h"
#include "controls/win32/check_box.h"
#include "controls/win32/group_frame.h"
#include "controls/win32/skin_window.h"
#include "framework/dialogs/win32/settings_panel.h"
#include "plugin/noise_filter_command.h"
#include "plugin/panel/panel_logic.h"
#include "plugin/panel/panel_pattern.h"
#include "plugin/win32/pattern_button.h"
#include "ui/gdi.h"
#include "ui/tooltips.h"

class CNoiseFilterPanel : public CSettingsPanel, private IPanelWindows {
public:
    explicit CNoiseFilterPanel(CNoiseFilterCommand& command);
    ~CNoiseFilterPanel() override;

    // The run with the dialog clears it before the dialog runs; while set, OK closes at once.
    void SetRunWithoutDialog(bool set) { runWithoutDialog_ = set; }

    UINT GetDialogId() const override;
    void OnProcessingDone() override { ShowProcessedResult(); }
    void OnProcessingFailed() override;
    bool OnHelp() override;
    void UpdateControls() override;
    // Parameter 1 forgets its sample and the pattern goes back to the automatic one, so that the
    // defaults run as a dialog opened on them does.
    void OnDefaultsChosen() override;
    bool CanClose() override;

    const IntRect& PatternRect() const { return patternRect_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // IPanelWindows
    void ArmPanelTimer(unsigned delayMs) override;
    void KillPanelTimer() override;
    void DeselectPreset() override;
    bool StartPreview() override { return CSettingsPanel::StartPreview(); }
    void RepaintView() override;
    void CommitPendingEdits() override;

    // The six settings as the controls show them.
    PanelSettings ReadControls();
    // The controls show the logic's settings; the pattern is rebuilt from parameter 1 or the image.
    void LoadControls();
    void EnableGroups();
    // The pattern the opening cuts: where the command's search finds the least noise, at most 80 x 80.
    IntRect DefaultPatternRect();
    void RebuildPattern(bool force);
    void ShowToolHint();
    // The pattern button's frame was released at w x h: the pattern takes that size about its centre.
    void OnPatternResized(int32_t w, int32_t h);
    // A press on the pattern button away from its handles: the pattern-location popup moves it.
    void OnPatternClicked();
    // The panel's controls' tooltips: the skinned ones and the edits ask the panel by control id;
    // the radios and the pattern button have the panel's own tooltip control. True when answered.
    bool OnToolTipRequest(LPARAM lparam, LRESULT& result);

    CNoiseFilterCommand& command_;
    bool runWithoutDialog_ = true;
    bool loading_ = false;
    std::unique_ptr<CNoisePanelLogic> logic_;  // made when the panel's window is, with the owner's final pass
    std::unique_ptr<CPanelPattern> pattern_;   // null when the command has no sample parameter
    IntRect patternRect_;
    CWindowParent parent_;
    CControlGroup strength_;
    CControlGroup blending_;
    CControlGroup speckleSize_;
    CGroupFrame fineDetailsFrame_;
    CGroupFrame impulseFrame_;
    CSCheckBoxCtrl fineDetails_;
    CSCheckBoxCtrl impulseNoise_;
    CPatternButton patternButton_;
    // Shown by the Original/Processed picture, which never frees it: it goes with the panel, whose
    // window (and the picture with it) has gone by then.
    ui::CBitmap blendPicture_;
    ui::CToolTips tooltips_;
    // The texts handed out last: the asking tooltip reads them after the notification returns.
    std::wstring tipText_;
    std::string tipNarrow_;
};
