// Reads binary PPM (P6) and PGM (P5) fixtures into engine images: PPM bytes are R, G, B and the
// engine's colour format is B, G, R.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "testhost/netpbm.h"

namespace test {

struct image_deleter {
    void operator()(rg_image* image) const { rg_image_free(image, true); }
};
using image_ptr = std::unique_ptr<rg_image, image_deleter>;

inline image_ptr make_image(int width, int height, int format) {
    return image_ptr(rg_image_create(width, height, format, RG_STORAGE_CONTIGUOUS));
}

inline std::string data_path(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }

// Null when the file is missing or not a binary 8-bit PNM.
inline image_ptr read_pnm(const std::string& name) {
    netpbm::image file;
    std::string error;
    if (!netpbm::read(data_path(name).c_str(), file, error)) return nullptr;
    const bool colour = file.channels == 3;
    image_ptr image = make_image(file.width, file.height, colour ? RG_FMT_BGR : RG_FMT_GREY);
    for (int y = 0; image && y < file.height; ++y) {
        const uint8_t* in = file.samples.data() + size_t(y) * file.width * file.channels;
        uint8_t* out = rg_image_row(image.get(), y);
        for (int x = 0; x < file.width; ++x) {
            if (colour) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            } else {
                out[x] = in[x];
            }
        }
    }
    return image;
}

// Counts the samples in which two images of the same size and format differ.
inline long count_differences(const rg_image& a, const rg_image& b) {
    if (a.width != b.width || a.height != b.height || a.format != b.format) return -1;
    const int bytes = a.width * (rg_format_bpp(a.format) / 8);
    long differ = 0;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* ra = rg_image_row(&a, y);
        const uint8_t* rb = rg_image_row(&b, y);
        for (int x = 0; x < bytes; ++x) differ += ra[x] != rb[x];
    }
    return differ;
}

}  // namespace test
