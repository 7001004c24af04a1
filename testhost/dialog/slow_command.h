// The dialog check's own processing command: each run takes a time the check sets, stepping its
// progress and polling the cancel flag every few milliseconds as the engine does, and then inverts
// the colours of what it was given (alpha stays), so that a processed area shows on the screen.
// It counts the runs begun and ended, and keeps one parameter for the presets to carry.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "framework/command/generic_command.h"

namespace dialogcheck {

inline constexpr int32_t kLevelParameter = 0;
inline constexpr int32_t kLevelDefault = 10;

class CSlowCommand : public CGenericCommand {
public:
    CSlowCommand();
    int32_t Execute(CCommandRequest& request) override;
    std::string GetName() const override { return "VelmoraDialogCheck"; }

    void SetRunTime(std::chrono::milliseconds time) { runMs_ = static_cast<int>(time.count()); }
    int Begun() const { return begun_; }
    int Finished() const { return finished_; }
    // When the latest run began.
    std::chrono::steady_clock::time_point LastBegin() const { return lastBegin_.load(); }

private:
    std::atomic<int> runMs_{300};
    std::atomic<int> begun_{0};
    std::atomic<int> finished_{0};
    std::atomic<std::chrono::steady_clock::time_point> lastBegin_{};
};

}  // namespace dialogcheck
