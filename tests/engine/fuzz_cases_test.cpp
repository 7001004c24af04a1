// Inputs that once broke rg_apply under the fuzzer, replayed on every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(EngineFuzzCases, EveryKeptInputRunsCleanly) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_TEST_DATA) / "fuzz" / "engine_apply";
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
