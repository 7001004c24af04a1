// Worker threads that one run starts once and lends to each of its threaded stages, instead of
// starting and joining threads for every stage: under Wine a thread's start and join cost about
// half a millisecond each. A pool belongs to the thread that made it and only that thread gives it
// work; its threads are started on first use and all of them are joined when it is destroyed, so
// that a run that owns one leaves no thread behind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class rg_worker_pool {
public:
    rg_worker_pool() = default;
    rg_worker_pool(const rg_worker_pool&) = delete;
    rg_worker_pool& operator=(const rg_worker_pool&) = delete;
    ~rg_worker_pool();

    static constexpr int kMaxWorkers = 64;

    // Runs task(i) once for every i in [0, count) on up to `workers` of the pool's threads,
    // starting the ones missing. The calling thread meanwhile calls `waiting` (when set) at least
    // every 2 ms, and the call returns when every task has ended. Returns the number of threads
    // that could take part: 0 when not one could be started, and then no task has run. No
    // exception leaves a task: one that throws simply ends.
    int run(int count, int workers, const std::function<void(int)>& task, const std::function<void()>& waiting);

    // Threads started so far (for tests).
    int started() const { return int(threads_.size()); }

private:
    struct job {
        const std::function<void(int)>* task;
        int count;
        int workers;
        int next = 0;      // the next task to take
        int finished = 0;  // tasks ended
        int busy = 0;      // threads working on this job
    };
    void work(int index);
    int start_up_to(int workers);

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    job* job_ = nullptr;       // the job being run, while it is
    uint64_t generation_ = 0;  // counts the jobs given
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The pool of the run on the calling thread: while one of these lives on a thread, the threaded
// stages that thread runs (rg_apply with threads above 1, and whatever else asks for
// rg_current_pool) share one pool. Made while another lives on the same thread, it lends the
// other's pool and owns nothing.
class rg_run_pool {
public:
    rg_run_pool();
    ~rg_run_pool();
    rg_run_pool(const rg_run_pool&) = delete;
    rg_run_pool& operator=(const rg_run_pool&) = delete;

    rg_worker_pool& pool() { return *pool_; }

private:
    std::unique_ptr<rg_worker_pool> owned_;
    rg_worker_pool* pool_;
};

// The calling thread's run pool, or null outside any.
rg_worker_pool* rg_current_pool();
