// The threads of one filter run, started once: the engine's run pool, lent to every engine run on
// this thread and to the host exchange's row slices, so that neither starts threads of its own.
// The threads start at once, in the background (the run goes on with the ones started so far),
// and are all joined when this goes; a run on a thread that already has one lends that one's
// threads and owns none.
#pragma once

#include "engine/worker_pool.h"
#include "framework/host/parallel_rows.h"

class CRunThreads final : private IRowSliceRunner {
public:
    CRunThreads();
    CRunThreads(const CRunThreads&) = delete;
    CRunThreads& operator=(const CRunThreads&) = delete;
    ~CRunThreads() = default;

    // Tells the threads to end, without waiting for them (the destructor does). Work given after
    // this runs on the caller's thread.
    void Retire() { pool_.retire(); }
    // The next threaded stage is the run's last: the threads end as they finish their part of it
    // (the threads lent by an outer run too, whose caller must know that nothing threaded follows).
    void EndWithNextStage() { pool_.end_with_next_job(); }
    // False when the threads are lent by a run further out on this thread.
    bool OwnsThreads() const { return pool_.owned(); }

private:
    bool RunSlices(int32_t count, const std::function<void(int32_t)>& slice) override;

    rg_run_pool pool_;  // declared first: the slices' scope ends before the threads are joined
    CRowSliceRunnerScope scope_;
};
