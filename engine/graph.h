// The row-streaming node graph: nodes produce one output row at a time from rows of their inputs
// and keep in a ring only as many of their rows as their consumers' windows still need, with
// margins filled by the edge mode so that windows read past the image's borders without checks.
// rg_apply is the one entry: it wraps a source and a destination, builds the graph for one kind,
// streams it top to bottom with a progress callback that can cancel, and returns an error code.
//
// Runs may overlap on different threads: what a builder makes belongs to its run's graphs, and the
// normalising-table cache that runs share is locked (its slots are shared too: overlapping runs
// together hold at most RG_LUT_SLOTS divisors). The sample search runs one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image.h"
#include "engine/vector_loops.h"

enum rg_error : int {
    RG_OK = 0,
    RG_ERR_ABORTED = 1,         // the progress callback answered 0
    RG_ERR_MEMORY = 2,          // an allocation failed
    RG_ERR_PARAMETER = 3,       // missing kind, unsupported mode, channel or format
    RG_ERR_CONFIGURATION = 4,   // a builder made no sub-graph, the table cache is full
    RG_ERR_FORMAT = 5,          // palette source, or a channel a colour node cannot read or write
    RG_ERR_SIZE = 6,            // wrong image size
    RG_ERR_REPRESENTATION = 7,  // reserved
};

enum rg_edge_mode : int32_t { RG_EDGE_WRAP = 0, RG_EDGE_CLAMP = 1, RG_EDGE_MIRROR = 2 };

// Motion-blur directions.
enum rg_direction : int32_t {
    RG_DIR_VERTICAL = 0,
    RG_DIR_DIAGONAL = 1,       // taps (y + k, x + k)
    RG_DIR_HORIZONTAL = 2,
    RG_DIR_ANTIDIAGONAL = 3,   // taps (y + k, x - k)
};

struct nr_params;

// The parameter block copied into every node at creation. Its words keep their numbers, the
// unread ones included: the table slot is word 21 and the noise reduction's record word 22.
struct rg_params {
    int32_t window;         // window side in pixels; kinds that force it odd make an even one larger
    int32_t edge_mode;      // rg_edge_mode; any other value mirrors
    int32_t luma_chroma;    // 1: colour splits into Y, Cb, Cr; 0: into blue, green, red
    int32_t channel;        // rg_channel_key, or RG_CH_ALL
    int32_t source_format;  // engine format id of the source image
    int32_t shift;          // left shift of the absolute difference
    int32_t estimate_mode;  // noise estimates: 1 = the input is already a signed difference
    int32_t reserved7;
    int32_t reserved8;
    int32_t impulse_mode;   // salt'n'pepper sub-mode
    int32_t reserved10;
    int32_t direction;      // rg_direction of the motion-blur kernels
    int32_t level;          // pyramid level of the band weightings
    int32_t detail;         // fine-detail byte of the noise-reduction graph
    int32_t preblur_off;    // noise-measure builder: measure without the pre-blur
    int32_t reserved15[6];
    int32_t table_slot;     // normalising-table slot + 1 held by the node; set by the engine
    const nr_params* user;  // the multichannel graph's parameters; null: their defaults
};
static_assert(offsetof(rg_params, reserved15) == 15 * sizeof(int32_t));
static_assert(offsetof(rg_params, user) == 22 * sizeof(int32_t));

// Window 1, mirror edges, blue-green-red split, every channel, everything else 0.
rg_params rg_params_default();

struct rg_node;
using rg_row_fn = void (*)(rg_node* node);
using rg_builder_fn = void (*)(rg_node* node);
using rg_progress_fn = int (*)(void* argument, int row);
// Sees each finished output row in pieces of `count` pixels from column x, on the thread that
// computed it; pieces of different rows may come in any order and at once.
using rg_row_observer = void (*)(void* argument, const uint8_t* row, int y, int x, int count);

// Rows of the node-kind table.
enum rg_kind_id : int32_t {
    RG_KIND_NONE = -1,  // a node that only passes rows on (sources, builder entries)
    RG_KIND_MULTICHANNEL = 0,
    RG_KIND_INTERPOLAR,
    RG_KIND_BLUR,
    RG_KIND_MEDIAN,
    RG_KIND_MOTION_BLUR,
    RG_KIND_MOTION_BLUR_SPARSE,
    RG_KIND_COPY,
    RG_KIND_DIFFERENCE,
    RG_KIND_COLOUR_SPLIT,
    RG_KIND_COLOUR_JOIN,
    RG_KIND_NOISE_ESTIMATES,
    RG_KIND_ABS_SHIFT,
    RG_KIND_BAND_WEIGHT5,
    RG_KIND_BAND_WEIGHT10,
    RG_KIND_RECONSTRUCT,
    RG_KIND_RECONSTRUCT_LEVELS,
    RG_KIND_REMOVE_JPEG_ARTEFACTS,
    RG_KIND_AVERAGE,
    RG_KIND_STD_DEVIATION,
    RG_KIND_STD_DEVIATION_PAIR,
    RG_KIND_STD_DEVIATION_PAIR_SPARSE,
    RG_KIND_RMS_DIFFERENCE,
    RG_KIND_RMS_DIFFERENCE_SPARSE,
    RG_KIND_NOISE_MEASURE,
    RG_KIND_SALT_N_PEPPER,
    RG_KIND_COUNT
};

struct rg_kind {
    rg_row_fn row;          // null for builders
    rg_builder_fn builder;  // null for row kinds
    int extra_rows;         // rows above the window that the row function reads (running sums)
    int default_window;     // 0 keeps the caller's window
    bool force_odd;
    int output_bytes;       // 0 keeps 1
    int min_inputs;         // inputs the row function reads
    const char* name;
};

extern const rg_kind rg_kinds[RG_KIND_COUNT];
int32_t rg_kind_of_row(rg_row_fn row);
int32_t rg_kind_of_builder(rg_builder_fn builder);

// A node's ring of output rows. Virtual row y (-margin <= y < height + margin) lives in physical
// row (y + margin) mod physical_rows; every physical row keeps margin samples on either side.
// The row pointers the consumers index by row number hold two periods of the ring, from a
// virtual row `base` (a multiple of physical_rows) on: rows[y] is valid for the physical_rows
// rows up to the newest written, as the ring moves the base on (rg_ring_follow), and a ring's
// row pointers take no memory by the image's height.
struct rg_ring {
    int margin;
    int row_bytes;         // width × bytes per sample, margins excluded
    int height;
    int bytes_per_sample;
    int edge_mode;
    int physical_rows;
    int base;
    uint8_t** rows;        // rows[y] for base <= y + margin < base + 2 × physical_rows
    uint8_t** row_array;
    uint8_t* storage;
    size_t size;           // bytes held
    bool in_arena;         // storage and row array belong to the running thread's tile arena
};

constexpr int RG_MAX_INPUTS = 16;

struct rg_node {
    rg_params params;
    int32_t kind;
    uint8_t* output_row;
    uint8_t* last_output_row;           // the row written by the previous produced row
    uint8_t** inputs[RG_MAX_INPUTS];    // row arrays indexed by row number (margins included)
    int input_count;
    int inputs_attached;
    int width;
    int height;
    rg_row_fn row_fn;
    int extra_rows;
    rg_progress_fn progress;
    void* progress_argument;
    rg_node* subgraph;                  // a builder's entry node until it is expanded
    std::vector<rg_node*> consumers;
    std::vector<rg_node*> producers;
    uint8_t* scratch;
    size_t scratch_bytes;
    bool scratch_in_arena;              // the scratch belongs to the running thread's tile arena
    rg_ring* ring;
    int row;                            // the next row to produce
    int first_row, end_row;             // rows [first_row, end_row) are computed, the others only
                                        // stepped over (no kept output depends on them); a kernel
                                        // starts its running sums and scratch on first_row
    int latency;                        // 0 while unprepared
    int lookahead;
    int ring_rows;
    int planned_ring_rows;              // physical rows of the ring a planned (probe) graph would get
    int output_bytes;
    int row_sample_bytes;               // bytes per sample of the rows this node hands its consumers
    int error;
    int64_t memory;
    rg_node* root;
    rg_node* sink;                      // kept up to date on the root
    const uint8_t* lut;                 // this node's normalising table, when it holds one
    int lut_shift;
    uint32_t lut_multiplier, lut_addend;  // the table as arithmetic (rg_vector_loops::means), or 0
    const rg_vector_loops* loops;       // on a run's root: the row loops the run takes
    std::shared_ptr<const void> state;  // what the kernel reads beside its inputs, made by the
                                        // builder of its graph (the noise reduction's tables)
};

// Node life.
rg_node* rg_node_new(int32_t kind, int width, int height, uint8_t** external_rows,
                     const rg_params* params);
rg_node* rg_node_append(rg_node* producer, int32_t kind, const rg_params* params);
rg_node* rg_node_join(rg_node* const* producers, int32_t kind, int count, const rg_params* params);
void rg_node_free(rg_node* node);

// Helpers for row functions.
uint8_t** rg_node_input_rows(const rg_node* node, int input);
const uint8_t* rg_node_input_row(const rg_node* node, int input, int y);
int rg_node_alloc_scratch(rg_node* node, size_t bytes);
void rg_node_set_progress(rg_node* node, rg_progress_fn callback, void* argument);
int rg_node_report_progress(rg_node* node);
void rg_node_set_output_row(rg_node* root, uint8_t* row);
rg_node* rg_graph_sink(const rg_node* node);

// Streaming.
void rg_node_produce_row(rg_node* node);
void rg_node_produce_ready(rg_node* node);
int rg_graph_pull_row(rg_node* root);
rg_node* rg_graph_first_error(rg_node* node);
int64_t rg_graph_memory_total(rg_node* node);

// The normalising-table cache: box means become table[sum >> shift].
int rg_lut_acquire(rg_node* node, int divisor);
int rg_lut_get(const rg_node* node, const uint8_t** table, int* shift);
void rg_lut_release(rg_node* node);
constexpr int RG_LUT_SLOTS = 16;
constexpr int RG_LUT_BITS = 22;  // fraction bits of the table's arithmetic form
// References held on the cache's slots, summed (for tests: a finished run holds none).
int rg_lut_references();

// State that the graphs of one run share while they are built (a threaded run builds one graph a
// tile): a builder of the kind keeps here what its first graph made, for the others to take. Null
// outside rg_apply's building, where every graph makes its own.
std::shared_ptr<void>* rg_run_builder_state(int32_t kind);

// Rings.
rg_ring* rg_ring_new(int row_bytes, int height, int margin, int ring_rows, int bytes_per_sample,
                     int edge_mode);
uint8_t* rg_ring_row(const rg_ring* ring, int y);
// Moves the base on for row y, the newest written; true when rows changed.
bool rg_ring_follow(rg_ring* ring, int y);
void rg_ring_fill_edges(rg_ring* ring, int y);
void rg_ring_free(rg_ring* ring);
int rg_edge_index(int mode, int index, int end, int start);

struct rg_apply_args {
    rg_image destination;
    rg_image source;
    const rg_rect* clip;        // null: the whole source
    rg_params params;
    int32_t kind;
    int32_t split;              // run a one-plane kind on each plane of a colour or grey-alpha image
    rg_progress_fn progress;    // called once per finished destination row; 0 stops
    void* progress_argument;
    int64_t* memory;            // receives the bytes the run allocated, or null
    int32_t threads;            // up to this many threads over tiles; 0 or 1: the caller's thread
                                // alone. The result is the same to the byte; the progress callback
                                // still runs on the caller's thread, once per row, in order.
    rg_row_observer observer;   // when set, rows go to it instead of the destination, which then
    void* observer_argument;    // needs no storage
    int32_t vector_path;        // rg_vector_path; the same bytes on every path. RG_ERR_PARAMETER
                                // for one this processor cannot run.
};

// No exception leaves rg_apply. A worker thread that cannot be started leaves its share to the
// others (or to the caller's thread when none started), with the same bytes; an allocation that
// fails on a worker ends the run with RG_ERR_MEMORY, any other exception with
// RG_ERR_CONFIGURATION. Every thread started is joined before it returns.
int rg_apply(const rg_apply_args* args);

// For tests: called before each worker thread of a threaded run starts (RG_WORKER_STARTING, with
// the worker's index) and before a worker runs each tile (RG_TILE_STARTING, with the tile's
// index). What the hook throws stands for what the system would throw there: std::system_error for
// a thread that cannot be started, std::bad_alloc for memory a worker cannot get. Null: no hook.
enum rg_thread_event : int { RG_WORKER_STARTING = 0, RG_TILE_STARTING = 1 };
using rg_thread_hook = void (*)(rg_thread_event event, int index);
void rg_set_thread_hook(rg_thread_hook hook);
