// Binary 8-bit PGM (P5) and PPM (P6) files read into memory: the one reader of the test host, the
// engine's tests and the benchmark. Samples stay in the file's order (R, G, B for PPM); the
// header's fields are separated by white space, and one white-space byte precedes the pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace netpbm {

struct image {
    int width = 0, height = 0;
    int channels = 0;              // 1 for PGM, 3 for PPM
    std::vector<uint8_t> samples;  // rows top-down, channels interleaved
};

// False with a message when the file is not a binary 8-bit PGM or PPM or ends too soon.
inline bool read(std::FILE* file, image& out, std::string& error) {
    char magic[3] = {};
    int width = 0, height = 0, maximum = 0;
    if (std::fscanf(file, "%2s %d %d %d", magic, &width, &height, &maximum) != 4 || std::fgetc(file) == EOF ||
        (std::string(magic) != "P5" && std::string(magic) != "P6") || maximum != 255 || width < 1 || height < 1) {
        error = "not a binary 8-bit PGM or PPM file";
        return false;
    }
    out.width = width, out.height = height;
    out.channels = std::string(magic) == "P6" ? 3 : 1;
    out.samples.resize(size_t(width) * size_t(height) * size_t(out.channels));
    if (std::fread(out.samples.data(), 1, out.samples.size(), file) != out.samples.size()) {
        error = "the file ends before its pixels do";
        return false;
    }
    return true;
}

// The same, from a file named in the C runtime's narrow form.
inline bool read(const char* path, image& out, std::string& error) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    return read(file.get(), out, error);
}

}  // namespace netpbm
