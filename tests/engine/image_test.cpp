// Engine image records, formats, row helpers and rectangles.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "tests/engine/pnm.h"

namespace {

TEST(EngineImage, StorageKinds) {
    test::image_ptr none(rg_image_create(4, 3, RG_FMT_BGR, RG_STORAGE_NONE));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->pixels, nullptr);
    EXPECT_EQ(none->rows, nullptr);
    EXPECT_EQ(rg_image_row(none.get(), 0), nullptr);

    test::image_ptr rows(rg_image_create(4, 3, RG_FMT_BGR, RG_STORAGE_ROWS));
    ASSERT_TRUE(rows && rows->rows);
    EXPECT_EQ(rows->rows[1] - rows->rows[0], 12);  // stride: 4 × 3 rounded up to 4
    EXPECT_EQ(rg_image_row(rows.get(), 2), rows->rows[2]);

    // A zero height makes no row block.
    test::image_ptr empty(rg_image_create(4, 0, RG_FMT_GREY, RG_STORAGE_ROWS));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->rows, nullptr);

    EXPECT_EQ(rg_image_create(RG_MAX_SIDE + 1, 1, RG_FMT_GREY, RG_STORAGE_NONE), nullptr);
}

TEST(EngineImage, CreateLikeRefusesBadTemplates) {
    test::image_ptr t(rg_image_create(2, 2, RG_FMT_GREY, RG_STORAGE_CONTIGUOUS));
    test::image_ptr like(rg_image_create_like(5, 6, t.get()));
    ASSERT_TRUE(like && like->pixels);
    EXPECT_EQ(like->format, RG_FMT_GREY);
    EXPECT_EQ(like->width, 5);

    rg_image both = *t;
    uint8_t* row = t->pixels;
    both.rows = &row;
    EXPECT_EQ(rg_image_create_like(2, 2, &both), nullptr);
    rg_image unknown = *t;
    unknown.format = RG_FORMAT_UNKNOWN;
    EXPECT_EQ(rg_image_create_like(2, 2, &unknown), nullptr);
    EXPECT_EQ(rg_image_create_like(-1, 2, t.get()), nullptr);
}

TEST(EngineImage, Strides) {
    EXPECT_EQ(rg_image_stride(3, RG_FMT_BGR), 12u);
    EXPECT_EQ(rg_image_stride(5, RG_FMT_GREY), 8u);
    EXPECT_EQ(rg_image_stride(100, RG_FMT_INDEX1), 0u);
    EXPECT_EQ(rg_image_stride(100, RG_FMT_INDEX4), 0u);
    // The largest image's byte count passes 32 bits.
    EXPECT_EQ(rg_image_stride(RG_MAX_SIDE, RG_FMT_BGRA16) * RG_MAX_SIDE, size_t(8) << 30);
}

TEST(EngineImage, Validate) {
    int error = 0;
    rg_image bad_size{nullptr, nullptr, -1, 3, RG_FMT_GREY, 0};
    EXPECT_FALSE(rg_image_validate(&bad_size, &error));
    EXPECT_EQ(error, 6);
    error = 0;
    rg_image bad_format{nullptr, nullptr, 3, 3, RG_FORMAT_UNKNOWN, 0};
    EXPECT_FALSE(rg_image_validate(&bad_format, &error));
    EXPECT_EQ(error, 5);
    error = 0;
    uint8_t byte = 0;
    uint8_t* row = &byte;
    rg_image both{&byte, &row, 1, 1, RG_FMT_GREY, 0};
    EXPECT_FALSE(rg_image_validate(&both, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(rg_image_validate(&bad_size, nullptr) == false);
}

TEST(EngineImage, FormatTable) {
    struct row { int32_t format; int bpp; int32_t key; int32_t kind; int32_t offset; };
    const row cases[] = {
        {RG_FMT_BGR, 24, RG_CH_RED, RG_KIND_STORED, 2},
        {RG_FMT_RGB, 24, RG_CH_RED, RG_KIND_STORED, 0},
        {RG_FMT_ABGR, 32, RG_CH_BLUE, RG_KIND_STORED, 1},
        {RG_FMT_ARGB, 32, RG_CH_ALPHA, RG_KIND_STORED, 0},
        {RG_FMT_BGRA, 32, RG_CH_LUMA, RG_KIND_DERIVED, -1},
        {RG_FMT_ALPHA_GREY, 16, RG_CH_GREY, RG_KIND_STORED, 1},
        {RG_FMT_GREY, 8, RG_CH_CB, RG_KIND_ABSENT, -1},
        {RG_FMT_BGR565, 16, RG_CH_GREEN, RG_KIND_PACKED, -1},
        {RG_FMT_BGR555, 16, RG_CH_CR, RG_KIND_DERIVED_PACKED, -1},
        {RG_FMT_INDEX8, 8, RG_CH_RED, RG_KIND_PALETTE, -1},
        {RG_FMT_INDEX1, 1, RG_CH_LUMA, RG_KIND_DERIVED_PALETTE, -1},
        {RG_FMT_ARGB16, 64, RG_CH_RED, RG_KIND_STORED, 1},
        {RG_FMT_ALPHA_GREY16, 32, RG_CH_ALPHA, RG_KIND_STORED, 0},
        {RG_FMT_OPAQUE8, 8, RG_CH_GREY, RG_KIND_ABSENT, -1},
        {31, 0, RG_CH_GREY, RG_KIND_ABSENT, -1},
        {RG_FMT_BGR, 24, 12, RG_KIND_ABSENT, -1},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " key " << c.key);
        EXPECT_EQ(rg_format_bpp(c.format), c.bpp);
        EXPECT_EQ(rg_format_channel_kind(c.format, c.key), c.kind);
        EXPECT_EQ(rg_format_channel_offset(c.format, c.key), c.offset);
    }
    EXPECT_TRUE(rg_format_is_16bit(RG_FMT_GREY16));
    EXPECT_TRUE(rg_format_has_alpha(RG_FMT_RGBA));
    EXPECT_FALSE(rg_format_has_alpha(RG_FMT_BGR));
    EXPECT_TRUE(rg_format_is_grey(RG_FMT_GREY_ALPHA));
    EXPECT_TRUE(rg_format_is_indexed(RG_FMT_INDEX4));
    EXPECT_FALSE(rg_format_is_indexed(-1));
    EXPECT_EQ(rg_format_row_of(40), nullptr);
}

TEST(EngineImage, FormatFromBitsPerPixel) {
    const int bits[] = {1, 4, 8, 16, 24, 32, 48, 64, 12, 0};
    const int32_t formats[] = {0, 1, 11, 12, 5, 7, 14, 16, -1, -1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rg_format_from_bpp(bits[i]), formats[i]) << bits[i];
}

TEST(EngineImage, CopyRectChecksBothRectangles) {
    test::image_ptr src = test::make_image(4, 3, RG_FMT_BGR);
    test::image_ptr dst = test::make_image(4, 3, RG_FMT_BGR);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 12; ++i) rg_image_row(src.get(), y)[i] = uint8_t(y * 12 + i + 1);
    EXPECT_EQ(rg_image_copy_rect(dst.get(), src.get(), 0, 0, 2, 3, 2, 0, 4, 3), 1);
    EXPECT_EQ(rg_image_row(dst.get(), 2)[0], rg_image_row(src.get(), 2)[6]);
    EXPECT_EQ(rg_image_row(dst.get(), 2)[6], 0);

    test::image_ptr untouched = test::make_image(4, 3, RG_FMT_BGR);
    EXPECT_EQ(rg_image_copy_rect(untouched.get(), src.get(), 0, 0, 2, 3, 3, 0, 5, 3), 0);  // one past the width
    EXPECT_EQ(rg_image_copy_rect(untouched.get(), src.get(), 0, 0, 2, 3, 0, 0, 3, 3), 0);  // sizes differ
    EXPECT_EQ(rg_image_copy_rect(untouched.get(), src.get(), 1, 1, 1, 3, 1, 1, 1, 3), 0);  // zero width
    test::image_ptr grey = test::make_image(4, 3, RG_FMT_GREY);
    EXPECT_EQ(rg_image_copy_rect(grey.get(), src.get(), 0, 0, 1, 1, 0, 0, 1, 1), 0);  // formats differ
    EXPECT_EQ(rg_image_copy_rect(nullptr, src.get(), 0, 0, 1, 1, 0, 0, 1, 1), 0);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 12; ++i) EXPECT_EQ(rg_image_row(untouched.get(), y)[i], 0);
}

TEST(EngineImage, RowBlock) {
    uint8_t** rows = rg_row_block_alloc(3, 8);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows[2] - rows[0], 16);
    rg_row_block_free(rows);
    EXPECT_EQ(rg_row_block_alloc(0, 8), nullptr);
}

TEST(EngineImage, Rectangles) {
    test::image_ptr image = test::make_image(4, 3, RG_FMT_GREY);
    rg_rect r{-5, -5, 10, 10};
    rg_rect_clip(image.get(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 3);
    rg_rect reversed{3, 2, 1, 0};
    rg_rect_normalise(&reversed);
    EXPECT_EQ(reversed.left, 1);
    EXPECT_EQ(reversed.bottom, 2);
    const rg_rect flat{2, 0, 2, 9};
    EXPECT_TRUE(rg_rect_is_empty(&flat));
    EXPECT_TRUE(rg_rect_is_empty(nullptr));
    EXPECT_FALSE(rg_rect_is_empty(&r));
}

}  // namespace
