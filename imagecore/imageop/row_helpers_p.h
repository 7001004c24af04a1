// Helpers of the image core's row-streaming drivers and resamplers, private to the image core: the
// check of a rectangle against an image, and row-by-row progress (a child tracker of the caller's
// tracker over one step per row, ended when the run ends; without a parent nothing is tracked and
// nothing stops). A row held for a scope is CHeldRow, public in image_buffer.h.
#pragma once

#include <cstdint>
#include <optional>

#include "imagecore/image/image_buffer.h"
#include "imagecore/progress/progress.h"

// The rectangle is well formed and lies inside the image's view.
inline bool RectInsideImage(const IntRect& rect, const CImageBuffer& image) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           rect.right <= image.GetWidth() && rect.bottom <= image.GetHeight();
}

class CRowProgress {
public:
    CRowProgress(CProgress* parent, int32_t rows) {
        if (!parent) return;
        tracker_.emplace(parent);
        tracker_->SetStepCount(rows);
    }
    CRowProgress(const CRowProgress&) = delete;
    CRowProgress& operator=(const CRowProgress&) = delete;
    ~CRowProgress() {
        if (tracker_) tracker_->EndSubRange();
    }
    // Asked before row k; true asks to stop. Every row counts one step.
    bool StopBefore(int32_t k) { return tracker_ && tracker_->Step(k == 0 ? 0 : 1) != 0; }

private:
    std::optional<CProgress> tracker_;
};
