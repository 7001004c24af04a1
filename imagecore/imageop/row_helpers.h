// Helpers of the row-streaming drivers and resamplers: a row held for a scope, and row-by-row
// progress (a child tracker of the caller's tracker over one step per row, ended when the run
// ends; without a parent nothing is tracked and nothing stops).
#pragma once

#include <cstdint>
#include <optional>

#include "imagecore/error/error_result.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/progress/progress.h"

// The rectangle is well formed and lies inside the image's view.
inline bool RectInsideImage(const IntRect& rect, const CImageBuffer& image) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           rect.right <= image.GetWidth() && rect.bottom <= image.GetHeight();
}

// One row of an image for the length of a scope; Row() is null when the image refused it.
class CHeldRow {
public:
    CHeldRow(CImageBuffer& image, int32_t y, int32_t x, int32_t width) : image_(image), y_(y) {
        CErrorResult result = image.GetRowEx(y, x, width, &row_);
        if (result.GetCode() != 0) row_ = nullptr;
    }
    CHeldRow(const CHeldRow&) = delete;
    CHeldRow& operator=(const CHeldRow&) = delete;
    ~CHeldRow() {
        if (row_) image_.ReleaseRow(y_);
    }
    uint8_t* Row() const { return row_; }

private:
    CImageBuffer& image_;
    int32_t y_;
    uint8_t* row_ = nullptr;
};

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
