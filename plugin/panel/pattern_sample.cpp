#include "plugin/panel/pattern_sample.h"

#include "plugin/parameters/noise_profile_parameter.h"

void RemeasureProfile(IProfileSteps& steps) {
    steps.StopWorker();
    const ProfilePtr profile = steps.Measure();
    steps.Store(profile.get());
}

ProfilePtr CCommandProfileSteps::Measure() {
    return CNoiseFilterCommand::BuildNoiseProfile(sample_, {0, 0, sample_.GetWidth(), sample_.GetHeight()});
}

void CCommandProfileSteps::Store(const noise_profile* profile) {
    if (auto* stored = dynamic_cast<CNoiseProfileParameter*>(command_.Parameters().GetParameter(keParamNoiseProfile)))
        stored->SetData(profile);
}

bool NeedsNewSample(const CRowIteratorParameter& sample, bool force) { return force || !sample.GetData(); }

void ReleasePanelSample(CRowIteratorParameter& sample, const CImageBuffer& patternImage) {
    if (sample.GetData() == &patternImage) sample.SetData(nullptr);
}

CRowIteratorParameter* SampleParameter(CNoiseFilterCommand& command) {
    return dynamic_cast<CRowIteratorParameter*>(command.Parameters().GetParameter(keParamNoiseSample));
}
