// The settings panel's pattern image: the noise sample cut from the image, which parameter 1
// refers to while the panel lives. The destructor makes parameter 1 forget it, so no reference to
// it outlives the panel and the next dialog run cuts a new sample; a sample read from a preset is
// the parameter's own and stays. Dialog thread only.
#pragma once

#include <cstdint>

#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"
#include "plugin/noise_filter_command.h"
#include "plugin/parameters/row_iterator_parameter.h"

class CPanelPattern {
public:
    explicit CPanelPattern(CRowIteratorParameter& sample) : sample_(sample) {}
    CPanelPattern(const CPanelPattern&) = delete;
    CPanelPattern& operator=(const CPanelPattern&) = delete;
    ~CPanelPattern();

    // The image part of rebuilding the pattern. When parameter 1 has no sample, or `force` (the
    // pattern moved or was resized), `rect` of `source` is cut into the pattern image and
    // parameter 1 refers to it; otherwise the pattern image becomes a copy of parameter 1's sample
    // (a preset's). The image is re-created only when its size or format differ. Answers 0, or 101
    // (the rectangle not inside the source, or no source) or 102 (memory); parameter 1 and the
    // pattern image are left as they were then. Measure the profile on Sample() afterwards.
    int32_t Rebuild(const CImageBuffer& source, const IntRect& rect, bool force);

    // The image the pattern button shows.
    const CImageBuffer& Image() const { return image_; }
    // Parameter 1's sample, the one a profile is measured from; null before the first Rebuild.
    const CImageBuffer* Sample() const { return sample_.GetData(); }
    // Parameter 1 holds a sample of its own (read from a preset), not the pattern image.
    bool ShowsPresetSample() const { return sample_.GetData() && sample_.GetData() != &image_; }

private:
    CRowIteratorParameter& sample_;
    CImageBuffer image_;
};

// The panel's whole rebuild on the dialog's thread, in this order: a running worker cancelled and
// joined (the engine is not re-entrant, and the worker reads the source's rows too), the pattern
// cut or copied (CPanelPattern::Rebuild), its profile measured into parameter 0. A failed cut
// measures nothing and answers its code; parameter 0 keeps the profile of the sample still shown.
int32_t RebuildPatternProfile(CNoiseFilterCommand& command, CPanelPattern& pattern, const CImageBuffer& source,
                              const IntRect& rect, bool force);

// Whether a pattern-location answer needs a new cut: the rectangle changed, or it is the same
// rectangle covering the whole source while a preset's sample is shown (the image's own pixels
// are wanted then).
bool PatternNeedsCut(const IntRect& before, const IntRect& answer, const IntRect& sourceBounds, bool showsPresetSample);
