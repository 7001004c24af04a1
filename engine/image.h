// The engine's own image record and pixel-format table, independent of the image core's formats.
// Every engine stage addresses pixels through these helpers. Nothing here throws; memory comes from
// the C heap and a failed allocation gives null.
#pragma once

#include <cstddef>
#include <cstdint>

// One image: either one contiguous block of rows, or an array of row pointers, or neither (a record
// that only describes a size and a format). Width and height lie in 0..32768.
struct rg_image {
    uint8_t* pixels;   // contiguous rows, stride rg_image_stride()
    uint8_t** rows;    // one pointer per row; rows may lie anywhere
    int32_t width;
    int32_t height;
    int32_t format;    // engine format id, RG_FORMAT_UNKNOWN when not known
    int32_t reserved;  // never read or written by the engine
};

constexpr int32_t RG_FORMAT_UNKNOWN = -1;
constexpr int32_t RG_MAX_SIDE = 32768;
constexpr int RG_FORMAT_COUNT = 31;
constexpr int RG_CHANNEL_KEYS = 12;

// Engine format ids used by name elsewhere in the engine.
enum rg_format_id : int32_t {
    RG_FMT_INDEX1 = 0,
    RG_FMT_INDEX4 = 1,
    RG_FMT_INDEX8 = 2,
    RG_FMT_BGR555 = 3,
    RG_FMT_BGR565 = 4,
    RG_FMT_BGR = 5,
    RG_FMT_RGB = 6,
    RG_FMT_BGRA = 7,
    RG_FMT_RGBA = 8,
    RG_FMT_ABGR = 9,
    RG_FMT_ARGB = 10,
    RG_FMT_GREY = 11,
    RG_FMT_GREY_ALPHA = 12,
    RG_FMT_ALPHA_GREY = 13,
    RG_FMT_BGR16 = 14,
    RG_FMT_RGB16 = 15,
    RG_FMT_BGRA16 = 16,
    RG_FMT_RGBA16 = 17,
    RG_FMT_ABGR16 = 18,
    RG_FMT_ARGB16 = 19,
    RG_FMT_GREY16 = 20,
    RG_FMT_GREY_ALPHA16 = 21,
    RG_FMT_ALPHA_GREY16 = 22,
    RG_FMT_OPAQUE8 = 23,
};

// Channel keys; the same numbers select the plane a node works on.
enum rg_channel_key : int32_t {
    RG_CH_BLUE = 0,
    RG_CH_GREEN = 1,
    RG_CH_RED = 2,
    RG_CH_GREY = 3,
    RG_CH_ALPHA = 4,
    RG_CH_LUMA = 5,
    RG_CH_CB = 6,
    RG_CH_CR = 7,
    RG_CH_ALL = 12,  // selector only: every channel
};

// How a channel of a format is held.
enum rg_channel_kind : int32_t {
    RG_KIND_STORED = 0,
    RG_KIND_DERIVED = 2,          // luma or chroma computed from stored blue, green, red
    RG_KIND_PALETTE = 3,          // looked up through a palette
    RG_KIND_PACKED = 4,           // bit field of a 16-bit pixel
    RG_KIND_DERIVED_PALETTE = 5,
    RG_KIND_DERIVED_PACKED = 6,
    RG_KIND_ABSENT = 7,
};

struct rg_channel_entry {
    int32_t kind;
    int32_t offset;  // sample position inside the pixel, -1 when not stored
};

struct rg_format_row {
    int32_t id;
    int32_t bits_per_pixel;
    bool indexed;
    bool grey;
    bool sixteen_bit;
    bool alpha;
    rg_channel_entry channels[RG_CHANNEL_KEYS];
};

extern const rg_format_row rg_formats[RG_FORMAT_COUNT];

// Format queries: an id outside the table is unknown.
int rg_format_bpp(int32_t format);
bool rg_format_is_indexed(int32_t format);
bool rg_format_is_grey(int32_t format);
bool rg_format_is_16bit(int32_t format);
bool rg_format_has_alpha(int32_t format);
int32_t rg_format_channel_kind(int32_t format, int32_t key);
int32_t rg_format_channel_offset(int32_t format, int32_t key);
// Table row of a format id, null when unknown; channel entry of a key 0..11, null otherwise.
const rg_format_row* rg_format_row_of(int32_t format);
const rg_channel_entry* rg_channel_group(int32_t format, int32_t key);
// The engine format of an image with that many bits per pixel, -1 when none.
int32_t rg_format_from_bpp(int bits);

// Bytes of one contiguous row: width × whole bytes per pixel, rounded up to 4.
size_t rg_image_stride(int32_t width, int32_t format);

enum rg_storage : int32_t { RG_STORAGE_CONTIGUOUS = 0, RG_STORAGE_ROWS = 1, RG_STORAGE_NONE = 2 };

rg_image* rg_image_create(int32_t width, int32_t height, int32_t format, int32_t storage);
rg_image* rg_image_create_like(int32_t width, int32_t height, const rg_image* templ);
void rg_image_free(rg_image* image, bool free_storage);
// True for a usable record. A bad size stores 6, an unknown format 5; both storages set gives false
// and leaves the error as it was set (0).
bool rg_image_validate(const rg_image* image, int* error);
uint8_t* rg_image_row(const rg_image* image, int32_t y);
int rg_image_copy_rect(rg_image* dst, const rg_image* src, int32_t dst_left, int32_t dst_top,
                       int32_t dst_right, int32_t dst_bottom, int32_t src_left, int32_t src_top,
                       int32_t src_right, int32_t src_bottom);

// One block of count × stride + 4 bytes and the array of row pointers into it; entry 0 is the block.
uint8_t** rg_row_block_alloc(int32_t count, size_t stride);
void rg_row_block_free(uint8_t** rows);

struct rg_rect {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};

void rg_rect_normalise(rg_rect* rect);
bool rg_rect_is_empty(const rg_rect* rect);
void rg_rect_clip(const rg_image* image, rg_rect* rect);
