#include "engine/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/graph_detail.h"

namespace {

thread_local rg_worker_pool* t_run_pool = nullptr;

}  // namespace

rg_worker_pool::~rg_worker_pool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

// Starts threads until `workers` run or one cannot start; the ones started stay.
int rg_worker_pool::start_up_to(int workers) {
    workers = std::clamp(workers, 0, kMaxWorkers);
    while (int(threads_.size()) < workers) {
        const int index = int(threads_.size());
        try {
            rg_detail::thread_event(RG_WORKER_STARTING, index);
            threads_.emplace_back([this, index] { work(index); });
        } catch (const std::exception&) {  // std::system_error, or no room in the vector
            break;
        }
    }
    return std::min(workers, int(threads_.size()));
}

void rg_worker_pool::work(int index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (job_ && generation_ != seen && index < job_->workers); });
        if (stop_) return;
        seen = generation_;
        job& j = *job_;
        ++j.busy;
        while (j.next < j.count) {
            const int i = j.next++;
            lock.unlock();
            try {
                (*j.task)(i);
            } catch (...) {
                // The task's owner learns of its failures through what the task leaves behind.
            }
            lock.lock();
            ++j.finished;
        }
        if (--j.busy == 0) done_.notify_all();
    }
}

int rg_worker_pool::run(int count, int workers, const std::function<void(int)>& task,
                        const std::function<void()>& waiting) {
    if (count <= 0) return 0;
    const int taking = start_up_to(workers);
    if (taking == 0) return 0;
    job j{&task, count, taking};
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &j;
    ++generation_;
    wake_.notify_all();
    // The job lives on this stack: it may go only when every task has ended and no thread is
    // still looking for more (a thread that wakes later finds no job, or another one).
    auto ended = [&] { return j.finished == j.count && j.busy == 0; };
    while (!ended()) {
        if (waiting) {
            lock.unlock();
            waiting();
            lock.lock();
        }
        // A waiting caller wakes when the last task ends: a sleep would end on the system's next
        // timer tick, which under Wine and Windows can be many milliseconds away.
        done_.wait_for(lock, std::chrono::milliseconds(2), ended);
    }
    job_ = nullptr;
    return taking;
}

rg_run_pool::rg_run_pool() : pool_(t_run_pool) {
    if (!pool_) {
        owned_ = std::make_unique<rg_worker_pool>();
        pool_ = owned_.get();
        t_run_pool = pool_;
    }
}

rg_run_pool::~rg_run_pool() {
    if (owned_) t_run_pool = nullptr;
}

rg_worker_pool* rg_current_pool() { return t_run_pool; }
