// The noise filter panel's decisions, free of windows: when its 200 ms timer starts a preview and
// what the firing writes, and whether OK may close. The window code routes its control messages
// and WM_TIMER here and acts through IPanelWindows.
// What must hold: a result is kept as processed only for the settings it was made with. Every
// change of the settings that reaches the parameters (the timer's write, a preset loaded into
// them, a new pattern) empties the command's processed rectangle, and CanClose first commits the
// edits and takes a pending timer, so OK never closes over a result of older settings. While the
// final pass is pending nothing is written and no preview starts. Dialog thread only.
#pragma once

#include <cstdint>

#include "framework/dialogs/final_pass.h"
#include "imagecore/geometry/rect.h"
#include "plugin/noise_filter_command.h"
#include "plugin/panel/panel_settings.h"

inline constexpr unsigned kPanelTimerId = 1;
inline constexpr unsigned kPanelDelayMs = 200;

// The hint the main dialog's static 1002 shows for the view's current tool, as the panel sets it
// whenever the tool changes; null for a tool without one (the text then stays as it is).
const char* ToolHintFor(int32_t tool);

// What the decisions ask of the windows around them.
class IPanelWindows {
public:
    virtual ~IPanelWindows() = default;
    // Kill the panel's timer and set it again to `delayMs`.
    virtual void ArmPanelTimer(unsigned delayMs) = 0;
    virtual void KillPanelTimer() = 0;
    // The presets combo shows no entry.
    virtual void DeselectPreset() = 0;
    // The main dialog's StartProcessing, OK disabled and the focus kept; false when no run started.
    virtual bool StartPreview() = 0;
    // The view repaints without erasing, so that it records its visible area again.
    virtual void RepaintView() = 0;
    // Values typed into the number edits and not yet committed are committed now; each reaches the
    // panel as a group change (CNoisePanelLogic::ChangeSettings) before this returns.
    virtual void CommitPendingEdits() = 0;
};

class CNoisePanelLogic {
public:
    CNoisePanelLogic(CNoiseFilterCommand& command, CFinalPass& finalPass, IPanelWindows& windows);

    const PanelSettings& Settings() const { return settings_; }
    bool TimerArmed() const { return timerArmed_; }
    bool ForcePending() const { return force_; }

    // The run without the dialog: CanClose answers true at once.
    void SetRunWithoutDialog(bool set) { runWithoutDialog_ = set; }

    // The dialog opened: the first firing starts a preview and writes nothing.
    void OnOpened();
    // The controls are refreshed from the parameters (at opening, after a preset was loaded into
    // them). Their values are the parameters' now; the processed result is not theirs after a
    // preset. The speckle size read is made odd, in the parameters too, so that the runs use the
    // size the panel shows.
    void LoadFromParameters(bool parametersChanged);
    // A control changed the settings (check boxes, radios, slider groups). Answers whether any value
    // differed; only then is the timer restarted. The speckle size is made odd.
    bool ChangeSettings(const PanelSettings& next);
    // The pattern moved or was resized and its profile measured: the next firing starts a preview
    // even with the settings unchanged.
    void OnPatternChanged();

    void RestartTimer(bool startPreview);
    // WM_TIMER of kPanelTimerId.
    void OnTimer();
    // OK was pressed. `wholeArea` is the working area in source coordinates. True when the whole
    // area is processed with the current settings; else the final pass starts over the whole image
    // (the main dialog's CFinalPass marks it pending) and the answer is false.
    bool CanClose(const IntRect& wholeArea);

private:
    // Writes the settings when they differ from the parameters or the force flag is set; answers
    // whether it wrote.
    bool WriteChangedSettings();

    CNoiseFilterCommand& command_;
    CFinalPass& finalPass_;
    IPanelWindows& windows_;
    PanelSettings settings_;
    bool runWithoutDialog_ = true;  // the run function clears it before the dialog runs
    bool timerArmed_ = false;
    bool startPreview_ = false;
    bool force_ = false;
};
