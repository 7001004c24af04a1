// Nodes: their making from the kind table, their links, and the helpers row functions call.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/graph_detail.h"

using rg_detail::kind_entry;
using rg_detail::kMaxWindow;

rg_node* rg_node_new(int32_t kind, int width, int height, uint8_t** external_rows,
                     const rg_params* params) {
    auto* node = new (std::nothrow) rg_node{};
    if (!node) return nullptr;
    node->width = width;
    node->height = height;
    node->end_row = height;
    node->input_count = 1;
    if (external_rows) {
        node->inputs[0] = external_rows;
        node->inputs_attached = 1;
    }
    node->params = params ? *params : rg_params_default();
    node->params.table_slot = 0;
    node->output_bytes = 1;
    node->root = node;
    node->sink = node;
    node->kind = kind;
    if (const rg_kind* entry = kind_entry(kind)) {
        node->row_fn = entry->row;
        node->extra_rows = entry->extra_rows;
        if (entry->output_bytes) node->output_bytes = entry->output_bytes;
        if (entry->default_window) node->params.window = entry->default_window;
        if (entry->force_odd) node->params.window = (node->params.window & ~1) + 1;
        // A window covers at least its centre and at most twice the largest image.
        if (node->params.window < 1 || node->params.window > kMaxWindow) node->error = RG_ERR_PARAMETER;
        if (kind == RG_KIND_COLOUR_SPLIT && rg_format_is_16bit(node->params.source_format))
            node->output_bytes = 2;
        if (kind == RG_KIND_COLOUR_JOIN)  // a join writes whole pixels
            node->output_bytes = std::max(1, rg_format_bpp(node->params.source_format) / 8);
        if (entry->builder) {
            entry->builder(node);
            if (rg_node* e = node->subgraph) {
                node->params.window = e->params.window;
                node->extra_rows = e->extra_rows;
                node->output_bytes = rg_graph_sink(e)->output_bytes;
            } else if (node->error == RG_OK) {
                node->error = RG_ERR_CONFIGURATION;
            }
        }
    }
    return node;
}

rg_node* rg_graph_sink(const rg_node* node) { return node->root->sink; }

static bool link(rg_node* node, rg_node* const* producers, int count) {
    try {
        node->producers.assign(producers, producers + count);
        for (int i = 0; i < count; ++i) producers[i]->consumers.push_back(node);
    } catch (const std::bad_alloc&) {
        for (int i = 0; i < count; ++i) {
            auto& list = producers[i]->consumers;
            list.erase(std::remove(list.begin(), list.end(), node), list.end());
        }
        node->producers.clear();
        return false;
    }
    return true;
}

rg_node* rg_node_join(rg_node* const* producers, int32_t kind, int count, const rg_params* params) {
    if (count <= 0 || count > RG_MAX_INPUTS) return nullptr;
    rg_node* first = producers[0];
    rg_node* node = rg_node_new(kind, first->width, first->height, nullptr, params);
    if (!node || !link(node, producers, count)) {
        rg_node_free(node);
        for (int i = 0; i < count; ++i) producers[i]->error = RG_ERR_MEMORY;
        return nullptr;
    }
    node->input_count = count;
    // A copy passes its input's samples on whole, 16-bit planes included.
    if (kind == RG_KIND_COPY) node->output_bytes = first->output_bytes;
    // Every node takes its edge mode from its first producer: a whole graph mirrors like its source.
    node->params.edge_mode = first->params.edge_mode;
    node->root = first->root;
    node->sink = node;
    node->root->sink = node;
    return node;
}

rg_node* rg_node_append(rg_node* producer, int32_t kind, const rg_params* params) {
    return rg_node_join(&producer, kind, 1, params);
}

void rg_node_free(rg_node* node) {
    if (!node) return;
    if (node->subgraph) rg_node_free(node->subgraph);
    node->subgraph = nullptr;
    rg_lut_release(node);
    if (!node->scratch_in_arena) std::free(node->scratch);
    node->scratch = nullptr;
    for (rg_node* producer : node->producers) {
        auto& list = producer->consumers;
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    }
    node->producers.clear();
    while (!node->consumers.empty()) rg_node_free(node->consumers.front());
    rg_ring_free(node->ring);
    delete node;
}

uint8_t** rg_node_input_rows(const rg_node* node, int input) {
    return input >= 0 && input < node->input_count ? node->inputs[input] : nullptr;
}

const uint8_t* rg_node_input_row(const rg_node* node, int input, int y) {
    uint8_t** rows = rg_node_input_rows(node, input);
    return rows ? rows[y] : nullptr;
}

int rg_node_alloc_scratch(rg_node* node, size_t bytes) {
    if (node->scratch) {
        node->error = RG_ERR_MEMORY;
        return 0;
    }
    node->scratch = static_cast<uint8_t*>(rg_detail::tile_bytes(bytes ? bytes : 1, &node->scratch_in_arena));
    if (!node->scratch) {
        node->error = RG_ERR_MEMORY;
        return 0;
    }
    node->scratch_bytes = bytes;
    node->memory += int64_t(bytes);
    return 1;
}

void rg_node_set_progress(rg_node* node, rg_progress_fn callback, void* argument) {
    node->root->progress = callback;
    node->root->progress_argument = argument;
}

int rg_node_report_progress(rg_node* node) {
    const rg_node* root = node->root;
    if (!root->progress || root->progress(root->progress_argument, node->row - 1)) return 1;
    node->error = RG_ERR_ABORTED;
    return 0;
}

void rg_node_set_output_row(rg_node* root, uint8_t* row) { root->sink->output_row = row; }
