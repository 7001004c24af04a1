#include "engine/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/graph_detail.h"

namespace {

thread_local rg_worker_pool* t_run_pool = nullptr;

}  // namespace

rg_worker_pool::~rg_worker_pool() {
    retire();
    std::unique_lock<std::mutex> lock(mutex_);
    // A start in the background stops at the next thread; the slots are written by then.
    chain_.wait(lock, [&] { return !chaining_; });
    const int started = started_;
    lock.unlock();
    for (int i = 0; i < started; ++i)
        if (threads_[i].joinable()) threads_[i].join();
}

void rg_worker_pool::retire() {
    stop_ = true;
    for (slot& s : slots_) {
        { const std::lock_guard<std::mutex> lock(s.mutex); }
        s.wake.notify_all();
    }
}

int rg_worker_pool::started() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

// Starts thread `index`, which must be the next slot; false when it cannot start. The first
// thread of a start in the background starts the rest of them before it works.
bool rg_worker_pool::start_thread(int index, bool starts_rest) {
    try {
        rg_detail::thread_event(RG_WORKER_STARTING, index);
        threads_[index] = std::thread([this, index, starts_rest] {
            if (starts_rest) start_rest(index + 1);
            work(index);
        });
    } catch (const std::exception&) {  // std::system_error, or what the test hook stands for
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    ++started_;
    chain_.notify_all();  // a caller may wait for the first
    return true;
}

void rg_worker_pool::end_background_start() {
    const std::lock_guard<std::mutex> lock(mutex_);
    chaining_ = false;
    chain_.notify_all();
}

void rg_worker_pool::start_rest(int index) {
    for (;; ++index) {
        bool go_on;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The thread before the first of these runs before its starter has counted it.
            chain_.wait(lock, [&] { return started_ >= index; });
            go_on = !stop_.load() && index < chain_target_ && index == started_;
        }
        if (!go_on || !start_thread(index, false)) return end_background_start();
    }
}

void rg_worker_pool::start_in_background(int workers) {
    workers = std::clamp(workers, 0, kMaxWorkers);
    int index;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (chaining_ || started_ >= workers || stop_.load()) return;
        chaining_ = true;
        chain_target_ = workers;
        index = started_;
    }
    if (!start_thread(index, true)) end_background_start();
}

// Starts threads on this thread until `workers` run or one cannot start; waits instead for a
// start in the background, which brings them on its own. Returns how many run.
int rg_worker_pool::start_up_to(int workers) {
    workers = std::clamp(workers, 0, kMaxWorkers);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_.load()) return 0;
    if (chaining_) {
        chain_.wait(lock, [&] { return started_ > 0 || !chaining_; });
        return std::min(workers, started_);
    }
    while (started_ < workers) {
        const int index = started_;
        lock.unlock();
        const bool started = start_thread(index, false);
        lock.lock();
        if (!started) break;
    }
    return std::min(workers, started_);
}

// Wakes a caller that waits for the job's end.
void rg_worker_pool::job_moved() {
    { const std::lock_guard<std::mutex> lock(done_mutex_); }
    done_.notify_all();
}

void rg_worker_pool::work(int index) {
    slot& own = slots_[index];
    for (;;) {
        job* j;
        {
            std::unique_lock<std::mutex> lock(own.mutex);
            own.wake.wait(lock, [&] { return stop_.load() || own.given; });
            if (stop_.load()) return;
            j = own.given;
            own.given = nullptr;
            // Taken under the slot's lock: once the caller has emptied the slots, no thread
            // takes the job any more.
            ++j->registered;
        }
        for (int i; (i = j->next.fetch_add(1)) < j->count;) {
            try {
                (*j->task)(i);
            } catch (...) {
                // The task's owner learns of its failures through what the task leaves behind.
            }
            if (j->finished.fetch_add(1) + 1 == j->count) job_moved();
        }
        // The job may be gone as soon as this thread lets go of it.
        const bool last = j->last;
        if (--j->registered == 0) job_moved();
        if (last) return;
    }
}

int rg_worker_pool::run(int count, int workers, const std::function<void(int)>& task,
                        const std::function<void()>& waiting) {
    if (count <= 0) return 0;
    const int taking = start_up_to(workers);
    if (taking == 0) return 0;
    job j;
    j.task = &task;
    j.count = count;
    j.last = last_job_.exchange(false);
    // Threads a start in the background brings later take the job from their slots as they come.
    const int slots = std::min({std::clamp(workers, 1, kMaxWorkers), count});
    for (int i = 0; i < slots; ++i) {
        {
            const std::lock_guard<std::mutex> lock(slots_[i].mutex);
            slots_[i].given = &j;
        }
        slots_[i].wake.notify_one();
    }
    // A waiting caller wakes when the last task ends: a sleep would end on the system's next timer
    // tick, which under Wine and Windows can be many milliseconds away.
    auto wait_until = [&](auto ended) {
        std::unique_lock<std::mutex> lock(done_mutex_);
        while (!ended()) {
            if (waiting) {
                lock.unlock();
                waiting();
                lock.lock();
            }
            done_.wait_for(lock, std::chrono::milliseconds(2), ended);
        }
    };
    wait_until([&] { return j.finished.load() == count; });
    // The job lives on this stack: the threads that have not taken it yet must not, and the ones
    // that have must let go of it first.
    for (int i = 0; i < slots; ++i) {
        const std::lock_guard<std::mutex> lock(slots_[i].mutex);
        if (slots_[i].given == &j) slots_[i].given = nullptr;
    }
    wait_until([&] { return j.registered.load() == 0; });
    // Threads that never took the last job wait in their slots: they end now.
    if (j.last) retire();
    return taking;
}

rg_run_pool::rg_run_pool(int prestart) : pool_(t_run_pool) {
    if (!pool_) {
        owned_ = std::make_unique<rg_worker_pool>();
        pool_ = owned_.get();
        t_run_pool = pool_;
        pool_->start_in_background(prestart);
    }
}

rg_run_pool::~rg_run_pool() {
    if (owned_) t_run_pool = nullptr;
}

rg_worker_pool* rg_current_pool() { return t_run_pool; }
