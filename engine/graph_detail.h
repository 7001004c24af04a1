// What the graph's own files share and nothing else in the engine reads: the kind table's
// lookup, the scheduler, the ring arena of a worker thread, and the tiles a run is cut into.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/graph.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace rg_detail {

constexpr int kMaxWindow = 2 * RG_MAX_SIDE + 1;
// The table's row of a kind, or null for none.
const rg_kind* kind_entry(int32_t kind);

// Nodes reachable from the root, producers before consumers.
std::vector<rg_node*> topological(rg_node* root);
// Expands the builders, then sets every node's latency, lookahead and ring and attaches its
// consumers' inputs. With allocate false the graph is only planned: the same schedule, and the
// ring each node would get recorded in planned_ring_rows, but no ring allocated and no row
// attached (a probe).
void prepare(rg_node* root, bool allocate = true);

// Ring memory for the tiles that one worker thread runs one after another, reused from tile to
// tile: a system heap may hand out fresh pages for every large block, and faulting them in again
// for each tile costs more than the rings' arithmetic. Allocations come zeroed, as from calloc.
class ring_arena {
public:
    void* take(size_t bytes) {
        // Without the sanitizer the block is zeroed to its rounded end, as it always was.
        const size_t asked = kGuardBytes ? bytes : (bytes + 15) & ~size_t(15);
        bytes = ((bytes + 15) & ~size_t(15)) + kGuardBytes;
        for (; current_ < chunks_.size(); ++current_) {
            chunk& c = chunks_[current_];
            if (c.size - c.used >= bytes) {
                uint8_t* p = c.bytes.get() + c.used;
                c.used += bytes;
                unpoison(p, asked);
                std::memset(p, 0, asked);
                return p;
            }
        }
        // A chunk is not zeroed ahead: only the blocks handed out are, so that the pages of its
        // unused end are never touched (a fresh page is the dearest part of a first run).
        const size_t size = std::max(bytes, kChunkBytes);
        chunk fresh{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]), size, bytes};
        if (!fresh.bytes) return nullptr;
        poison(fresh.bytes.get(), size);
        unpoison(fresh.bytes.get(), asked);
        std::memset(fresh.bytes.get(), 0, asked);
        chunks_.push_back(std::move(fresh));
        current_ = chunks_.size() - 1;
        return chunks_.back().bytes.get();
    }
    // Every ring taken since the last reset is gone.
    void reset() {
        for (chunk& c : chunks_) {
            c.used = 0;
            poison(c.bytes.get(), c.size);
        }
        current_ = 0;
    }
    ~ring_arena() {
        for (chunk& c : chunks_) unpoison(c.bytes.get(), c.size);
    }

private:
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    // Under AddressSanitizer what is not handed out stays poisoned, with a gap after every block,
    // so that a kernel reading past its ring or scratch is caught as it is on the heap.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kGuardBytes = 32;
    static void poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
    static void unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
    static constexpr size_t kGuardBytes = 0;
    static void poison(const void*, size_t) {}
    static void unpoison(const void*, size_t) {}
#endif
    struct chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size, used;
    };
    std::vector<chunk> chunks_;
    size_t current_ = 0;
};

// The running worker thread's arena; null elsewhere, and rings then come from the heap.
extern thread_local ring_arena* t_ring_arena;
// Zeroed memory for a tile's ring or node: from the running thread's arena, which owns it
// (in_arena true: never free it), else from calloc. Under Wine every heap call of the workers
// queues on one process-wide heap lock.
void* tile_bytes(size_t bytes, bool* in_arena);

// The graph of one run on a root that hands out the source rows.
void build_apply_graph(rg_node* root, int32_t kind, const rg_params& params, bool split);
bool covers(const rg_image& image, const rg_rect& area);
int dependency_reach(rg_node* node, std::vector<std::pair<rg_node*, int>>& memo);
// Each node of a prepared graph computes only the rows [first_row, end_row) that the kept rows
// [keep_first, keep_last) depend on through it.
void set_row_ranges(rg_node* root, int keep_first, int keep_last);

// One tile of the area: the graph runs over rows [first, last) and columns [left, right), and
// what it computes for [keep_first, keep_last) × [keep_left, keep_right) goes to the destination;
// the rows and columns around them only feed the windows. A tile of the whole width writes
// straight into the destination rows.
struct tile {
    int first = 0, last = 0, keep_first = 0, keep_last = 0;
    int left = 0, right = 0, keep_left = 0, keep_right = 0;
    std::vector<uint8_t*> source_rows, destination_rows;
    // The rows the sink writes when the tile must not write in place: two, taken by turns, so that
    // a step-2 sink repeating its even row finds that row beside the one it writes.
    std::vector<uint8_t> line;
    bool through_line = false;  // narrower than the area: the kept columns are copied in and out
    rg_node* root = nullptr;
    int error = RG_OK;
    int64_t memory = 0;
    std::atomic<int64_t>* pixels_done = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    ~tile() { rg_node_free(root); }
};

struct apply_plan {
    const rg_apply_args* args;
    rg_rect area;
    int src_bpp, dst_bpp;
    const rg_vector_loops* loops;
};

rg_node* build_tile(const apply_plan& plan, tile& t);
void run_tile(tile& t, const apply_plan& plan);
void split(int size, int count, int reach, int index, int* first, int* last, int* keep_first, int* keep_last);

// Ring memory of a graph by its shape: bytes per column of the tile (ring rows of pixels), read
// off a planned graph; the rings' row pointers take a few periods of each ring, whatever the size.
struct ring_cost {
    int64_t per_column = 0;
};

ring_cost ring_costs(rg_node* root);
void tile_grid(const rg_apply_args* args, int width, int height, int reach, const ring_cost& memory, int* columns,
               int* rows);

// Tells the test hook of graph.h, when one is set, what a thread is about to do.
void thread_event(rg_thread_event event, int index);

// Runs the tiles on up to threads workers (graph.h says what holds when one cannot start or fails).
int run_tiles(const apply_plan& plan, std::vector<std::unique_ptr<tile>>& tiles, int threads);

}  // namespace rg_detail
