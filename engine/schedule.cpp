// Scheduling a graph (builders expanded, latencies, lookaheads and rings set) and streaming it
// row by row.
#include <algorithm>
#include <cstring>

#include "engine/graph_detail.h"
#include "engine/kernels.h"

namespace rg_detail {

// Nodes reachable from the root, producers before consumers.
void collect(rg_node* node, std::vector<rg_node*>& order, std::vector<rg_node*>& seen) {
    if (std::find(seen.begin(), seen.end(), node) != seen.end()) return;
    seen.push_back(node);
    for (rg_node* consumer : node->consumers) collect(consumer, order, seen);
    order.push_back(node);
}

std::vector<rg_node*> topological(rg_node* root) {
    std::vector<rg_node*> order, seen;
    collect(root, order, seen);
    std::reverse(order.begin(), order.end());
    return order;
}

void replace_producer(rg_node* consumer, rg_node* from, rg_node* to) {
    std::replace(consumer->producers.begin(), consumer->producers.end(), from, to);
}

// Replaces a builder node by its sub-graph: the builder node becomes the entry node, and its
// consumers read from the sub-graph's sink.
void expand(rg_node* root, rg_node* builder) {
    while (rg_node* entry = builder->subgraph) {
        builder->subgraph = entry->subgraph;
        entry->subgraph = nullptr;
        rg_node* sub_sink = entry->sink;
        builder->params = entry->params;
        builder->kind = entry->kind;
        builder->row_fn = entry->row_fn;
        builder->extra_rows = entry->extra_rows;
        builder->output_bytes = entry->output_bytes;
        if (builder->error == RG_OK) builder->error = entry->error;
        builder->memory += entry->memory;
        if (sub_sink != entry) {
            std::vector<rg_node*> own = std::move(builder->consumers);
            builder->consumers = std::move(entry->consumers);
            for (rg_node* c : builder->consumers) replace_producer(c, entry, builder);
            for (rg_node* c : own) {
                replace_producer(c, builder, sub_sink);
                sub_sink->consumers.push_back(c);
            }
            sub_sink->output_row = builder->output_row;
            if (root->sink == builder) root->sink = sub_sink;
        }
        entry->consumers.clear();
        delete entry;
    }
}

// Bytes per sample that a kind reads from an input: a kernel reading wider samples than its
// producer's rows hold would read past them.
int required_input_bytes(const rg_node* node, int input) {
    switch (node->kind) {
        case RG_KIND_ABS_SHIFT:
        case RG_KIND_RECONSTRUCT_LEVELS: return 4;
        case RG_KIND_RECONSTRUCT: return input == 1 ? 4 : 1;
        case RG_KIND_COLOUR_SPLIT: return std::max(1, rg_format_bpp(node->params.source_format) / 8);
        case RG_KIND_COLOUR_JOIN: return rg_format_is_16bit(node->params.source_format) ? 2 : 1;
        case RG_KIND_COPY: return node->output_bytes;
        default: return 1;
    }
}

bool inputs_are_wide_enough(const rg_node* node) {
    if (!node->row_fn) return true;
    for (size_t i = 0; i < node->producers.size(); ++i)
        if (required_input_bytes(node, int(i)) > node->producers[i]->row_sample_bytes) return false;
    return true;
}

void prepare(rg_node* root, bool allocate) {
    for (bool again = true; again;) {
        again = false;
        for (rg_node* node : topological(root)) {
            if (node->subgraph) {
                expand(root, node);
                again = true;
                break;
            }
        }
    }
    const std::vector<rg_node*> order = topological(root);
    rg_node* sink = root->sink;
    for (rg_node* node : order) {
        node->root = root;
        node->sink = sink;
        if (node->consumers.empty() && node != sink && node->error == RG_OK)
            node->error = RG_ERR_CONFIGURATION;  // a row no one reads would have nowhere to go
    }
    // Latency, from the sink backwards.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        rg_node* node = *it;
        int latency = 1;
        if (!node->consumers.empty()) {
            latency = 0;
            for (const rg_node* c : node->consumers)
                latency = std::max(latency, c->latency + c->params.window / 2);
        }
        node->latency = latency;
    }
    for (rg_node* node : order) {
        int lookahead = 1, ring_rows = 0;
        for (const rg_node* c : node->consumers) lookahead = std::max(lookahead, c->params.window / 2 + 1);
        for (const rg_node* c : node->consumers) {
            ring_rows = std::max(ring_rows, c->params.window / 2 + c->extra_rows + node->latency - c->latency -
                                                2 * lookahead + 2);
        }
        node->lookahead = lookahead;
        node->ring_rows = ring_rows;
    }
    for (rg_node* node : order) {
        if (node->error != RG_OK) return;
        if (!inputs_are_wide_enough(node)) {
            node->error = RG_ERR_FORMAT;
            return;
        }
        uint8_t** rows = node->inputs[0];
        // A node that only passes rows on hands its producer's ring to its consumers, and that ring
        // is sized for this node's window alone: consumers that read rows above theirs need a ring
        // of this node's own.
        const bool history = std::any_of(node->consumers.begin(), node->consumers.end(),
                                         [](const rg_node* c) { return c->extra_rows > 0; });
        const bool passes_a_ring = !node->row_fn && !node->producers.empty();
        const bool gets_ring =
            !node->consumers.empty() && (node->row_fn || node->lookahead != 1 || (history && passes_a_ring));
        if (gets_ring && !allocate) {
            const int m = node->lookahead - 1;
            node->planned_ring_rows = std::max(1, std::min(node->height + 2 * m, node->ring_rows + 2 * m + 1));
        } else if (gets_ring) {
            const int m = node->lookahead - 1;
            node->ring = rg_ring_new(node->width * node->output_bytes, node->height, m,
                                     node->ring_rows + 2 * m + 1, node->output_bytes, node->params.edge_mode);
            if (!node->ring) {
                node->error = RG_ERR_MEMORY;
                return;
            }
            node->memory += int64_t(node->ring->size);
            rows = node->ring->rows;
        }
        node->row_sample_bytes = gets_ring || node->producers.empty() ? node->output_bytes
                                                                       : node->producers[0]->row_sample_bytes;
        if (!allocate) continue;
        for (rg_node* c : node->consumers) {
            for (size_t i = 0; i < c->producers.size(); ++i) {
                if (c->producers[i] == node) {
                    c->inputs[i] = rows;
                    ++c->inputs_attached;
                }
            }
        }
    }
}

}  // namespace rg_detail

using rg_detail::prepare;
using rg_detail::topological;

// ---------------------------------------------------------------------------------------------
// Streaming

namespace {

// Points the consumers that read `from` (through nodes that only pass rows on, too) at `to`.
void repoint(rg_node* node, uint8_t** from, uint8_t** to) {
    for (rg_node* c : node->consumers) {
        for (int i = 0; i < c->input_count; ++i)
            if (c->inputs[i] == from) c->inputs[i] = to;
        if (!c->ring) repoint(c, from, to);
    }
}

}  // namespace

void rg_node_produce_row(rg_node* node) {
    const int y = node->row;
    // A node that only passes rows on copies them into a ring of its own when it has one.
    if ((node->row_fn || node->ring || node->lookahead != 1) && y < node->lookahead + node->height - 1) {
        if (rg_ring* ring = node->ring) {
            uint8_t** before = ring->rows;
            if (rg_ring_follow(ring, y)) repoint(node, before, ring->rows);
            node->output_row = rg_ring_row(ring, y);
        }
        if (y < node->height && node->output_row) {
            if (y >= node->first_row && y < node->end_row) {
                if (node->row_fn)
                    node->row_fn(node);
                else
                    rg_copy(node);
                node->last_output_row = node->output_row;
            }
            if (y == node->height - 1) rg_lut_release(node);
        }
        if (node->ring) rg_ring_fill_edges(node->ring, y);
    }
    ++node->row;
}

void rg_node_produce_ready(rg_node* node) {
    for (rg_node* input : node->producers)
        while (node->row + node->params.window / 2 >= input->row) rg_node_produce_ready(input);
    rg_node_produce_row(node);
}

rg_node* rg_graph_first_error(rg_node* node) {
    if (node->error != RG_OK) return node;
    if (node->subgraph)
        if (rg_node* found = rg_graph_first_error(node->subgraph)) return found;
    for (rg_node* c : node->consumers)
        if (rg_node* found = rg_graph_first_error(c)) return found;
    return nullptr;
}

int64_t rg_graph_memory_total(rg_node* node) {
    int64_t total = 0;
    for (rg_node* n : topological(node)) {
        total += n->memory;
        n->memory = 0;
    }
    return total;
}

int rg_graph_pull_row(rg_node* node) {
    if (node->error != RG_OK) return 0;
    if (node->consumers.empty() && node->row >= node->height) return 0;
    if (node->latency == 0) {
        prepare(node);
        if (rg_graph_first_error(node) || node->error != RG_OK) return 0;
    }
    if (node->row == 0) {
        rg_node* sink = node->sink;
        rg_node_produce_ready(sink);
        return rg_node_report_progress(sink);
    }
    // A node with several inputs is pulled by each; it produces once all of them have moved on.
    for (const rg_node* input : node->producers)
        if (node->row - node->latency >= input->row - input->latency) return 1;
    rg_node_produce_row(node);
    if (node->consumers.empty()) return rg_node_report_progress(node);
    for (size_t i = 0; i < node->consumers.size(); ++i)
        if (!rg_graph_pull_row(node->consumers[i])) return 0;
    return 1;
}
