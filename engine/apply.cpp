// rg_apply: a run's checks, its plan and tiles, and the one thread or the many that run them.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/graph_detail.h"

using namespace rg_detail;

namespace {

// The builders' shared state of the run whose graphs this thread is building.
struct run_builder_states {
    std::shared_ptr<void> by_kind[RG_KIND_COUNT];
};
thread_local run_builder_states* t_building = nullptr;

class building_scope {
public:
    explicit building_scope(run_builder_states& states) : previous_(t_building) { t_building = &states; }
    ~building_scope() { t_building = previous_; }
    building_scope(const building_scope&) = delete;
    building_scope& operator=(const building_scope&) = delete;

private:
    run_builder_states* previous_;
};

}  // namespace

std::shared_ptr<void>* rg_run_builder_state(int32_t kind) {
    if (!t_building || kind < 0 || kind >= RG_KIND_COUNT) return nullptr;
    return &t_building->by_kind[kind];
}

int rg_apply(const rg_apply_args* args) {
    if (!args) return RG_ERR_PARAMETER;
    const rg_image& src = args->source;
    const rg_image& dst = args->destination;
    int error = RG_OK;
    if (!rg_image_validate(&src, &error) || !rg_image_validate(&dst, &error))
        return error != RG_OK ? error : RG_ERR_PARAMETER;
    if (rg_format_is_indexed(src.format)) return RG_ERR_FORMAT;
    const int src_bpp = rg_format_bpp(src.format) / 8;
    const int dst_bpp = rg_format_bpp(dst.format) / 8;

    rg_rect area{0, 0, src.width, src.height};
    if (args->clip) {
        rg_rect clipped = *args->clip;
        rg_rect_clip(&dst, &clipped);
        if (!rg_rect_is_empty(&clipped)) area = clipped;
    }
    const rg_kind* kind = kind_entry(args->kind);
    if (!kind || kind->min_inputs > 1) return RG_ERR_PARAMETER;
    if (!covers(src, area) || !covers(dst, area)) return RG_ERR_SIZE;
    if ((!src.pixels && !src.rows) || (!args->observer && !dst.pixels && !dst.rows)) return RG_ERR_PARAMETER;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const rg_vector_loops* loops = rg_vector_loops_for(args->vector_path);
    if (!loops) return RG_ERR_PARAMETER;
    if (width <= 0 || height <= 0) return RG_OK;

    try {
        const apply_plan plan{args, area, src_bpp, dst_bpp, loops};
        // The state the builders share lives as long as a graph of the run holds it.
        run_builder_states states;
        std::unique_ptr<building_scope> building = std::make_unique<building_scope>(states);
        int columns = 1, rows = 1, reach = 0;
        if (args->threads > 1) {
            // A probe graph tells how far apart samples depend on each other.
            tile probe;
            probe.last = probe.keep_last = height;
            probe.right = probe.keep_right = width;
            if (!build_tile(plan, probe)) return RG_ERR_MEMORY;
            if (probe.root->latency == 0 && probe.root->error == RG_OK) prepare(probe.root, false);
            if (!rg_graph_first_error(probe.root)) {
                std::vector<std::pair<rg_node*, int>> memo;
                reach = (dependency_reach(probe.root, memo) + 3) & ~1;
                tile_grid(args, width, height, reach, ring_costs(probe.root), &columns, &rows);
            }
        }
        // Every graph is built before any runs: building writes the state the graphs share.
        std::vector<std::unique_ptr<tile>> tiles;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto t = std::make_unique<tile>();
                split(height, rows, reach, r, &t->first, &t->last, &t->keep_first, &t->keep_last);
                split(width, columns, reach, c, &t->left, &t->right, &t->keep_left, &t->keep_right);
                if (!build_tile(plan, *t)) return RG_ERR_MEMORY;
                tiles.push_back(std::move(t));
            }
        }
        building.reset();
        int result;
        int64_t largest = 0;
        if (tiles.size() == 1) {
            rg_node_set_progress(tiles[0]->root, args->progress, args->progress_argument);
            run_tile(*tiles[0], plan);
            result = tiles[0]->error;
        } else {
            result = run_tiles(plan, tiles, std::min(int(tiles.size()), std::clamp(args->threads, 1, 64)));
        }
        for (auto& t : tiles) largest = std::max(largest, t->memory);
        if (args->memory) {
            // Rings live while their tile runs: at most one tile a thread holds any.
            const int64_t concurrent = std::min<int64_t>(int64_t(tiles.size()), std::clamp(args->threads, 1, 64));
            *args->memory = largest * concurrent;
        }
        return result;
    } catch (const std::bad_alloc&) {
        return RG_ERR_MEMORY;
    } catch (...) {
        return RG_ERR_CONFIGURATION;
    }
}
