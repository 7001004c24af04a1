// Images as the test host reads and writes them: PNG (8- and 16-bit grey, grey-alpha, RGB, RGBA),
// and binary PGM and PPM. Samples are kept as read, one 16-bit slot each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;  // 1 grey, 2 grey-alpha, 3 RGB, 4 RGBA
    int32_t depth = 8;     // 8 or 16
    std::vector<uint16_t> samples;  // rows top-down, channels interleaved

    uint16_t& At(int32_t x, int32_t y, int32_t c) {
        return samples[(std::size_t(y) * width + x) * channels + c];
    }
};

// False with a message for the user when the file is missing, unreadable, of another kind, cut
// short or damaged.
bool ReadImageFile(const std::filesystem::path& path, TestImage& image, std::string& error);
bool WriteImageFile(const std::filesystem::path& path, const TestImage& image, std::string& error);

// False with a message when WriteImageFile could not write `image` there: the folder is missing,
// or the file's kind (by its extension) cannot hold the image. Creates nothing.
bool CheckImageFileWritable(const std::filesystem::path& path, const TestImage& image, std::string& error);
