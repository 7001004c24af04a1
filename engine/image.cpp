#include "engine/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr rg_channel_entry kAbsent{RG_KIND_ABSENT, -1};

constexpr rg_channel_entry stored(int32_t offset) { return {RG_KIND_STORED, offset}; }
constexpr rg_channel_entry kind_only(int32_t kind) { return {kind, -1}; }

// B, G, R at the given positions, optional alpha, and Y/Cb/Cr of the given kind.
constexpr rg_format_row colour(int32_t id, int32_t bpp, bool sixteen, int32_t b, int32_t g, int32_t r,
                               int32_t a, int32_t stored_kind, int32_t derived_kind) {
    rg_format_row row{id, bpp, stored_kind == RG_KIND_PALETTE, false, sixteen, a >= 0, {}};
    for (auto& c : row.channels) c = kAbsent;
    auto channel = [&](int32_t position) {
        return stored_kind == RG_KIND_STORED ? stored(position) : rg_channel_entry{stored_kind, position};
    };
    row.channels[RG_CH_BLUE] = channel(b);
    row.channels[RG_CH_GREEN] = channel(g);
    row.channels[RG_CH_RED] = channel(r);
    if (a >= 0) row.channels[RG_CH_ALPHA] = stored(a);
    row.channels[RG_CH_LUMA] = kind_only(derived_kind);
    row.channels[RG_CH_CB] = kind_only(derived_kind);
    row.channels[RG_CH_CR] = kind_only(derived_kind);
    return row;
}

constexpr rg_format_row grey(int32_t id, int32_t bpp, bool sixteen, int32_t y, int32_t a) {
    rg_format_row row{id, bpp, false, true, sixteen, a >= 0, {}};
    for (auto& c : row.channels) c = kAbsent;
    row.channels[RG_CH_GREY] = stored(y);
    if (a >= 0) row.channels[RG_CH_ALPHA] = stored(a);
    return row;
}

constexpr rg_format_row empty(int32_t id, int32_t bpp, bool sixteen) {
    rg_format_row row{id, bpp, false, false, sixteen, false, {}};
    for (auto& c : row.channels) c = kAbsent;
    return row;
}

constexpr rg_format_row packed(int32_t id) {
    rg_format_row row = colour(id, 16, false, 0, 0, 0, -1, RG_KIND_PACKED, RG_KIND_DERIVED_PACKED);
    for (int key : {RG_CH_BLUE, RG_CH_GREEN, RG_CH_RED}) row.channels[key].offset = -1;
    return row;
}

}  // namespace

const rg_format_row rg_formats[RG_FORMAT_COUNT] = {
    colour(0, 1, false, 0, 1, 2, -1, RG_KIND_PALETTE, RG_KIND_DERIVED_PALETTE),
    colour(1, 4, false, 0, 1, 2, -1, RG_KIND_PALETTE, RG_KIND_DERIVED_PALETTE),
    colour(2, 8, false, 0, 1, 2, -1, RG_KIND_PALETTE, RG_KIND_DERIVED_PALETTE),
    packed(3),
    packed(4),
    colour(5, 24, false, 0, 1, 2, -1, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(6, 24, false, 2, 1, 0, -1, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(7, 32, false, 0, 1, 2, 3, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(8, 32, false, 2, 1, 0, 3, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(9, 32, false, 1, 2, 3, 0, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(10, 32, false, 3, 2, 1, 0, RG_KIND_STORED, RG_KIND_DERIVED),
    grey(11, 8, false, 0, -1),
    grey(12, 16, false, 0, 1),
    grey(13, 16, false, 1, 0),
    colour(14, 48, true, 0, 1, 2, -1, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(15, 48, true, 2, 1, 0, -1, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(16, 64, true, 0, 1, 2, 3, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(17, 64, true, 2, 1, 0, 3, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(18, 64, true, 1, 2, 3, 0, RG_KIND_STORED, RG_KIND_DERIVED),
    colour(19, 64, true, 3, 2, 1, 0, RG_KIND_STORED, RG_KIND_DERIVED),
    grey(20, 16, true, 0, -1),
    grey(21, 32, true, 0, 1),
    grey(22, 32, true, 1, 0),
    empty(23, 8, false),
    empty(24, 16, true),
    empty(25, 16, true),
    empty(26, 16, true),
    empty(27, 8, false),
    empty(28, 16, true),
    empty(29, 16, true),
    empty(30, 16, true),
};

// The format id is the table's row index, so a lookup is one bounds check; no cache is needed
// (and none can race when two threads ask about formats).
const rg_format_row* rg_format_row_of(int32_t format) {
    if (format < 0 || format >= RG_FORMAT_COUNT) return nullptr;
    return &rg_formats[format];
}

const rg_channel_entry* rg_channel_group(int32_t format, int32_t key) {
    const rg_format_row* row = rg_format_row_of(format);
    if (!row || key < 0 || key >= RG_CHANNEL_KEYS) return nullptr;
    return &row->channels[key];
}

int rg_format_bpp(int32_t format) {
    const rg_format_row* row = rg_format_row_of(format);
    return row ? row->bits_per_pixel : 0;
}
bool rg_format_is_indexed(int32_t format) {
    const rg_format_row* row = rg_format_row_of(format);
    return row && row->indexed;
}
bool rg_format_is_grey(int32_t format) {
    const rg_format_row* row = rg_format_row_of(format);
    return row && row->grey;
}
bool rg_format_is_16bit(int32_t format) {
    const rg_format_row* row = rg_format_row_of(format);
    return row && row->sixteen_bit;
}
bool rg_format_has_alpha(int32_t format) {
    const rg_format_row* row = rg_format_row_of(format);
    return row && row->alpha;
}
int32_t rg_format_channel_kind(int32_t format, int32_t key) {
    const rg_channel_entry* entry = rg_channel_group(format, key);
    return entry ? entry->kind : RG_KIND_ABSENT;
}
int32_t rg_format_channel_offset(int32_t format, int32_t key) {
    const rg_channel_entry* entry = rg_channel_group(format, key);
    if (!entry || entry->kind != RG_KIND_STORED) return -1;
    return entry->offset;
}

int32_t rg_format_from_bpp(int bits) {
    switch (bits) {
        case 1: return RG_FMT_INDEX1;
        case 4: return RG_FMT_INDEX4;
        case 8: return RG_FMT_GREY;
        case 16: return RG_FMT_GREY_ALPHA;
        case 24: return RG_FMT_BGR;
        case 32: return RG_FMT_BGRA;
        case 48: return RG_FMT_BGR16;
        case 64: return RG_FMT_BGRA16;
        default: return RG_FORMAT_UNKNOWN;
    }
}

size_t rg_image_stride(int32_t width, int32_t format) {
    const size_t bytes = size_t(std::max(width, 0)) * size_t(rg_format_bpp(format) / 8);
    return (bytes + 3) & ~size_t(3);
}

uint8_t** rg_row_block_alloc(int32_t count, size_t stride) {
    if (count <= 0) return nullptr;
    auto** rows = static_cast<uint8_t**>(std::malloc(size_t(count) * sizeof(uint8_t*)));
    if (!rows) return nullptr;
    auto* block = static_cast<uint8_t*>(std::calloc(size_t(count) * stride + 4, 1));
    if (!block) {
        std::free(rows);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) rows[i] = block + size_t(i) * stride;
    return rows;
}

void rg_row_block_free(uint8_t** rows) {
    if (!rows) return;
    std::free(rows[0]);
    std::free(rows);
}

static bool size_in_range(int32_t width, int32_t height) {
    return width >= 0 && width <= RG_MAX_SIDE && height >= 0 && height <= RG_MAX_SIDE;
}

rg_image* rg_image_create(int32_t width, int32_t height, int32_t format, int32_t storage) {
    if (!size_in_range(width, height)) return nullptr;
    auto* image = static_cast<rg_image*>(std::calloc(1, sizeof(rg_image)));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->format = format;
    const size_t stride = rg_image_stride(width, format);
    if (storage == RG_STORAGE_CONTIGUOUS) {
        // A zero-sized image still gets a (tiny) block, so that it reads as contiguous storage.
        image->pixels = static_cast<uint8_t*>(std::calloc(size_t(height) * stride + 4, 1));
        if (!image->pixels) {
            std::free(image);
            return nullptr;
        }
    } else if (storage == RG_STORAGE_ROWS && height > 0) {
        image->rows = rg_row_block_alloc(height, stride);
        if (!image->rows) {
            std::free(image);
            return nullptr;
        }
    }
    return image;
}

rg_image* rg_image_create_like(int32_t width, int32_t height, const rg_image* templ) {
    if (!templ || !size_in_range(width, height) || templ->format == RG_FORMAT_UNKNOWN ||
        (templ->pixels && templ->rows))
        return nullptr;
    const int32_t storage =
        templ->pixels ? RG_STORAGE_CONTIGUOUS : templ->rows ? RG_STORAGE_ROWS : RG_STORAGE_NONE;
    return rg_image_create(width, height, templ->format, storage);
}

void rg_image_free(rg_image* image, bool free_storage) {
    if (!image) return;
    if (free_storage) {
        std::free(image->pixels);
        rg_row_block_free(image->rows);
    }
    std::free(image);
}

bool rg_image_validate(const rg_image* image, int* error) {
    if (!image) return false;
    if (!size_in_range(image->width, image->height)) {
        if (error) *error = 6;
        return false;
    }
    if (image->format == RG_FORMAT_UNKNOWN) {
        if (error) *error = 5;
        return false;
    }
    return !(image->pixels && image->rows);
}

uint8_t* rg_image_row(const rg_image* image, int32_t y) {
    if (image->pixels) return image->pixels + size_t(y) * rg_image_stride(image->width, image->format);
    if (image->rows) return image->rows[y];
    return nullptr;
}

static bool rect_inside(const rg_image* image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return left >= 0 && top >= 0 && right <= image->width && bottom <= image->height;
}

int rg_image_copy_rect(rg_image* dst, const rg_image* src, int32_t dst_left, int32_t dst_top,
                       int32_t dst_right, int32_t dst_bottom, int32_t src_left, int32_t src_top,
                       int32_t src_right, int32_t src_bottom) {
    if (!dst || !src || dst->format != src->format) return 0;
    const int32_t width = src_right - src_left, height = src_bottom - src_top;
    if (width != dst_right - dst_left || height != dst_bottom - dst_top || width <= 0 || height <= 0)
        return 0;
    if (!rect_inside(dst, dst_left, dst_top, dst_right, dst_bottom) ||
        !rect_inside(src, src_left, src_top, src_right, src_bottom))
        return 0;
    const size_t bpp = size_t(rg_format_bpp(src->format) / 8);
    const size_t bytes = size_t(width) * bpp;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* to = rg_image_row(dst, dst_top + y);
        const uint8_t* from = rg_image_row(src, src_top + y);
        if (!to || !from) return 0;
        std::memmove(to + size_t(dst_left) * bpp, from + size_t(src_left) * bpp, bytes);
    }
    return 1;
}

void rg_rect_normalise(rg_rect* rect) {
    if (rect->left > rect->right) std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
}

bool rg_rect_is_empty(const rg_rect* rect) {
    return !rect || rect->left == rect->right || rect->top == rect->bottom;
}

void rg_rect_clip(const rg_image* image, rg_rect* rect) {
    rg_rect_normalise(rect);
    rect->left = std::clamp(rect->left, 0, image->width);
    rect->right = std::clamp(rect->right, 0, image->width);
    rect->top = std::clamp(rect->top, 0, image->height);
    rect->bottom = std::clamp(rect->bottom, 0, image->height);
}
