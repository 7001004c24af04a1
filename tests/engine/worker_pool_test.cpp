// The pool of worker threads a run starts once: every task runs once on its threads, threads
// start only when a job needs more than have started, a thread that cannot start leaves its share
// to the others, and the run pool of a thread is lent to every run pool made inside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/graph.h"
#include "engine/worker_pool.h"

namespace {

std::atomic<int> g_starts{0};
std::atomic<int> g_failing_from{1 << 30};

void count_starts(rg_thread_event event, int index) {
    if (event != RG_WORKER_STARTING) return;
    if (index >= g_failing_from) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++g_starts;
}

struct start_counter {
    explicit start_counter(int failing_from = 1 << 30) {
        g_starts = 0;
        g_failing_from = failing_from;
        rg_set_thread_hook(count_starts);
    }
    ~start_counter() { rg_set_thread_hook(nullptr); }
};

// Runs `count` tasks on up to `workers` threads; each task records the thread it ran on.
struct job_record {
    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    explicit job_record(int count) : runs(size_t(count)) {}
};

int run_job(rg_worker_pool& pool, job_record& record, int workers, int throwing = -1) {
    const std::function<void(int)> task = [&](int i) {
        ++record.runs[size_t(i)];
        {
            const std::lock_guard<std::mutex> lock(record.mutex);
            record.threads.insert(std::this_thread::get_id());
        }
        if (i == throwing) throw std::runtime_error("a task fails");
    };
    return pool.run(int(record.runs.size()), workers, task, nullptr);
}

TEST(WorkerPool, JobsReuseTheThreadsStarted) {
    const start_counter starts;
    rg_worker_pool pool;
    struct job_case {
        int tasks, workers;
        int started_after;  // threads the pool holds once the job has run
    };
    // A job that needs no more threads than have started starts none; one that needs more starts
    // only the ones missing. A task that throws ends, and the others still run.
    const job_case cases[] = {{40, 4, 4}, {3, 2, 4}, {100, 4, 4}, {17, 7, 7}, {1, 7, 7}};
    for (const job_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tasks << " tasks on " << c.workers << " workers");
        job_record record(c.tasks);
        EXPECT_EQ(run_job(pool, record, c.workers, c.tasks / 2), c.workers);
        for (const auto& runs : record.runs) EXPECT_EQ(runs.load(), 1);
        EXPECT_LE(int(record.threads.size()), c.workers);
        EXPECT_EQ(record.threads.count(std::this_thread::get_id()), 0u);
        EXPECT_EQ(pool.started(), c.started_after);
        EXPECT_EQ(g_starts.load(), c.started_after);
    }
}

TEST(WorkerPool, ThreadsThatCannotStart) {
    {
        // The third start fails: the two started take every task, and a later job tries again.
        const start_counter starts(2);
        rg_worker_pool pool;
        job_record record(30);
        EXPECT_EQ(run_job(pool, record, 5), 2);
        for (const auto& runs : record.runs) EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(pool.started(), 2);
        g_failing_from = 1 << 30;
        job_record again(30);
        EXPECT_EQ(run_job(pool, again, 5), 5);
        EXPECT_EQ(pool.started(), 5);
    }
    {
        // Not one starts: nothing runs, and the caller learns it.
        const start_counter starts(0);
        rg_worker_pool pool;
        job_record record(8);
        EXPECT_EQ(run_job(pool, record, 3), 0);
        for (const auto& runs : record.runs) EXPECT_EQ(runs.load(), 0);
    }
}

// Polls until the pool has started `count` threads, for at most ten seconds.
bool reaches(rg_worker_pool& pool, int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pool.started() < count)
        if (std::chrono::steady_clock::now() > until) return false; else std::this_thread::yield();
    return true;
}

// A start in the background brings the threads one by one while jobs run on the ones already up;
// it stops at a thread that cannot start, and a pool destroyed meanwhile stops it and joins all.
TEST(WorkerPool, StartsInTheBackground) {
    struct background_case {
        const char* name;
        int target, failing_from;
        int started;  // threads the start brings; -1: the pool goes before it ends
    };
    const background_case cases[] = {
        {"all start", 6, 1 << 30, 6},
        {"the fourth cannot start", 6, 3, 3},
        {"not one starts", 6, 0, 0},
        {"the pool goes at once", 8, 1 << 30, -1},
    };
    for (const background_case& c : cases) {
        SCOPED_TRACE(c.name);
        const start_counter starts(c.failing_from);
        {
            rg_worker_pool pool;
            pool.start_in_background(c.target);
            if (c.started >= 0) {
                job_record record(50);
                const int taking = run_job(pool, record, c.target);
                for (const auto& runs : record.runs) EXPECT_EQ(runs.load(), taking > 0 ? 1 : 0);
                EXPECT_EQ(taking > 0, c.started > 0);
                EXPECT_LE(int(record.threads.size()), c.target);
                EXPECT_TRUE(reaches(pool, c.started));
            }
        }
        if (c.started >= 0) {
            EXPECT_EQ(g_starts.load(), c.started);
        } else {
            EXPECT_GE(g_starts.load(), 1);
            EXPECT_LE(g_starts.load(), c.target);
        }
    }
}

std::atomic<int> g_threads_ended{0};
// Counts the thread's end when the thread goes: its thread-local objects go with it.
struct end_counter {
    ~end_counter() { ++g_threads_ended; }
};
thread_local end_counter t_end_counter;

// The pool's last job: every thread that finds no task of it left ends at once, while another
// thread is still in a task of the job (here the first task, which waits for them); then the pool
// takes no more work.
TEST(WorkerPool, ThreadsEndAsTheyFinishTheLastJob) {
    constexpr int kWorkers = 4;
    rg_worker_pool pool;
    // Each thread takes one task of a first job, which waits for all of them: every thread's
    // counter is alive from then on.
    std::atomic<int> in_first{0};
    const std::function<void(int)> first = [&](int) {
        (void)&t_end_counter;
        ++in_first;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (in_first.load() < kWorkers && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    };
    ASSERT_EQ(pool.run(kWorkers, kWorkers, first, nullptr), kWorkers);
    ASSERT_EQ(in_first.load(), kWorkers);
    g_threads_ended = 0;
    pool.end_with_next_job();
    std::vector<std::atomic<int>> runs(8);
    bool others_ended = false;
    const std::function<void(int)> task = [&](int i) {
        ++runs[size_t(i)];
        if (i != 0) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_threads_ended.load() < kWorkers - 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        others_ended = g_threads_ended.load() == kWorkers - 1;
    };
    EXPECT_EQ(pool.run(int(runs.size()), kWorkers, task, nullptr), kWorkers);
    EXPECT_TRUE(others_ended);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    job_record after(4);
    EXPECT_EQ(run_job(pool, after, kWorkers), 0);
    for (const auto& r : after.runs) EXPECT_EQ(r.load(), 0);
}

// A retired pool's threads end (its destructor joins them) and it takes no more work: the caller
// learns that nothing ran and runs it itself. A lent run pool is not the borrower's to retire.
TEST(WorkerPool, ARetiredPoolRunsNothing) {
    rg_run_pool outer;
    job_record first(10);
    ASSERT_EQ(run_job(outer.pool(), first, 3), 3);
    {
        rg_run_pool inner;
        inner.retire();
    }
    job_record second(10);
    EXPECT_EQ(run_job(outer.pool(), second, 3), 3);
    outer.retire();
    job_record third(10);
    EXPECT_EQ(run_job(outer.pool(), third, 5), 0);
    for (const auto& runs : third.runs) EXPECT_EQ(runs.load(), 0);
}

TEST(WorkerPool, TheCallerWaitsAndIsCalledWhileItWaits) {
    rg_worker_pool pool;
    std::atomic<bool> release{false};
    int calls = 0;
    const std::function<void(int)> task = [&](int) {
        while (!release.load()) std::this_thread::yield();
    };
    // The task ends only once the caller has been called: a caller not called while it waits
    // would wait for ever.
    const std::function<void()> waiting = [&] {
        ++calls;
        release = true;
    };
    EXPECT_EQ(pool.run(3, 3, task, waiting), 3);
    EXPECT_GE(calls, 1);
}

TEST(WorkerPool, RunPoolsOnAThreadShareTheOuterOne) {
    EXPECT_EQ(rg_current_pool(), nullptr);
    {
        rg_run_pool outer;
        EXPECT_EQ(rg_current_pool(), &outer.pool());
        {
            rg_run_pool inner;
            EXPECT_EQ(&inner.pool(), &outer.pool());
        }
        EXPECT_EQ(rg_current_pool(), &outer.pool());
        // Another thread has none of its own.
        rg_worker_pool* elsewhere = &outer.pool();
        std::thread([&] { elsewhere = rg_current_pool(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
    }
    EXPECT_EQ(rg_current_pool(), nullptr);
}

}  // namespace
