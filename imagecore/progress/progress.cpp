#include "imagecore/progress/progress.h"

#include "imagecore/progress/timing.h"

CProgress::CProgress() { MakeRoot(); }

CProgress::CProgress(CProgress* parent) { BeginSubRange(parent); }

CProgress::~CProgress() {
    if (parent_ != this && parent_->child_ == this) parent_->child_ = nullptr;
}

void CProgress::MakeRoot() {
    reporting_ = true;
    noAbort_ = false;
    parent_ = this;
    child_ = nullptr;
    lastCheck_ = 0;
    range_ = 100.0;
    position_ = 0;
    steps_ = 100;
    step_ = 0;
    base_ = 0;
    finishedSubRanges_ = 0;
    report_ = nullptr;
    abort_ = nullptr;
    clock_ = [] { return ElapsedSeconds(); };
}

int32_t CProgress::UpdatePosition() {
    if (steps_ == 0) return 0;
    position_ = base_ + static_cast<int32_t>(static_cast<int64_t>(range_) * step_ / steps_);
    return position_;
}

int CProgress::Step(int32_t n) {
    step_ += n;
    const double now = clock_();
    if (now - lastCheck_ < kProgressInterval) return 0;
    lastCheck_ = now;
    const int32_t previous = position_;
    if (reporting_ && report_ && UpdatePosition() != previous) return noAbort_ ? 0 : report_(*this);
    if (noAbort_ || !abort_) return 0;
    return abort_(*this);
}

void CProgress::BeginSubRange(CProgress* parent) {
    if (!parent || parent == this) {
        MakeRoot();
        return;
    }
    reporting_ = parent->reporting_;
    noAbort_ = parent->noAbort_;
    parent_ = parent;
    child_ = nullptr;
    lastCheck_ = parent->lastCheck_;
    range_ = static_cast<double>(static_cast<int64_t>(parent->range_));
    position_ = parent->position_;
    steps_ = parent->steps_;
    step_ = 0;
    base_ = parent->base_;
    finishedSubRanges_ = 0;
    report_ = parent->report_;
    abort_ = parent->abort_;
    clock_ = parent->clock_;
    parent->child_ = this;
}

void CProgress::EndSubRange() {
    if (parent_ == this) return;
    CProgress& parent = *parent_;
    const int32_t finished = parent.finishedSubRanges_;
    parent.base_ = parent.base_ - static_cast<int32_t>(finished * range_) + static_cast<int32_t>((finished + 1) * range_);
    parent.finishedSubRanges_ = finished + 1;
    parent.step_ = 0;
    parent.child_ = nullptr;
}
