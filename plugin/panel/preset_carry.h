// What one dialog run hands the next about the current preset, which the module's preset store
// keeps for as long as the module is loaded. What must hold: the presets box shows a preset only
// while the run uses it, its settings and its noise sample. A run opens with the current preset
// only when the preset's file still gives the settings the run opens with (a host may replay
// others); a run that did not end with OK gives back the current preset and the sample it opened
// with; and a sample outlives its run only while its preset is current (made parameter 1's own,
// since the panel's cut goes with the panel), otherwise the next run cuts the automatic pattern.
// Host thread only, around the dialog.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "framework/parameters/preset_store.h"
#include "plugin/noise_filter_command.h"

class CPresetCarry {
public:
    // Before the dialog opens: a current preset whose file is gone or gives other settings than
    // the parameters hold is no longer current, and its sample is dropped; then what is current is
    // noted.
    CPresetCarry(CPresetStore& presets, CNoiseFilterCommand& command);
    CPresetCarry(const CPresetCarry&) = delete;
    CPresetCarry& operator=(const CPresetCarry&) = delete;

    // After the dialog, before its panel goes.
    void Closed(bool ok);

private:
    CPresetStore& presets_;
    CNoiseFilterCommand& command_;
    std::wstring name_;
    std::filesystem::path path_;
    std::unique_ptr<CGenericParameter> sample_;  // parameter 1 as the run opened, until Closed
};
