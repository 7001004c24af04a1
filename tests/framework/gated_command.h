// A command for worker tests: each run waits until the test releases it or cancels it, polling the
// cancel flag as the engine does; a cancelled run fails. Finish is what a released run then does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "framework/command/generic_command.h"

class GatedCommand : public CGenericCommand {
public:
    int32_t Execute(CCommandRequest& request) override {
        {
            std::unique_lock lock(mutex_);
            ++started_;
            changed_.notify_all();
            while (!released_ && !IsCancelled()) changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (IsCancelled()) return keErrAborted;
        return Finish(request);
    }
    virtual int32_t Finish(CCommandRequest& request) { return 0; }
    // Until `runs` runs have begun, counted since construction.
    void WaitStarted(int runs = 1) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= runs; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
};
