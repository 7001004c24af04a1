// Replays, as an ordinary test, every input a fuzz target keeps under tests/data/fuzz/<target>/:
// its seeds and the inputs that once broke it. The program links the target's source, whose
// entry must answer 0 for each.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace test {

inline void ReplayKeptInputs(const char* target) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_TEST_DATA) / "fuzz" / target;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

}  // namespace test
