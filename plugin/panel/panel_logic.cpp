#include "plugin/panel/panel_logic.h"

#include "framework/dialogs/tool_view_commands.h"

const char* ToolHintFor(int32_t tool) {
    switch (tool) {
        case kToolZoom: return "Click to zoom in. Right-click to zoom out. Use mouse wheel to zoom.";
        case kToolPan: return "Click and drag to scroll image in desired direction. Click image to see original.";
        default: return nullptr;
    }
}

CNoisePanelLogic::CNoisePanelLogic(CNoiseFilterCommand& command, CFinalPass& finalPass, IPanelWindows& windows)
    : command_(command), finalPass_(finalPass), windows_(windows) {}

void CNoisePanelLogic::OnOpened() { RestartTimer(true); }

void CNoisePanelLogic::LoadFromParameters(bool parametersChanged) {
    settings_ = ReadFilterSettings(command_.Parameters());
    const int32_t odd = OddSpeckleSize(settings_.speckleSize);
    // What the panel shows is what runs: an even stored size (an old preset, a host's descriptor)
    // becomes the odd one shown before any run reads the parameters.
    if (odd != settings_.speckleSize) {
        settings_.speckleSize = odd;
        if (CGenericParameter* speckle = command_.Parameters().GetParameter(keParamSpeckleSize)) speckle->SetInteger(odd);
        parametersChanged = true;
    }
    if (parametersChanged) command_.SetProcessedRect({});
}

bool CNoisePanelLogic::ChangeSettings(const PanelSettings& next) {
    PanelSettings odd = next;
    odd.speckleSize = OddSpeckleSize(next.speckleSize);
    if (odd == settings_) return false;
    settings_ = odd;
    RestartTimer(false);
    return true;
}

void CNoisePanelLogic::OnPatternChanged() {
    force_ = true;
    command_.SetProcessedRect({});
    RestartTimer(false);
}

void CNoisePanelLogic::RestartTimer(bool startPreview) {
    windows_.KillPanelTimer();
    startPreview_ = startPreview;
    windows_.ArmPanelTimer(kPanelDelayMs);
    timerArmed_ = true;
    command_.SetRequestedRect({});
    windows_.RepaintView();
}

bool CNoisePanelLogic::WriteChangedSettings() {
    if (!force_ && settings_ == ReadFilterSettings(command_.Parameters())) return false;
    force_ = false;
    WriteFilterSettings(command_.Parameters(), settings_);
    command_.SetProcessedRect({});
    windows_.DeselectPreset();
    return true;
}

void CNoisePanelLogic::OnTimer() {
    // The final pass reads the parameters on the worker: leave the change pending (the timer
    // stays armed) until the pass has ended; a failed pass leaves the dialog open with it.
    if (finalPass_.IsPending()) return;
    windows_.KillPanelTimer();
    timerArmed_ = false;
    if (startPreview_) {
        startPreview_ = false;
        windows_.StartPreview();
        return;
    }
    if (WriteChangedSettings()) windows_.StartPreview();
}

bool CNoisePanelLogic::CanClose(const IntRect& wholeArea) {
    if (runWithoutDialog_) return true;
    if (finalPass_.IsPending()) return false;
    windows_.CommitPendingEdits();
    if (timerArmed_) {
        windows_.KillPanelTimer();
        timerArmed_ = false;
        startPreview_ = false;
        WriteChangedSettings();
    }
    command_.SetChanged(true);
    return finalPass_.CanClose(command_.NeedsProcessing(wholeArea), [this] {
        command_.SetRequestedRect({});  // the whole image
        return windows_.StartPreview();
    });
}
