#include "plugin/panel/preset_carry.h"

#include "plugin/panel/panel_settings.h"
#include "plugin/panel/pattern_sample.h"

namespace {

// The six settings as the panel shows them (the speckle size odd).
PanelSettings ShownSettings(const CParameterSet& parameters) {
    PanelSettings settings = ReadFilterSettings(parameters);
    settings.speckleSize = OddSpeckleSize(settings.speckleSize);
    return settings;
}

}  // namespace

CPresetCarry::CPresetCarry(CPresetStore& presets, CNoiseFilterCommand& command) : presets_(presets), command_(command) {
    CRowIteratorParameter* sample = SampleParameter(command_);
    if (!presets_.GetCurrentPath().empty()) {
        CParameterSet preset(command_.Parameters());
        if (presets_.LoadPresetFile(presets_.GetCurrentPath(), preset) != kPresetOk ||
            !(ShownSettings(preset) == ShownSettings(command_.Parameters()))) {
            presets_.ForgetCurrent();
            if (sample) sample->SetData(nullptr);
        }
    }
    name_ = presets_.GetCurrentName();
    path_ = presets_.GetCurrentPath();
    if (sample) sample_ = sample->Clone();
}

void CPresetCarry::Closed(bool ok) {
    CRowIteratorParameter* sample = SampleParameter(command_);
    if (!ok) {
        presets_.SetCurrent(name_, path_);
        if (sample && sample_) {
            sample->SetData(nullptr);
            sample_->CopyTo(*sample);
        }
    }
    sample_.reset();
    if (!sample) return;
    if (presets_.GetCurrentName().empty()) sample->SetData(nullptr);
    else sample->KeepOwnCopy();
}
