// The row-streaming graph: scheduling, rings and margins against whole-plane references, clip
// rectangles, progress and cancel, errors, the table cache and builder expansion.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstdio>
#include <cstring>

#include "engine/graph_detail.h"
#include "engine/kernels.h"
#include "tests/engine/plane.h"

namespace {

using test::plane;

TEST(EngineGraph, EdgeIndex) {
    // A 5-wide window on a 4-row image.
    EXPECT_EQ(rg_edge_index(RG_EDGE_MIRROR, -2, 4, 0), 2);
    EXPECT_EQ(rg_edge_index(RG_EDGE_MIRROR, -1, 4, 0), 1);
    EXPECT_EQ(rg_edge_index(RG_EDGE_MIRROR, 4, 4, 0), 3);
    EXPECT_EQ(rg_edge_index(RG_EDGE_MIRROR, 5, 4, 0), 2);
    EXPECT_EQ(rg_edge_index(7, 5, 4, 0), 2);  // any other mode mirrors
    EXPECT_EQ(rg_edge_index(RG_EDGE_CLAMP, -3, 4, 0), 0);
    EXPECT_EQ(rg_edge_index(RG_EDGE_CLAMP, 9, 4, 0), 3);
    EXPECT_EQ(rg_edge_index(RG_EDGE_WRAP, -1, 4, 0), 3);
    EXPECT_EQ(rg_edge_index(RG_EDGE_WRAP, 5, 4, 0), 1);
    EXPECT_EQ(rg_edge_index(RG_EDGE_MIRROR, 2, 4, 0), 2);
}

// As a ring moves on row by row, the row pointers its consumers index by row number name the
// ring's own row for every row it still holds, the margin rows included, and they take the same
// memory at every height the ring does not cover whole.
TEST(EngineGraph, RingRowPointersFollowTheNewestRow) {
    struct follow_case {
        int height, margin, ring_rows;
    };
    static const follow_case kCases[] = {{40, 0, 2}, {40, 3, 7}, {41, 3, 8}, {9, 4, 20}, {100, 13, 29}, {5, 2, 5}};
    for (const follow_case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " margin " << c.margin << " rows " << c.ring_rows);
        rg_ring* ring = rg_ring_new(6, c.height, c.margin, c.ring_rows, 1, RG_EDGE_MIRROR);
        rg_ring* taller = rg_ring_new(6, 10 * c.height, c.margin, c.ring_rows, 1, RG_EDGE_MIRROR);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(taller, nullptr);
        if (ring->physical_rows == c.ring_rows) {  // not cut to the height
            EXPECT_EQ(ring->size, taller->size);
        }
        for (int y = 0; y < c.height + c.margin; ++y) {
            rg_ring_follow(ring, y);
            const int oldest = std::max(-c.margin, y - ring->physical_rows + 1);
            for (int r = oldest; r <= y; ++r) ASSERT_EQ(ring->rows[r], rg_ring_row(ring, r)) << "row " << r << " at " << y;
        }
        rg_ring_free(ring);
        rg_ring_free(taller);
    }
}

// Blur streams exactly like its whole-plane definition at every size, including windows far
// larger than the image, where the mirror margins fold back into it.
// Every margin sample of a filled ring row is the sample the edge mode names, for samples of one
// and four bytes, and rows narrower and wider than the margin.
TEST(EngineGraph, RingMarginsFollowTheEdgeMode) {
    struct ring_case {
        int mode, width, margin, bytes;
    };
    const ring_case kCases[] = {
        {RG_EDGE_CLAMP, 9, 4, 1},  {RG_EDGE_CLAMP, 3, 5, 1},  {RG_EDGE_CLAMP, 9, 4, 4},
        {RG_EDGE_MIRROR, 9, 4, 1}, {RG_EDGE_MIRROR, 5, 4, 1}, {RG_EDGE_MIRROR, 4, 4, 1},
        {RG_EDGE_MIRROR, 3, 7, 1}, {RG_EDGE_MIRROR, 9, 4, 4}, {RG_EDGE_MIRROR, 1, 2, 4},
        {RG_EDGE_WRAP, 9, 4, 1},   {RG_EDGE_WRAP, 3, 7, 4},
    };
    for (const ring_case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.width << " margin " << c.margin
                                        << " bytes " << c.bytes);
        rg_ring* ring = rg_ring_new(c.width * c.bytes, 10, c.margin, 4, c.bytes, c.mode);
        ASSERT_NE(ring, nullptr);
        uint8_t* row = rg_ring_row(ring, 3);
        for (int i = 0; i < c.width * c.bytes; ++i) row[i] = uint8_t(10 + i);
        rg_ring_fill_edges(ring, 3);
        for (int x = -c.margin; x < c.width + c.margin; ++x) {
            const int from = rg_edge_index(c.mode, x, c.width, 0);
            for (int b = 0; b < c.bytes; ++b)
                ASSERT_EQ(row[x * c.bytes + b], uint8_t(10 + from * c.bytes + b)) << "sample " << x << " byte " << b;
        }
        rg_ring_free(ring);
    }
}

TEST(EngineGraph, BlurMatchesWholePlaneAtEverySize) {
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 61}, {64, 2}, {7, 5}, {13, 17}, {3, 3}, {31, 2}};
    for (const auto& size : sizes) {
        for (int window : {3, 5, 9, 27}) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " window " << window);
            const plane in = test::random_plane(size[0], size[1], unsigned(size[0] * 131 + size[1] + window));
            plane out;
            ASSERT_EQ(test::apply(in, out, RG_KIND_BLUR, test::with_window(window)), RG_OK);
            EXPECT_EQ(out.v, test::ref_blur(in, window).v);
        }
    }
}

// Two blurs in a row and a difference of paths with different latencies.
TEST(EngineGraph, ChainsAndJoinsStayAligned) {
    const plane in = test::random_plane(23, 19, 5);
    plane out;
    rg_params p = test::with_window(9);
    ASSERT_EQ(test::apply(in, out, RG_KIND_NOISE_ESTIMATES, p), RG_OK);
    const plane mean = test::ref_blur(in, 9);
    plane magnitude(in.width, in.height);
    for (size_t i = 0; i < in.v.size(); ++i) magnitude.v[i] = std::abs(in.v[i] - mean.v[i]);
    EXPECT_EQ(out.v, test::ref_blur(magnitude, 9).v);
}

TEST(EngineGraph, WindowOneKindReadsTheCallersRows) {
    const plane in = test::random_plane(5, 4, 1);
    test::image_ptr src = test::to_image(in);
    uint8_t* rows[4];
    for (int y = 0; y < 4; ++y) rows[y] = rg_image_row(src.get(), y);
    rg_node* root = rg_node_new(RG_KIND_NONE, 5, 4, rows, nullptr);
    rg_params p = rg_params_default();
    rg_node* copy = rg_node_append(root, RG_KIND_COPY, &p);
    ASSERT_TRUE(copy);
    uint8_t line[8];
    rg_node_set_output_row(root, line);
    EXPECT_EQ(rg_graph_pull_row(root), 1);
    EXPECT_EQ(root->ring, nullptr);
    EXPECT_EQ(copy->inputs[0], rows);
    EXPECT_EQ(line[3], in.at(3, 0));
    rg_node_free(root);
}

int count_rows(void* argument, int) {
    ++*static_cast<int*>(argument);
    return 1;
}

TEST(EngineGraph, ClipRectangle) {
    const plane in = test::random_plane(12, 10, 3);
    test::image_ptr src = test::to_image(in);
    test::image_ptr dst = test::make_image(12, 10, RG_FMT_GREY);
    std::memset(dst->pixels, 7, rg_image_stride(12, RG_FMT_GREY) * 10);
    const rg_rect clip{3, 2, 9, 7};
    ASSERT_EQ(test::apply_images(*src, *dst, RG_KIND_BLUR, test::with_window(3), &clip), RG_OK);
    // The clipped area is processed as an image of its own, in place in the destination.
    plane area(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) area.at(x, y) = in.at(x + 3, y + 2);
    const plane expected = test::ref_blur(area, 3);
    const plane out = test::to_plane(*dst);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 7;
            EXPECT_EQ(out.at(x, y), inside ? expected.at(x - 3, y - 2) : 7) << x << "," << y;
        }
}

TEST(EngineGraph, EmptyOrOutsideClipProcessesTheWholeImage) {
    const plane in = test::random_plane(8, 6, 4);
    const plane expected = test::ref_blur(in, 3);
    for (const rg_rect clip : {rg_rect{20, 20, 30, 30}, rg_rect{2, 1, 2, 5}}) {
        test::image_ptr src = test::to_image(in);
        test::image_ptr dst = test::make_image(8, 6, RG_FMT_GREY);
        ASSERT_EQ(test::apply_images(*src, *dst, RG_KIND_BLUR, test::with_window(3), &clip), RG_OK);
        EXPECT_EQ(test::to_plane(*dst).v, expected.v);
    }
}

TEST(EngineGraph, RefusesADestinationSmallerThanTheArea) {
    test::image_ptr src = test::make_image(8, 6, RG_FMT_GREY);
    test::image_ptr dst = test::make_image(8, 5, RG_FMT_GREY);
    rg_apply_args args{};
    args.source = *src;
    args.destination = *dst;
    args.params = test::with_window(3);
    args.kind = RG_KIND_BLUR;
    EXPECT_EQ(rg_apply(&args), RG_ERR_SIZE);
    // A destination of a narrower pixel than the graph writes.
    test::image_ptr colour = test::make_image(8, 6, RG_FMT_BGR);
    args.source = *colour;
    args.destination = *test::make_image(8, 6, RG_FMT_GREY);
    args.params.luma_chroma = 1;
    args.kind = RG_KIND_COPY;
    args.split = 1;
    EXPECT_EQ(rg_apply(&args), RG_ERR_FORMAT);
}

int stop_at_once(void*, int) { return 0; }

TEST(EngineGraph, CancelOnTheFirstReportWritesOneRow) {
    const plane in = test::random_plane(9, 7, 8);
    test::image_ptr src = test::to_image(in);
    test::image_ptr dst = test::make_image(9, 7, RG_FMT_GREY);
    std::memset(dst->pixels, 1, rg_image_stride(9, RG_FMT_GREY) * 7);
    EXPECT_EQ(test::apply_images(*src, *dst, RG_KIND_BLUR, test::with_window(5), nullptr, stop_at_once),
              RG_ERR_ABORTED);
    const plane out = test::to_plane(*dst);
    const plane expected = test::ref_blur(in, 5);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(out.at(x, 0), expected.at(x, 0));
    for (int y = 1; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(out.at(x, y), 1);
    EXPECT_EQ(rg_lut_references(), 0);  // a cancelled run lets go of its tables
}

TEST(EngineGraph, ProgressSeesEveryRowOnce) {
    int rows = 0;
    test::image_ptr src = test::make_image(6, 11, RG_FMT_GREY);
    test::image_ptr dst = test::make_image(6, 11, RG_FMT_GREY);
    ASSERT_EQ(test::apply_images(*src, *dst, RG_KIND_BLUR, test::with_window(3), nullptr, count_rows, &rows), RG_OK);
    EXPECT_EQ(rows, 11);
}

struct error_case {
    const char* what;
    int32_t source_format;
    int32_t kind;
    int window;
    int direction;
    int expected;
};

TEST(EngineGraph, ErrorsReachTheCaller) {
    const error_case cases[] = {
        {"palette source", RG_FMT_INDEX8, RG_KIND_BLUR, 3, 0, RG_ERR_FORMAT},
        {"format without channels", RG_FMT_OPAQUE8, RG_KIND_BLUR, 3, 0, RG_ERR_PARAMETER},
        {"no kind", RG_FMT_GREY, RG_KIND_NONE, 3, 0, RG_ERR_PARAMETER},
        {"a kind of two inputs", RG_FMT_GREY, RG_KIND_DIFFERENCE, 1, 0, RG_ERR_PARAMETER},
        {"motion blur direction 4", RG_FMT_GREY, RG_KIND_MOTION_BLUR, 5, 4, RG_ERR_PARAMETER},
        {"salt'n'pepper window 3", RG_FMT_GREY, RG_KIND_SALT_N_PEPPER, 3, 0, RG_ERR_PARAMETER},
        {"16-bit multichannel", RG_FMT_BGR16, RG_KIND_MULTICHANNEL, 1, 0, RG_ERR_PARAMETER},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::image_ptr src = test::make_image(6, 5, c.source_format);
        test::image_ptr dst = test::make_image(6, 5, c.source_format);
        std::memset(dst->pixels, 9, rg_image_stride(6, c.source_format) * 5);
        rg_params p = test::with_window(c.window);
        p.direction = c.direction;
        EXPECT_EQ(test::apply_images(*src, *dst, c.kind, p), c.expected);
        if (c.source_format == RG_FMT_OPAQUE8) {
            EXPECT_EQ(dst->pixels[0], 9);  // no row written
        }
    }
    rg_apply_args args{};
    args.source = rg_image{nullptr, nullptr, 40000, 1, RG_FMT_GREY, 0};
    args.destination = args.source;
    args.kind = RG_KIND_BLUR;
    EXPECT_EQ(rg_apply(&args), RG_ERR_SIZE);
    EXPECT_EQ(rg_apply(nullptr), RG_ERR_PARAMETER);
}

// Seventeen box means of different divisors alive at once overflow the sixteen table slots.
TEST(EngineGraph, FullTableCacheIsAConfigurationError) {
    const plane in = test::random_plane(4, 4, 2);
    test::image_ptr src = test::to_image(in);
    uint8_t* rows[4];
    for (int y = 0; y < 4; ++y) rows[y] = rg_image_row(src.get(), y);
    rg_node* root2 = rg_node_new(RG_KIND_NONE, 4, 4, rows, nullptr);
    std::vector<rg_node*> many;
    for (int i = 0; i < 17; ++i) {
        rg_params q = test::with_window(3 + 2 * i);
        many.push_back(rg_node_append(root2, RG_KIND_BLUR, &q));
    }
    for (rg_node* n : many) {
        n->row = 0;
        rg_lut_acquire(n, n->params.window * n->params.window);
    }
    EXPECT_EQ(many[16]->error, RG_ERR_CONFIGURATION);
    EXPECT_EQ(many[15]->error, RG_OK);
    rg_node_free(root2);
    EXPECT_EQ(rg_lut_references(), 0);
}

// A node that only passes rows on keeps a ring of its own for consumers that read the row above
// their window (running sums), and fills it: a one-row window takes the row as it is.
TEST(EngineGraph, APassingNodeFillsTheRingItKeepsForRunningSums) {
    const plane in = test::random_plane(10, 8, 7);
    test::image_ptr src = test::to_image(in);
    uint8_t* rows[8];
    for (int y = 0; y < 8; ++y) rows[y] = rg_image_row(src.get(), y);
    for (const int32_t kind : {RG_KIND_BLUR, RG_KIND_MOTION_BLUR, RG_KIND_STD_DEVIATION}) {
        SCOPED_TRACE(rg_kinds[kind].name);
        rg_node* root = rg_node_new(RG_KIND_NONE, 10, 8, rows, nullptr);
        rg_node* passing = rg_node_append(root, RG_KIND_NONE, nullptr);
        const rg_params p = test::with_window(1);
        ASSERT_TRUE(rg_node_append(passing, kind, &p));
        test::image_ptr dst = test::make_image(10, 8, RG_FMT_GREY);
        for (int y = 0; y < 8; ++y) {
            rg_node_set_output_row(root, rg_image_row(dst.get(), y));
            ASSERT_EQ(rg_graph_pull_row(root), 1) << y;
        }
        ASSERT_NE(passing->ring, nullptr);
        rg_node_free(root);
        plane expected;
        ASSERT_EQ(test::apply(in, expected, kind, p), RG_OK);
        EXPECT_EQ(test::to_plane(*dst).v, expected.v);
    }
}

// A hand-made builder node whose sub-graph holds a builder: both expand before the first row.
TEST(EngineGraph, NestedBuildersExpand) {
    const plane in = test::random_plane(10, 8, 6);
    test::image_ptr src = test::to_image(in);
    uint8_t* rows[8];
    for (int y = 0; y < 8; ++y) rows[y] = rg_image_row(src.get(), y);
    rg_node* root = rg_node_new(RG_KIND_NONE, 10, 8, rows, nullptr);
    rg_node* outer = rg_node_append(root, RG_KIND_NONE, nullptr);
    rg_node* entry = rg_node_new(RG_KIND_NONE, 10, 8, nullptr, nullptr);
    rg_params p = test::with_window(5);
    ASSERT_TRUE(rg_node_append(entry, RG_KIND_NOISE_ESTIMATES, &p));
    outer->subgraph = entry;

    test::image_ptr dst = test::make_image(10, 8, RG_FMT_GREY);
    for (int y = 0; y < 8; ++y) {
        rg_node_set_output_row(root, rg_image_row(dst.get(), y));
        ASSERT_EQ(rg_graph_pull_row(root), 1) << y;
    }
    EXPECT_EQ(rg_graph_first_error(root), nullptr);
    rg_node_free(root);

    plane expected;
    ASSERT_EQ(test::apply(in, expected, RG_KIND_NOISE_ESTIMATES, p), RG_OK);
    EXPECT_EQ(test::to_plane(*dst).v, expected.v);
}

// A run cut into tiles on many threads gives the one-thread bytes for every kind that runs alone:
// each node computes only the rows its consumers' kept rows need, so kernels with running sums
// start afresh inside the image on a tile's first row, and step-2 nodes on an even one.
TEST(EngineGraph, TilesGiveEveryKindTheOneThreadBytes) {
    struct kind_case {
        int32_t kind;
        int window, direction, impulse_mode, edge_mode;
    };
    const kind_case kinds[] = {
        {RG_KIND_BLUR, 9, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_BLUR, 27, 0, 0, RG_EDGE_CLAMP},
        {RG_KIND_INTERPOLAR, 7, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_MEDIAN, 13, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_MOTION_BLUR, 15, RG_DIR_VERTICAL, 0, RG_EDGE_MIRROR},
        {RG_KIND_MOTION_BLUR, 15, RG_DIR_DIAGONAL, 0, RG_EDGE_CLAMP},
        {RG_KIND_MOTION_BLUR, 15, RG_DIR_HORIZONTAL, 0, RG_EDGE_MIRROR},
        {RG_KIND_MOTION_BLUR, 15, RG_DIR_ANTIDIAGONAL, 0, RG_EDGE_WRAP},
        {RG_KIND_MOTION_BLUR_SPARSE, 13, RG_DIR_VERTICAL, 0, RG_EDGE_MIRROR},
        {RG_KIND_MOTION_BLUR_SPARSE, 13, RG_DIR_DIAGONAL, 0, RG_EDGE_MIRROR},
        {RG_KIND_MOTION_BLUR_SPARSE, 13, RG_DIR_ANTIDIAGONAL, 0, RG_EDGE_CLAMP},
        {RG_KIND_NOISE_ESTIMATES, 11, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_REMOVE_JPEG_ARTEFACTS, 5, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_STD_DEVIATION, 9, 0, 0, RG_EDGE_MIRROR},
        {RG_KIND_SALT_N_PEPPER, 9, 0, 3, RG_EDGE_MIRROR},
        {RG_KIND_SALT_N_PEPPER, 11, 0, 0, RG_EDGE_CLAMP},
    };
    // Tall images are cut into rows of tiles, the wide one into columns too; odd sizes put the
    // tiles' seams off the windows' steps.
    const int sizes[][2] = {{150, 1203}, {1201, 401}};
    for (const auto& size : sizes) {
        const plane in = test::random_plane(size[0], size[1], unsigned(size[0] + size[1]));
        test::image_ptr src = test::to_image(in);
        for (const kind_case& k : kinds) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " kind " << k.kind << " window "
                                            << k.window << " direction " << k.direction << " edge " << k.edge_mode);
            std::vector<int> results[2];
            for (int threads : {1, 8}) {
                test::image_ptr dst = test::make_image(size[0], size[1], RG_FMT_GREY);
                rg_apply_args args{};
                args.source = *src;
                args.destination = *dst;
                args.params = test::with_window(k.window);
                args.params.direction = k.direction;
                args.params.impulse_mode = k.impulse_mode;
                args.params.edge_mode = k.edge_mode;
                args.kind = k.kind;
                args.threads = threads;
                ASSERT_EQ(rg_apply(&args), RG_OK);
                results[threads > 1] = test::to_plane(*dst).v;
            }
            EXPECT_TRUE(results[0] == results[1]);
        }
    }
    EXPECT_EQ(rg_lut_references(), 0);
}

// Rings hold rows in proportion to the windows, not to the image height.
TEST(EngineGraph, MemoryDoesNotGrowWithHeight) {
    int64_t memory[2] = {};
    const int heights[2] = {200, 2000};
    for (int i = 0; i < 2; ++i) {
        test::image_ptr src = test::make_image(64, heights[i], RG_FMT_BGR);
        test::image_ptr dst = test::make_image(64, heights[i], RG_FMT_BGR);
        rg_apply_args args{};
        args.source = *src;
        args.destination = *dst;
        args.params = rg_params_default();
        args.params.luma_chroma = 1;
        args.kind = RG_KIND_MULTICHANNEL;
        args.memory = &memory[i];
        ASSERT_EQ(rg_apply(&args), RG_OK);
    }
    EXPECT_GT(memory[0], 0);
    // Only the row-pointer arrays grow with the height: by whole pointers, and by far less per
    // row than the rows of pixels that a whole-plane graph of some hundred nodes would need.
    const int64_t growth = memory[1] - memory[0];
    EXPECT_EQ(growth % int64_t(1800 * sizeof(void*)), 0);
    EXPECT_LT(growth / 1800, int64_t(200 * sizeof(void*)));
    EXPECT_LT(memory[0], int64_t(64) * 200 * 100);
}

}  // namespace

namespace {

TEST(EngineGraph, WindowsOutsideTheirRangeAreRefused) {
    for (int window : {-2, -1, 2 * RG_MAX_SIDE + 3}) {  // 0 is made odd: 1
        plane out;
        EXPECT_EQ(test::apply(test::random_plane(9, 9, 1), out, RG_KIND_BLUR,
                              test::with_window(window)),
                  RG_ERR_PARAMETER)
            << window;
    }
}

}  // namespace

namespace {

// A worker's arena takes the place of calloc for the rings and scratch of the tiles it runs in
// turn: a tile's memory comes zeroed although the tile before wrote the same bytes, and it is
// the arena's, not the heap's, to give back.
TEST(EngineGraph, ArenaMemoryComesZeroedForEveryTile) {
    rg_detail::ring_arena arena;
    rg_detail::t_ring_arena = &arena;
    for (int tile = 0; tile < 3; ++tile) {
        rg_ring* ring = rg_ring_new(64, 20, 3, 8, 1, RG_EDGE_MIRROR);
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(ring->in_arena);
        bool in_arena = false;
        auto* scratch = static_cast<uint8_t*>(rg_detail::tile_bytes(300, &in_arena));
        ASSERT_NE(scratch, nullptr);
        EXPECT_TRUE(in_arena);
        const size_t ring_bytes = size_t(ring->physical_rows) * (64 + 2 * 3);
        for (size_t i = 0; i < ring_bytes; ++i) ASSERT_EQ(ring->storage[i], 0) << "tile " << tile << " byte " << i;
        for (size_t i = 0; i < 300; ++i) ASSERT_EQ(scratch[i], 0) << "tile " << tile << " byte " << i;
        std::memset(ring->storage, 0xA5, ring_bytes);
        std::memset(scratch, 0x5A, 300);
        rg_ring_free(ring);
        arena.reset();
    }
    rg_detail::t_ring_arena = nullptr;
}

// The first block of every chunk comes zeroed too, a chunk's own memory being whatever the heap
// hands out: memory the heap had before (made dirty here) and, under AddressSanitizer, filled.
TEST(EngineGraph, ArenaChunksHandOutZeroedBlocks) {
    constexpr size_t kLarge = size_t(3) << 20;  // more than a chunk: a chunk of its own
    for (const size_t first : {size_t(300), kLarge}) {
        {
            std::unique_ptr<uint8_t[]> dirty(new uint8_t[kLarge]);
            std::memset(dirty.get(), 0xC3, kLarge);
        }
        rg_detail::ring_arena arena;
        const auto* block = static_cast<const uint8_t*>(arena.take(first));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::count(block, block + first, 0), std::ptrdiff_t(first)) << first;
        const auto* next = static_cast<const uint8_t*>(arena.take(kLarge));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(std::count(next, next + kLarge, 0), std::ptrdiff_t(kLarge)) << first;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Reading past a block of the arena is caught as on the heap, where the kernels' tests look for it.
TEST(EngineGraphDeathTest, ReadingPastAnArenaBlockIsCaught) {
    rg_detail::ring_arena arena;
    auto* block = static_cast<volatile uint8_t*>(arena.take(100));
    arena.take(100);
    EXPECT_DEATH(std::printf("%d", block[100 + 8]), "AddressSanitizer");
}
#endif

}  // namespace
