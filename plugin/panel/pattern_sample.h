// The noise pattern's sample and profile as the panel keeps them in the command's parameters 0
// and 1. The engine is not re-entrant, and the dialog's thread measures a profile (at opening,
// after a preset, after the pattern changed) while a preview's worker may still run: the worker
// is cancelled and joined before the measurement and before parameter 0 is written. Parameter 1
// may refer to the panel's pattern image only while the panel lives; a sample read from a preset
// belongs to the parameter and stays.
#pragma once

#include "imagecore/image/image_buffer.h"
#include "plugin/noise_filter_command.h"
#include "plugin/parameters/row_iterator_parameter.h"

// The steps of one measurement, apart so that their order can be checked.
class IProfileSteps {
public:
    virtual ~IProfileSteps() = default;
    // Cancels a running worker and waits until its thread has ended.
    virtual void StopWorker() = 0;
    // The profile of the whole sample; null when the engine refuses it.
    virtual ProfilePtr Measure() = 0;
    // Parameter 0 takes the profile; null leaves it as it was.
    virtual void Store(const noise_profile* profile) = 0;
};

// Stop the worker, measure, store.
void RemeasureProfile(IProfileSteps& steps);

// The steps over the command and a sample image.
class CCommandProfileSteps final : public IProfileSteps {
public:
    CCommandProfileSteps(CNoiseFilterCommand& command, const CImageBuffer& sample)
        : command_(command), sample_(sample) {}
    void StopWorker() override { command_.CancelAndWait(); }
    ProfilePtr Measure() override;
    void Store(const noise_profile* profile) override;

private:
    CNoiseFilterCommand& command_;
    const CImageBuffer& sample_;
};

// Whether the panel cuts a new sample from the image: parameter 1 has none, or the pattern changed.
bool NeedsNewSample(const CRowIteratorParameter& sample, bool force);

// The panel closes: parameter 1 forgets `patternImage` when it refers to it; any other sample stays.
void ReleasePanelSample(CRowIteratorParameter& sample, const CImageBuffer& patternImage);

// Parameter 1 of the command's set; null when the set has none of that type.
CRowIteratorParameter* SampleParameter(CNoiseFilterCommand& command);
