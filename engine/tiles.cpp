// The graph of a run and the tiles it is cut into: how far samples depend on each other, which
// grid of tiles costs the least, and one tile's run.
#include <algorithm>
#include <cstring>

#include "engine/graph_detail.h"

namespace rg_detail {

// The colour split, the kind and the join for one plane.
void split_branch(rg_node* root, int32_t kind, rg_params params, int32_t channel) {
    params.channel = channel;
    rg_node* split = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &params);
    if (!split) return;
    rg_node* branch = rg_node_append(split, kind, &params);
    if (!branch) return;
    params.luma_chroma = 0;
    rg_node_join(&branch, RG_KIND_COLOUR_JOIN, 1, &params);
}

void build_apply_graph(rg_node* root, int32_t kind, const rg_params& params, bool split) {
    const int32_t format = params.source_format;
    const bool grey = format == RG_FMT_GREY || format == RG_FMT_GREY16;
    const bool grey_alpha = format == RG_FMT_GREY_ALPHA || format == RG_FMT_ALPHA_GREY ||
                            format == RG_FMT_GREY_ALPHA16 || format == RG_FMT_ALPHA_GREY16;
    const bool colour_alpha = (format >= RG_FMT_BGRA && format <= RG_FMT_ARGB) ||
                              (format >= RG_FMT_BGRA16 && format <= RG_FMT_ARGB16);
    const bool colour = (format >= RG_FMT_BGR555 && format <= RG_FMT_RGB) || format == RG_FMT_BGR16 ||
                        format == RG_FMT_RGB16;
    if (!grey && !grey_alpha && !colour_alpha && !colour) {
        root->error = RG_ERR_PARAMETER;
        return;
    }
    if (grey || !split) {
        rg_node_append(root, kind, &params);
        return;
    }
    if (grey_alpha) {
        split_branch(root, kind, params, params.channel == RG_CH_ALL ? int32_t(RG_CH_GREY) : params.channel);
        return;
    }
    if (colour_alpha && params.channel == RG_CH_ALPHA) {
        split_branch(root, kind, params, RG_CH_ALPHA);
        return;
    }
    const int32_t first = params.luma_chroma == 1 ? RG_CH_LUMA : RG_CH_BLUE;
    rg_node* branches[3];
    for (int i = 0; i < 3; ++i) {
        rg_params plane = params;
        plane.channel = first + i;
        branches[i] = rg_node_append(root, RG_KIND_COLOUR_SPLIT, &plane);
        if (!branches[i]) return;
        if (params.channel == RG_CH_ALL || params.channel == plane.channel) {
            branches[i] = rg_node_append(branches[i], kind, &plane);
            if (!branches[i]) return;
        }
    }
    rg_node_join(branches, RG_KIND_COLOUR_JOIN, 3, &params);
}

// Bytes of each destination pixel that a sink writes.
int written_bytes(const rg_node* node) {
    return node->subgraph ? written_bytes(rg_graph_sink(node->subgraph)) : node->output_bytes;
}

bool covers(const rg_image& image, const rg_rect& area) {
    return area.right <= image.width && area.bottom <= image.height;
}


// Rows of its input that one output row of a consumer reads, above or below it. A step-2 node's
// odd row repeats the row above, so each adds a row; the level merge reads the row below.
int input_reach(const rg_node* c) {
    const bool step2 = c->kind == RG_KIND_MEDIAN || c->kind == RG_KIND_MOTION_BLUR_SPARSE ||
                       c->kind == RG_KIND_STD_DEVIATION_PAIR_SPARSE || c->kind == RG_KIND_RMS_DIFFERENCE_SPARSE ||
                       ((c->kind == RG_KIND_BAND_WEIGHT5 || c->kind == RG_KIND_BAND_WEIGHT10) && c->params.level > 0);
    return c->params.window / 2 + (step2 ? 1 : 0);
}

// Rows of the source that one output row can depend on, above or below it.
int dependency_reach(rg_node* node, std::vector<std::pair<rg_node*, int>>& memo) {
    for (const auto& [n, reach] : memo)
        if (n == node) return reach;
    int reach = 0;
    for (rg_node* c : node->consumers) reach = std::max(reach, dependency_reach(c, memo) + input_reach(c));
    memo.emplace_back(node, reach);
    return reach;
}

// A first row stays even: step-2 nodes compute even rows and repeat them, and the level merge's
// even row stands alone only where it is the first. Running sums start afresh on the first row,
// so the rows computed come out as when every row is.
void set_row_ranges(rg_node* root, int keep_first, int keep_last) {
    const std::vector<rg_node*> order = topological(root);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        rg_node* n = *it;
        int first = keep_first, end = keep_last;
        if (!n->consumers.empty()) {
            first = n->height, end = 0;
            for (const rg_node* c : n->consumers) {
                first = std::min(first, c->first_row - input_reach(c));
                end = std::max(end, c->end_row + input_reach(c));
            }
        }
        n->first_row = std::max(0, first & ~1);
        n->end_row = std::min(n->height, end);
    }
}

rg_node* build_tile(const apply_plan& plan, tile& t) {
    const rg_image& src = plan.args->source;
    const rg_image& dst = plan.args->destination;
    const int full_width = plan.area.right - plan.area.left;
    const int width = t.right - t.left;
    t.through_line = width != full_width || plan.args->observer;
    t.source_rows.resize(size_t(t.last - t.first));
    t.destination_rows.resize(size_t(t.last - t.first));
    t.line.assign(2 * (size_t(width) * plan.dst_bpp + 8), 0);
    for (int y = t.first; y < t.last; ++y) {
        const int image_y = plan.area.top + y;
        t.source_rows[y - t.first] = rg_image_row(&src, image_y) + size_t(plan.area.left + t.left) * plan.src_bpp;
        const bool kept = y >= t.keep_first && y < t.keep_last;
        if (plan.args->observer)
            t.destination_rows[y - t.first] = kept ? t.line.data() : nullptr;  // a mark: the row is kept
        else
            t.destination_rows[y - t.first] =
                kept ? rg_image_row(&dst, image_y) + size_t(plan.area.left + t.keep_left) * plan.dst_bpp : nullptr;
    }
    rg_params params = plan.args->params;
    params.source_format = src.format;  // the graph reads what the record holds
    t.root = rg_node_new(RG_KIND_NONE, width, t.last - t.first, t.source_rows.data(), nullptr);
    if (!t.root) return nullptr;
    t.root->output_bytes = plan.src_bpp;  // the source's rows hold whole pixels
    t.root->loops = plan.loops;
    build_apply_graph(t.root, plan.args->kind, params, plan.args->split != 0);
    // The sink must not write more than a destination pixel holds.
    if (t.root->error == RG_OK && rg_graph_sink(t.root) != t.root &&
        written_bytes(rg_graph_sink(t.root)) > plan.dst_bpp)
        t.root->error = RG_ERR_FORMAT;
    return t.root;
}

void run_tile(tile& t, const apply_plan& plan) {
    const int rows = t.last - t.first;
    int pulled = rows;
    if (t.first < t.keep_first || t.last > t.keep_last) {
        if (t.root->latency == 0 && t.root->error == RG_OK) prepare(t.root);
        // A graph that failed to prepare (a ring not allocated) is not pulled, as the first pull
        // would not have pulled it.
        if (rg_graph_first_error(t.root))
            pulled = 0;
        else
            set_row_ranges(t.root, t.keep_first - t.first, t.keep_last - t.first);
    }
    const size_t kept_offset = size_t(t.keep_left - t.left) * plan.dst_bpp;
    const size_t kept_bytes = size_t(t.keep_right - t.keep_left) * plan.dst_bpp;
    const rg_row_observer observer = plan.args->observer;
    for (int y = 0; y < pulled; ++y) {
        uint8_t* destination = t.destination_rows[y];
        if (observer) {
            rg_node_set_output_row(t.root, t.line.data());
            const int more = rg_graph_pull_row(t.root);
            if (destination && more)
                observer(plan.args->observer_argument, t.line.data() + kept_offset, t.first + y, t.keep_left,
                         t.keep_right - t.keep_left);
            if (!more) break;
            continue;
        }
        uint8_t* line = t.line.data() + (y & 1) * (t.line.size() / 2);
        // Samples the sink leaves alone (alpha beside a colour join) keep the destination's.
        if (destination && t.through_line) std::memcpy(line + kept_offset, destination, kept_bytes);
        rg_node_set_output_row(t.root, destination && !t.through_line ? destination : line);
        const int more = rg_graph_pull_row(t.root);
        if (destination && t.through_line) std::memcpy(destination, line + kept_offset, kept_bytes);
        if (!more) break;
    }
    rg_node* failed = rg_graph_first_error(t.root);
    t.error = failed ? failed->error : RG_OK;
    t.memory = rg_graph_memory_total(t.root) + int64_t(rows) * 2 * sizeof(uint8_t*);
    // The rings go as soon as the tile is done, so that only the running tiles hold any.
    rg_node_free(t.root);
    t.root = nullptr;
}

// Splits [0, size) into count parts on even boundaries (step-2 nodes keep the image's parity),
// each grown by reach on both sides within the area.
void split(int size, int count, int reach, int index, int* first, int* last, int* keep_first, int* keep_last) {
    *keep_first = index == 0 ? 0 : int(int64_t(size) * index / count) & ~1;
    *keep_last = index + 1 == count ? size : int(int64_t(size) * (index + 1) / count) & ~1;
    *first = std::max(0, *keep_first - reach);
    *last = std::min(size, *keep_last + reach);
}

ring_cost ring_costs(rg_node* root) {
    ring_cost cost;
    for (rg_node* n : topological(root)) {
        if (!n->planned_ring_rows) continue;
        cost.per_column += int64_t(n->planned_ring_rows) * n->output_bytes;
    }
    return cost;
}

// Tiles much smaller than their margins would repeat more work than the threads save.
constexpr int kMinimumTileSide = 192;
// The rings of the tiles that run at once stay within this, or within three times what one
// thread's rings over the whole image take, whichever is more.
constexpr int64_t kTileMemoryBudget = int64_t(40) << 20;
// What a margin row costs against a kept one, in eighths: a node computes only the rows its
// consumers need (set_row_ranges), which on the noise reduction's graph comes to about a quarter
// of a margin's rows, besides the rows stepped over; a margin column costs a whole one.
constexpr int kRowMarginEighths = 3;

// The grid whose tiles, grown by the reach on their inner sides, cost the least work in the
// rounds the threads need, within the memory budget.
void tile_grid(const rg_apply_args* args, int width, int height, int reach, const ring_cost& memory,
               int* columns, int* rows) {
    const int threads = std::clamp(args->threads, 1, 64);
    *columns = *rows = 1;
    if (threads == 1) return;
    const int side = std::max(kMinimumTileSide, 3 * reach);
    const int64_t budget =
        std::max(kTileMemoryBudget, 3 * memory.per_column * int64_t(width));
    double best = -1;
    for (int c = 1; c <= 64 && c <= std::max(1, width / side); ++c) {
        for (int r = 1; r <= 64 && r <= std::max(1, height / side); ++r) {
            const int tiles = c * r;
            if (tiles > 4 * threads) break;
            const int64_t kept_width = (width + c - 1) / c, kept_height = (height + r - 1) / r;
            const int64_t tw = kept_width + (c > 1 ? 2 * reach : 0);
            const int64_t th = kept_height + (r > 1 ? 2 * reach : 0);
            const int64_t concurrent = std::min(tiles, threads);
            const int64_t bytes = concurrent * memory.per_column * tw;
            if (bytes > budget && tiles > 1) continue;
            const int64_t rounds = (tiles + threads - 1) / threads;
            const double row_cost = double(kept_height) + double(th - kept_height) * kRowMarginEighths / 8;
            const double work = double(rounds) * double(tw) * row_cost;
            if (best < 0 || work < best) {
                best = work;
                *columns = c;
                *rows = r;
            }
        }
    }
}

}  // namespace rg_detail
