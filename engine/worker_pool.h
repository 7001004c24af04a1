// Worker threads that one run starts once and lends to each of its threaded stages, instead of
// starting and joining threads for every stage: under Wine a thread's start and join cost about
// half a millisecond each. A pool belongs to the thread that made it and only that thread gives it
// work; its threads are started on first use and all of them are joined when it is destroyed, so
// that a run that owns one leaves no thread behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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

    // Starts threads until `workers` run, so that the caller does not wait for them: the caller
    // starts the first, and the first starts the others one after the other before it works.
    // Under Wine a new thread takes about 1.5 ms to come up, of which the call that starts it
    // takes 0.4: from one starter their start-ups overlap, where a chain of threads each starting
    // the next would wait for every one in turn. Jobs meanwhile run on the threads started so far,
    // and each thread joins the job in progress as it comes up. Does nothing while such a start is
    // under way.
    void start_in_background(int workers);

    // Tells every thread to end, without waiting; jobs given after this run no task (run answers 0).
    void retire();

    // Makes the next job given the pool's last: each thread ends as soon as it finds no task of
    // that job left, and the pool is retired once the job is done. Threads that are done then end
    // while the others still work: under Wine a thread takes about 0.4 ms to end, and they end one
    // after the other.
    void end_with_next_job() { last_job_ = true; }

    // Threads started so far (for tests).
    int started();

private:
    struct job {
        const std::function<void(int)>* task;
        int count;
        std::atomic<int> next{0};        // the next task to take
        std::atomic<int> finished{0};    // tasks ended
        std::atomic<int> registered{0};  // threads that took the job and have not let go of it
        bool last = false;               // the pool's last: its threads end after it
    };
    // Each thread waits on a slot of its own: a job handed to many threads wakes each without
    // their queueing for one lock, which on a loaded machine costs a time slice a thread.
    struct slot {
        std::mutex mutex;
        std::condition_variable wake;
        job* given = nullptr;
    };
    void work(int index);
    int start_up_to(int workers);
    bool start_thread(int index, bool starts_rest);
    void start_rest(int index);
    void end_background_start();
    void job_moved();

    std::atomic<bool> stop_{false};
    std::atomic<bool> last_job_{false};
    slot slots_[kMaxWorkers];
    std::mutex done_mutex_;  // with done_: the caller waits for a job's end
    std::condition_variable done_;
    std::mutex mutex_;  // with chain_: the threads started and a start in the background
    std::condition_variable chain_;
    int started_ = 0;          // threads_[0, started_) hold threads
    int chain_target_ = 0;     // a start in the background goes on to this many threads
    bool chaining_ = false;    // ... and is under way
    // Each slot is written once, by the thread that starts its thread, before started_ counts it.
    std::thread threads_[kMaxWorkers];
};

// The pool of the run on the calling thread: while one of these lives on a thread, the threaded
// stages that thread runs (rg_apply with threads above 1, and whatever else asks for
// rg_current_pool) share one pool. Made while another lives on the same thread, it lends the
// other's pool and owns nothing.
class rg_run_pool {
public:
    // An owned pool starts `prestart` threads in the background at once.
    explicit rg_run_pool(int prestart = 0);
    ~rg_run_pool();
    rg_run_pool(const rg_run_pool&) = delete;
    rg_run_pool& operator=(const rg_run_pool&) = delete;

    rg_worker_pool& pool() { return *pool_; }
    // Retires an owned pool (rg_worker_pool::retire); a lent one stays as it is.
    void retire() {
        if (owned_) owned_->retire();
    }
    // The pool's next job is its last (rg_worker_pool::end_with_next_job), lent or owned: the
    // caller knows that nothing threaded follows it.
    void end_with_next_job() { pool_->end_with_next_job(); }
    bool owned() const { return owned_ != nullptr; }

private:
    std::unique_ptr<rg_worker_pool> owned_;
    rg_worker_pool* pool_;
};

// The calling thread's run pool, or null outside any.
rg_worker_pool* rg_current_pool();
