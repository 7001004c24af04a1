// The worker threads of a threaded run: tiles taken in turn, progress on the caller's thread.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/graph_detail.h"
#include "engine/worker_pool.h"

namespace rg_detail {

namespace {

std::atomic<rg_thread_hook> g_thread_hook{nullptr};

// A tile's progress: count kept pixels for the caller's thread, and stop when it cancels.
int tile_progress(void* argument, int row) {
    auto* t = static_cast<tile*>(argument);
    const int y = t->first + row;
    if (y >= t->keep_first && y < t->keep_last)
        t->pixels_done->fetch_add(t->keep_right - t->keep_left, std::memory_order_relaxed);
    return t->cancel->load(std::memory_order_relaxed) ? 0 : 1;
}

}  // namespace

void thread_event(rg_thread_event event, int index) {
    if (const rg_thread_hook hook = g_thread_hook.load()) hook(event, index);
}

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
    // Each worker runs tiles in turn with one ring arena.
    const std::function<void(int)> work = [&](int) {
        ring_arena arena;
        t_ring_arena = &arena;
        while (run_next()) {
        }
        t_ring_arena = nullptr;
    };
    // The caller's callback runs on the caller's thread, once per row's worth of pixels, in order.
    int reported = 0;
    auto report = [&] {
        const int64_t done = pixels_done.load() / row_pixels;
        for (; reported < done && !cancel.load(); ++reported)
            if (args->progress && !args->progress(args->progress_argument, reported)) cancel = true;
    };
    // The run's pool when the caller has one, else threads of this call's own.
    std::unique_ptr<rg_worker_pool> own_pool;
    rg_worker_pool* pool = rg_current_pool();
    if (!pool) {
        own_pool = std::make_unique<rg_worker_pool>();
        pool = own_pool.get();
    }
    if (pool->run(threads, threads, work, report) == 0) {
        // Not one thread could be started: the caller's thread runs the tiles in turn.
        ring_arena arena;
        t_ring_arena = &arena;
        while (run_next()) report();
        t_ring_arena = nullptr;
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
