// The inputs kept for one fuzz target under tests/data/fuzz/<VELMORA_FUZZ_TARGET>/ (inputs that once
// broke it, and its seeds), replayed through the target on every build of the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCases, EveryKeptInputRunsCleanly) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_TEST_DATA) / "fuzz" / VELMORA_FUZZ_TARGET;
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
