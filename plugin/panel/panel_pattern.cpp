#include "plugin/panel/panel_pattern.h"

#include "imagecore/copy/copy_pixels.h"
#include "imagecore/error/error_result.h"
#include "plugin/panel/pattern_sample.h"

namespace {

// `destination` becomes a copy of `from`, re-created only when its size or format differ.
int32_t CopyInto(CImageBuffer& destination, const CImageBuffer& from) {
    if (destination.GetWidth() != from.GetWidth() || destination.GetHeight() != from.GetHeight() ||
        destination.GetFormat() != from.GetFormat() || !destination.IsAllocated()) {
        CImageBuffer made;
        if (const int32_t code = made.Create(from.GetWidth(), from.GetHeight(), from.GetFormat()).GetCode()) return code;
        destination.TakeFrom(made);
    }
    CImageBuffer source;
    source.ShareFrom(from);
    return CopyPixels(destination, source).GetCode();
}

}  // namespace

CPanelPattern::~CPanelPattern() { ReleasePanelSample(sample_, image_); }

int32_t CPanelPattern::Rebuild(const CImageBuffer& source, const IntRect& rect, bool force) {
    try {
        if (force || !sample_.GetData()) {
            if (!source.IsAllocated() || rect.IsEmpty() || rect.left < 0 || rect.top < 0 ||
                rect.right > source.GetWidth() || rect.bottom > source.GetHeight())
                return keErrBadArgument;
            CImageBuffer cut;
            cut.CreateView(source, rect);
            // Cut into a new image first: a failure leaves the shown pattern and parameter 1 alone.
            CImageBuffer made;
            if (const int32_t code = CopyInto(made, cut)) return code;
            image_.TakeFrom(made);
            sample_.SetData(&image_);
            return 0;
        }
        if (sample_.GetData() == &image_) return 0;  // the panel's own cut, already in place
        return CopyInto(image_, *sample_.GetData());
    } catch (const CJException& caught) {
        return caught.Code();
    }
}

bool PatternNeedsCut(const IntRect& before, const IntRect& answer, const IntRect& sourceBounds, bool showsPresetSample) {
    if (!(answer == before)) return true;
    return answer == sourceBounds && showsPresetSample;
}

int32_t RebuildPatternProfile(CNoiseFilterCommand& command, CPanelPattern& pattern, const CImageBuffer& source,
                              const IntRect& rect, bool force) {
    command.CancelAndWait();
    if (const int32_t code = pattern.Rebuild(source, rect, force)) return code;
    CCommandProfileSteps steps(command, *pattern.Sample());
    RemeasureProfile(steps);  // the worker is stopped already; stopping it again is harmless
    return 0;
}
