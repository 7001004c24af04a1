// A nested progress tracker handed down to every long operation. Steps become a position on the
// tracker's range; the report and abort callbacks are asked at most once every kProgressInterval
// seconds of the tracker's clock. A sub-range tracker covers one share of its parent and moves the
// parent's base on when it ends. A tracker belongs to one operation on one thread.
#pragma once

#include <cstdint>
#include <functional>

inline constexpr double kProgressInterval = 0.2;  // seconds

class CProgress {
public:
    // Non-zero answers ask the operation to abort.
    using Callback = std::function<int(CProgress& tracker)>;
    // Seconds on any monotonic scale; the default reads ElapsedSeconds.
    using Clock = std::function<double()>;

    CProgress();
    // A sub-range of `parent` (a root when parent is null); see BeginSubRange.
    explicit CProgress(CProgress* parent);
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;
    ~CProgress();

    void SetReportCallback(Callback report) { report_ = std::move(report); }
    void SetAbortCallback(Callback abort) { abort_ = std::move(abort); }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetStepCount(int32_t steps) { steps_ = steps; }
    void SetRange(double range) { range_ = range; }
    void SetReporting(bool enabled) { reporting_ = enabled; }
    void SetNoAbort(bool noAbort) { noAbort_ = noAbort; }

    int32_t UpdatePosition();
    // Non-zero means abort.
    int Step(int32_t n = 1);
    void BeginSubRange(CProgress* parent);
    void EndSubRange();

    double Range() const { return range_; }
    int32_t Position() const { return position_; }
    int32_t Base() const { return base_; }
    int32_t Steps() const { return steps_; }
    int32_t StepsDone() const { return step_; }
    CProgress* Parent() const { return parent_; }
    CProgress* Child() const { return child_; }

private:
    void MakeRoot();

    bool reporting_ = true;
    bool noAbort_ = false;
    CProgress* parent_ = this;
    CProgress* child_ = nullptr;
    double lastCheck_ = 0;
    double range_ = 100.0;
    int32_t position_ = 0;
    int32_t steps_ = 100;
    int32_t step_ = 0;
    int32_t base_ = 0;
    int32_t finishedSubRanges_ = 0;
    Callback report_;
    Callback abort_;
    Clock clock_;
};
