// Colour split and join: one plane out of a pixel row, and planes back into pixels, with the
// fixed-point luma/chroma transform for 8-bit colour and an integer transform of its own for 16 bits.
#include <algorithm>
#include <cstring>

#include "engine/kernels.h"

namespace {

constexpr int kChromaOffset8 = 128;
constexpr int kChromaOffset16 = 32768;

uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void store16(uint8_t* p, int v) {
    const uint16_t u = uint16_t(v);
    std::memcpy(p, &u, 2);
}

// Chroma saturates at 255: pure blue and pure red reach 256, which must not wrap to the far end.
int luma8(int r, int g, int b) { return (77 * r + 150 * g + 29 * b + 128) >> 8; }
int cb8(int r, int g, int b) { return std::min(((128 * b - 43 * r - 85 * g + 128) >> 8) + kChromaOffset8, 255); }
int cr8(int r, int g, int b) { return std::min(((128 * r - 107 * g - 21 * b + 128) >> 8) + kChromaOffset8, 255); }

int luma16(int r, int g, int b) { return (r + 2 * g + b + 2) >> 2; }
int u16(int r, int, int b) { return std::min(((2 * (r - b) + 2) >> 2) + kChromaOffset16, 65535); }
int v16(int, int g, int b) { return std::min(((2 * (b - g) + 2) >> 2) + kChromaOffset16, 65535); }

int derived(int key, int r, int g, int b, bool sixteen) {
    if (sixteen) return key == RG_CH_LUMA ? luma16(r, g, b) : key == RG_CH_CB ? u16(r, g, b) : v16(r, g, b);
    return key == RG_CH_LUMA ? luma8(r, g, b) : key == RG_CH_CB ? cb8(r, g, b) : cr8(r, g, b);
}

// The three colour samples of a 5:5:5 or 5:6:5 pixel, widened to 8 bits.
void unpack(uint16_t p, bool six_green, int* r, int* g, int* b) {
    *b = ((p & 0x1F) << 3) | 7;
    if (six_green) {
        *g = (((p >> 5) & 0x3F) << 2) | 3;
        *r = (((p >> 11) & 0x1F) << 3) | 7;
    } else {
        *g = (((p >> 5) & 0x1F) << 3) | 7;
        *r = (((p >> 10) & 0x1F) << 3) | 7;
    }
}

uint16_t pack(uint16_t old, bool six_green, int r, int g, int b) {
    if (six_green) return uint16_t((b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11));
    return uint16_t((old & 0x8000) | (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10));
}

bool packed_format(int32_t f) { return f == RG_FMT_BGR555 || f == RG_FMT_BGR565; }

// Inverse of the 8-bit transform, clamped.
void rgb_from_ycc8(int y, int cb, int cr, int* r, int* g, int* b) {
    *r = std::clamp(((128 * y + 179 * cr + 64) >> 7) - 179, 0, 255);
    *g = std::clamp(((128 * y - 44 * cb - 92 * cr + 64) >> 7) + 136, 0, 255);
    *b = std::clamp(((128 * y + 227 * cb + 64) >> 7) - 227, 0, 255);
}

void rgb_from_yuv16(int y, int u, int v, int* r, int* g, int* b) {
    const int vy = y + v;
    *r = std::clamp((2 * vy + 3 * u - 163839) >> 1, 0, 65535);
    *g = std::clamp((2 * (y - v) - u + 98305) >> 1, 0, 65535);
    *b = std::clamp((2 * vy - u - 32767) >> 1, 0, 65535);
}

}  // namespace

void rg_colour_split(rg_node* node) {
    const int32_t f = node->params.source_format, key = node->params.channel;
    node->error = RG_ERR_PARAMETER;  // cleared after a complete row
    const rg_format_row* format = rg_format_row_of(f);
    if (!format) return;
    if (format->indexed) {
        node->error = RG_ERR_FORMAT;
        return;
    }
    const int kind = rg_format_channel_kind(f, key);
    const uint8_t* in = node->inputs[0][node->row];
    uint8_t* out = node->output_row;
    const int width = node->width, bpp = format->bits_per_pixel / 8;
    const bool sixteen = format->sixteen_bit;
    auto load = [&](const uint8_t* pixel, int position) {
        return sixteen ? int(load16(pixel + position * 2)) : int(pixel[position]);
    };
    auto put = [&](int x, int v) {
        if (sixteen)
            store16(out + x * 2, v);
        else
            out[x] = uint8_t(v);
    };
    switch (kind) {
        case RG_KIND_STORED: {
            if (format->bits_per_pixel < 8) return;
            const int position = rg_format_channel_offset(f, key);
            if (!sixteen && bpp <= 4) {
                rg_kernel::loops(node).extract(out, in + position, width, bpp);
                break;
            }
            for (int x = 0; x < width; ++x) put(x, load(in + x * bpp, position));
            break;
        }
        case RG_KIND_PACKED:
        case RG_KIND_DERIVED_PACKED: {
            if (!packed_format(f) || (kind == RG_KIND_DERIVED_PACKED && (key < RG_CH_LUMA || key > RG_CH_CR))) return;
            for (int x = 0; x < width; ++x) {
                int r, g, b;
                unpack(load16(in + x * 2), f == RG_FMT_BGR565, &r, &g, &b);
                const int v = kind == RG_KIND_DERIVED_PACKED ? derived(key, r, g, b, false)
                              : key == RG_CH_BLUE            ? b
                              : key == RG_CH_GREEN           ? g
                                                             : r;
                out[x] = uint8_t(v);
            }
            break;
        }
        case RG_KIND_DERIVED: {
            if (key < RG_CH_LUMA || key > RG_CH_CR) return;
            const int pb = rg_format_channel_offset(f, RG_CH_BLUE), pg = rg_format_channel_offset(f, RG_CH_GREEN),
                      pr = rg_format_channel_offset(f, RG_CH_RED);
            if (!sixteen && rg_kernel::loops(node).derive_plane(out, in, width, bpp, pr, pg, pb, key - RG_CH_LUMA))
                break;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = in + x * bpp;
                put(x, derived(key, load(p, pr), load(p, pg), load(p, pb), sixteen));
            }
            break;
        }
        default:
            return;
    }
    node->error = RG_OK;
}

void rg_colour_join(rg_node* node) {
    const int32_t f = node->params.source_format;
    node->error = RG_ERR_PARAMETER;  // cleared after a complete row
    const rg_format_row* format = rg_format_row_of(f);
    if (!format || format->indexed || (format->grey && !format->alpha)) {
        node->error = RG_ERR_FORMAT;
        return;
    }
    // Each input is known by its producer's channel.
    const uint8_t* plane[RG_CHANNEL_KEYS] = {};
    for (int i = 0; i < node->input_count && i < int(node->producers.size()); ++i) {
        const int key = node->producers[i]->params.channel;
        if (key >= 0 && key < RG_CHANNEL_KEYS) plane[key] = node->inputs[i][node->row];
    }
    uint8_t* out = node->output_row;
    const int width = node->width, bpp = format->bits_per_pixel / 8;
    const bool sixteen = format->sixteen_bit, packed = packed_format(f);
    auto load = [&](const uint8_t* p, int x) { return sixteen ? int(load16(p + x * 2)) : int(p[x]); };
    auto store = [&](uint8_t* pixel, int position, int v) {
        if (sixteen)
            store16(pixel + position * 2, v);
        else
            pixel[position] = uint8_t(v);
    };
    const int pb = rg_format_channel_offset(f, RG_CH_BLUE), pg = rg_format_channel_offset(f, RG_CH_GREEN),
              pr = rg_format_channel_offset(f, RG_CH_RED), pa = rg_format_channel_offset(f, RG_CH_ALPHA);

    if (node->params.luma_chroma == 1) {
        const bool colour8 = (f >= RG_FMT_BGR && f <= RG_FMT_ARGB) || packed;
        const bool colour16 = f >= RG_FMT_BGR16 && f <= RG_FMT_ARGB16;
        if ((!colour8 && !colour16) || !plane[RG_CH_LUMA] || !plane[RG_CH_CB] || !plane[RG_CH_CR]) return;
        if (colour8 && !packed &&
            rg_kernel::loops(node).join_planes(out, plane[RG_CH_LUMA], plane[RG_CH_CB], plane[RG_CH_CR],
                                               plane[RG_CH_ALPHA], width, bpp, pr, pg, pb, pa)) {
            node->error = RG_OK;
            return;
        }
        for (int x = 0; x < width; ++x) {
            const int y = load(plane[RG_CH_LUMA], x), u = load(plane[RG_CH_CB], x), v = load(plane[RG_CH_CR], x);
            int r, g, b;
            if (colour16)
                rgb_from_yuv16(y, u, v, &r, &g, &b);
            else
                rgb_from_ycc8(y, u, v, &r, &g, &b);
            if (packed) {
                store16(out + x * 2, pack(load16(out + x * 2), f == RG_FMT_BGR565, r, g, b));
                continue;
            }
            uint8_t* pixel = out + x * bpp;
            store(pixel, pr, r);
            store(pixel, pg, g);
            store(pixel, pb, b);
            if (pa >= 0 && plane[RG_CH_ALPHA]) store(pixel, pa, load(plane[RG_CH_ALPHA], x));
        }
        node->error = RG_OK;
        return;
    }

    if (packed) {
        // Inputs 0, 1, 2 are blue, green and red.
        if (node->input_count < 3) return;
        const uint8_t* bgr[3] = {node->inputs[0][node->row], node->inputs[1][node->row], node->inputs[2][node->row]};
        for (int x = 0; x < width; ++x)
            store16(out + x * 2, pack(load16(out + x * 2), f == RG_FMT_BGR565, bgr[2][x], bgr[1][x], bgr[0][x]));
        node->error = RG_OK;
        return;
    }
    if (!sixteen && bpp == 3) {
        // Three-byte pixels: when all three planes are there, they fill every byte.
        const uint8_t* ordered[3] = {};
        for (int key = 0; key < RG_CHANNEL_KEYS; ++key) {
            const int position = rg_format_channel_offset(f, key);
            if (plane[key] && position >= 0 && position < 3) ordered[position] = plane[key];
        }
        if (ordered[0] && ordered[1] && ordered[2]) {
            rg_kernel::loops(node).interleave3(out, ordered, width);
            node->error = RG_OK;
            return;
        }
    }
    for (int key = 0; key < RG_CHANNEL_KEYS; ++key) {
        const int position = rg_format_channel_offset(f, key);
        if (!plane[key] || position < 0) continue;
        for (int x = 0; x < width; ++x) store(out + x * bpp, position, load(plane[key], x));
    }
    node->error = RG_OK;
}
