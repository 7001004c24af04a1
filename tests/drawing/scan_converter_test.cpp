#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawing/raster/scan_converter.h"
#include "drawing_support.h"

using namespace drawing_test;

namespace {

struct ConverterRef {
    explicit ConverterRef(CScanConverter* adopted) : converter(adopted) {}
    ~ConverterRef() { ReleasePath(converter); }
    CScanConverter* operator->() const { return converter; }
    CScanConverter* converter;
};

using SpanRows = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

SpanRows Convert(CPath* path, const IntRect& clip, bool evenOdd, int32_t factor, int32_t mode) {
    ConverterRef converter(CScanConverter::Create(clip, evenOdd, factor, false, mode));
    EXPECT_TRUE(converter.converter);
    if (!converter.converter) return {};
    {
        std::unique_ptr<IPathSink> sink = converter->CreateEdgeSink();
        IteratorRef iterator(CreatePathIterator(path));
        ReplayPath(*sink, *iterator.Get(), nullptr, mode != keScanOutlineOnly);
    }
    SpanRows rows;
    std::unique_ptr<CScanConverter::CSpanIterator> spans = converter->CreateSpanIterator();
    const ScanSpan* row = nullptr;
    int32_t count = 0;
    while (spans->NextRow(row, count)) {
        rows.emplace_back();
        for (int32_t i = 0; i < count; ++i) rows.back().push_back({row[i].start, row[i].end});
    }
    return rows;
}

using Spans = std::vector<std::pair<int32_t, int32_t>>;

TEST(ScanConversion, SquareUnderTheFillRules) {
    PathRef square;
    Polygon(square.path, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const SpanRows nonZero = Convert(square.path, {0, 0, 12, 12}, false, 1, 0);
    const SpanRows evenOdd = Convert(square.path, {0, 0, 12, 12}, true, 1, 0);
    ASSERT_EQ(nonZero.size(), 12u);
    ASSERT_EQ(evenOdd.size(), 12u);
    for (std::size_t y = 0; y < 12; ++y) {
        SCOPED_TRACE(y);
        // Non-zero takes in the outline's own right and bottom pixels; even-odd leaves the bottom row.
        EXPECT_EQ(nonZero[y], (y <= 10 ? Spans{{0, 11}} : Spans{}));
        EXPECT_EQ(evenOdd[y], (y <= 9 ? Spans{{0, 11}} : Spans{}));
    }
}

TEST(ScanConversion, OutlinesApexesAndTheClipEdge) {
    // A horizontal line drawn as outline only covers its columns, end pixel included.
    PathRef line;
    Polygon(line.path, {{2, 3}, {8, 3}}, false);
    const SpanRows outline = Convert(line.path, {0, 0, 10, 6}, false, 1, keScanOutlineOnly);
    EXPECT_EQ(outline[3], (Spans{{2, 9}}));
    EXPECT_EQ(outline[2], Spans{});

    // A diamond whose side vertices lie on row 5: every row is one unbroken span, the apex rows too.
    PathRef diamond;
    Polygon(diamond.path, {{10, 0}, {20, 5}, {10, 10}, {0, 5}});
    for (bool evenOdd : {false, true}) {
        const SpanRows rows = Convert(diamond.path, {0, 0, 22, 12}, evenOdd, 1, 0);
        for (std::size_t y = 1; y < 10; ++y) {
            ASSERT_EQ(rows[y].size(), 1u) << y;
            EXPECT_LE(rows[y][0].first, 10);
            EXPECT_GE(rows[y][0].second, 11);
        }
        // Even-odd counts no edge runs: the right vertex's own pixel stays out.
        EXPECT_EQ(rows[5], (Spans{{0, evenOdd ? 20 : 21}}));
        ASSERT_EQ(rows[0].size(), 1u);
        EXPECT_LE(rows[0][0].first, 10);
        EXPECT_GE(rows[0][0].second, 11);
    }
    // The bottom apex's row gets marks that cancel: in non-zero mode the apex pixel alone.
    EXPECT_EQ(Convert(diamond.path, {0, 0, 22, 12}, false, 1, 0)[10], (Spans{{10, 11}}));

    // A shape beyond the clip's right edge keeps its spans up to the width in every mode.
    PathRef wide;
    Polygon(wide.path, {{5, 2}, {50, 2}, {50, 8}, {5, 8}});
    for (int mode : {0, 1}) {
        for (bool evenOdd : {false, true}) {
            const SpanRows rows = Convert(wide.path, {0, 0, 20, 10}, evenOdd, 1, mode);
            for (std::size_t y = 3; y < 8; ++y) EXPECT_EQ(rows[y], (Spans{{5, 21}})) << y;
        }
    }
}

TEST(ScanConversion, SharedRowBufferAndFactor) {
    struct Case {
        int32_t height;
        bool mayShare;
        bool shared;
    };
    const Case cases[] = {{2998, true, true}, {2999, true, false}, {10, false, false}};
    for (const Case& c : cases) {
        ConverterRef converter(CScanConverter::Create({0, 0, 4, c.height}, false, 1, c.mayShare, 0));
        ASSERT_TRUE(converter.converter);
        EXPECT_EQ(converter->UsesSharedRows(), c.shared) << c.height;
    }
    {
        // Two converters alive at once: the second takes its rows from the heap.
        ConverterRef first(CScanConverter::Create({0, 0, 4, 4}, false, 1, true, 0));
        ConverterRef second(CScanConverter::Create({0, 0, 4, 4}, false, 1, true, 0));
        EXPECT_TRUE(first->UsesSharedRows());
        EXPECT_FALSE(second->UsesSharedRows());
    }
    ConverterRef again(CScanConverter::Create({0, 0, 4, 4}, false, 1, true, 0));
    EXPECT_TRUE(again->UsesSharedRows());

    struct FactorCase {
        int32_t asked;
        int32_t used;
    };
    for (const FactorCase& f : {FactorCase{0, 1}, FactorCase{-3, 1}, FactorCase{5, 5}, FactorCase{12, 8}}) {
        ConverterRef converter(CScanConverter::Create({2, 3, 6, 9}, false, f.asked, false, 0));
        ASSERT_TRUE(converter.converter);
        EXPECT_EQ(converter->GetSupersampling(), f.used);
        EXPECT_EQ(converter->GetBounds(), (IntRect{2, 3, 6, 9}));
        converter->Translate(10, -1);
        EXPECT_EQ(converter->GetBounds(), (IntRect{12, 2, 16, 8}));
    }
    EXPECT_EQ(CScanConverter::Create({0, 0, 0, 5}, false, 1, false, 0), nullptr);
}

TEST(ScanConversion, ManyMarksOfOneKindKeepTheWinding) {
    // n copies of one square: the winding inside is n, so even-odd fills it when n is odd. The
    // crossings meet in one column inside the clip (per-column sums on a small grid, a grown list on
    // a large one) or left of it.
    struct Case {
        const char* name;
        double left;
        IntRect clip;
        int copies;
        bool filled;
    };
    const Case cases[] = {
        {"per-column, 256", 2, {0, 0, 12, 12}, 256, false},
        {"per-column, 257", 2, {0, 0, 12, 12}, 257, true},
        {"per-column, 511", 2, {0, 0, 12, 12}, 511, true},
        {"grown list, 256", 2, {0, 0, 1100, 1000}, 256, false},
        {"grown list, 257", 2, {0, 0, 1100, 1000}, 257, true},
        {"left of the clip, 256", -5, {0, 0, 12, 12}, 256, false},
        {"left of the clip, 257", -5, {0, 0, 12, 12}, 257, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        for (int i = 0; i < c.copies; ++i) Polygon(path.path, {{c.left, 2}, {8, 2}, {8, 8}, {c.left, 8}});
        const SpanRows rows = Convert(path.path, c.clip, true, 1, 0);
        EXPECT_EQ(rows[5].empty(), !c.filled);
        const SpanRows nonZero = Convert(path.path, c.clip, false, 1, 0);
        ASSERT_EQ(nonZero[5].size(), 1u);
        EXPECT_EQ(nonZero[5][0].second, 9);
    }
}

TEST(ScanConversion, PointsFarOutsideAreClippedAndNonNumbersRefused) {
    struct Case {
        const char* name;
        std::vector<DoublePoint> polygon;
        std::vector<std::pair<int32_t, Spans>> rows;
    };
    const Case cases[] = {
        {"a strip running far to the right", {{10, 10}, {1e12, 10}, {1e12, 20}, {10, 20}}, {{15, {{10, 51}}}, {5, {}}}},
        {"a huge square around the clip", {{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}}, {{0, {{0, 51}}}, {30, {{0, 51}}}}},
        {"a slanted edge from far away", {{-1e13, -1e13}, {40, 40}, {-1e13, 40}}, {{20, {{0, 21}}}, {39, {{0, 40}}}}},
        {"a steep edge from far above", {{0, -1e13}, {40, 40}, {0, 40}}, {{20, {{0, 41}}}, {0, {{0, 40}}}}},
        {"far left and far below", {{-1e15, 10}, {30, 10}, {30, 1e15}}, {{10, {{0, 31}}}, {45, {{0, 31}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRef path;
        for (std::size_t i = 0; i < c.polygon.size(); ++i) {
            if (i == 0) path->MoveTo(c.polygon[i], nullptr);
            else path->LineTo(c.polygon[i], nullptr);
        }
        path->Close(nullptr);
        const SpanRows rows = Convert(path.path, {0, 0, 50, 50}, false, 1, 0);
        for (const auto& [y, spans] : c.rows) EXPECT_EQ(rows[static_cast<std::size_t>(y)], spans) << y;
    }

    ConverterRef converter(CScanConverter::Create({0, 0, 10, 10}, false, 4, false, 0));
    std::unique_ptr<IPathSink> sink = converter->CreateEdgeSink();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(sink->MoveTo({nan, 1}, nullptr));
    EXPECT_TRUE(sink->MoveTo({1, 1}, nullptr));
    EXPECT_FALSE(sink->LineTo({1, std::numeric_limits<double>::infinity()}, nullptr));
}

}  // namespace
