// The worker threads of a threaded run: tiles taken in turn, progress on the caller's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/graph_detail.h"

namespace rg_detail {

namespace {

std::atomic<rg_thread_hook> g_thread_hook{nullptr};

void thread_event(rg_thread_event event, int index) {
    if (const rg_thread_hook hook = g_thread_hook.load()) hook(event, index);
}

// The worker threads of one run; every one started is joined on every way out.
class worker_threads {
public:
    worker_threads() = default;
    worker_threads(const worker_threads&) = delete;
    worker_threads& operator=(const worker_threads&) = delete;
    ~worker_threads() { join(); }

    // False when the system cannot start another thread; the ones started run on.
    template <class Body>
    bool start(Body body) {
        try {
            thread_event(RG_WORKER_STARTING, int(threads_.size()));
            threads_.emplace_back(body);
            return true;
        } catch (const std::exception&) {  // std::system_error, or no room in the vector
            return false;
        }
    }
    void join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    size_t count() const { return threads_.size(); }

private:
    std::vector<std::thread> threads_;
};

// A tile's progress: count kept pixels for the caller's thread, and stop when it cancels.
int tile_progress(void* argument, int row) {
    auto* t = static_cast<tile*>(argument);
    const int y = t->first + row;
    if (y >= t->keep_first && y < t->keep_last)
        t->pixels_done->fetch_add(t->keep_right - t->keep_left, std::memory_order_relaxed);
    return t->cancel->load(std::memory_order_relaxed) ? 0 : 1;
}

}  // namespace

int run_tiles(const apply_plan& plan, std::vector<std::unique_ptr<tile>>& tiles, int threads) {
    const rg_apply_args* args = plan.args;
    const int64_t row_pixels = plan.area.right - plan.area.left;
    std::atomic<int64_t> pixels_done{0};
    std::atomic<bool> cancel{false};
    std::atomic<size_t> next{0};
    for (auto& t : tiles) {
        t->pixels_done = &pixels_done;
        t->cancel = &cancel;
        rg_node_set_progress(t->root, tile_progress, t.get());
    }
    // Runs the next tile not yet taken; false when none is left. A tile that fails by an
    // exception keeps its error and stops the others.
    auto run_next = [&]() -> bool {
        const size_t job = next.fetch_add(1);
        if (job >= tiles.size()) return false;
        tile& t = *tiles[job];
        try {
            thread_event(RG_TILE_STARTING, int(job));
            run_tile(t, plan);  // frees the tile's graph, and with it its rings
        } catch (const std::bad_alloc&) {
            t.error = RG_ERR_MEMORY;
        } catch (...) {
            t.error = RG_ERR_CONFIGURATION;
        }
        if (t.root) {  // left by an exception: its rings lie in the running thread's arena
            rg_node_free(t.root);
            t.root = nullptr;
            cancel = true;
        }
        if (t_ring_arena) t_ring_arena->reset();
        return true;
    };
    std::atomic<int> running{0};
    // The last worker to finish wakes the caller at once: a sleep would end on the system's next
    // timer tick, which under Wine and Windows can be many milliseconds away.
    std::mutex finished_mutex;
    std::condition_variable finished;
    auto work = [&] {
        ring_arena arena;
        t_ring_arena = &arena;
        while (run_next()) {
        }
        t_ring_arena = nullptr;
        {
            const std::lock_guard<std::mutex> lock(finished_mutex);
            running.fetch_sub(1);
        }
        finished.notify_all();
    };
    // The caller's callback runs on the caller's thread, once per row's worth of pixels, in order.
    int reported = 0;
    auto report = [&] {
        const int64_t done = pixels_done.load() / row_pixels;
        for (; reported < done && !cancel.load(); ++reported)
            if (args->progress && !args->progress(args->progress_argument, reported)) cancel = true;
    };
    {
        worker_threads workers;
        for (int i = 0; i < threads; ++i) {
            running.fetch_add(1);
            if (!workers.start(work)) {
                running.fetch_sub(1);
                break;
            }
        }
        if (workers.count() == 0) {
            // Not one thread could be started: the caller's thread runs the tiles in turn.
            ring_arena arena;
            t_ring_arena = &arena;
            while (run_next()) report();
            t_ring_arena = nullptr;
        }
        std::unique_lock<std::mutex> lock(finished_mutex);
        while (running.load() > 0) {
            lock.unlock();
            report();
            lock.lock();
            finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return running.load() == 0; });
        }
    }
    report();
    int result = RG_OK;
    for (auto& t : tiles)
        if (t->error != RG_OK && (result == RG_OK || result == RG_ERR_ABORTED)) result = t->error;
    if (cancel.load() && result == RG_OK) result = RG_ERR_ABORTED;
    return result;
}

}  // namespace rg_detail

void rg_set_thread_hook(rg_thread_hook hook) { rg_detail::g_thread_hook = hook; }
