#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "platform/mapped_temp_file.h"
#include "platform/virtual_memory.h"

namespace {

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

TEST(MappedTempFile, LivesInTheTempFolderKeepsBytesAcrossResizeAndIsDeletedOnClose) {
    platform::CMappedTempFile file;
    ASSERT_TRUE(file.Create("~ORV", 2 * platform::MappingGranularity));
    const std::string path = file.Path();
    EXPECT_EQ(path.rfind(platform::TempFolder() + "~ORV", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(PathOf(path)));

    auto* view = static_cast<unsigned char*>(file.MapView(0, 100));
    ASSERT_NE(view, nullptr);
    std::memset(view, 0x5A, 100);
    file.UnmapView(view, 100);

    ASSERT_TRUE(file.Resize(4 * platform::MappingGranularity));
    EXPECT_EQ(file.MappingSize(), 4 * platform::MappingGranularity);
    view = static_cast<unsigned char*>(file.MapView(0, 100));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0x5A);
    EXPECT_EQ(view[99], 0x5A);
    file.UnmapView(view, 100);

    EXPECT_EQ(file.MapView(1, 10), nullptr) << "offsets must lie on the mapping granularity";
    file.Close();
    EXPECT_FALSE(std::filesystem::exists(PathOf(path)));
}

TEST(GlobalMemory, CountsLocksAndReportsDiscardedHandlesInvalid) {
    platform::GlobalHandle handle = platform::GlobalAllocMovable(64, true);
    ASSERT_TRUE(platform::GlobalHandleIsValid(handle));
    EXPECT_GE(platform::GlobalHandleSize(handle), 64u);
    auto* bytes = static_cast<unsigned char*>(platform::GlobalLockHandle(handle));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[63], 0);
    EXPECT_EQ(platform::GlobalLockCount(handle), 1);
    EXPECT_FALSE(platform::GlobalDiscardHandle(handle)) << "a locked handle keeps its bytes";
    EXPECT_TRUE(platform::GlobalUnlockHandle(handle));
    EXPECT_FALSE(platform::GlobalUnlockHandle(handle));
    EXPECT_TRUE(platform::GlobalDiscardHandle(handle));
    EXPECT_FALSE(platform::GlobalHandleIsValid(handle));
    platform::GlobalFreeHandle(handle);
}

TEST(VirtualMemory, PagesAreWritableAndStartZero) {
    constexpr std::size_t kSize = 1 << 20;
    auto* pages = static_cast<unsigned char*>(platform::AllocatePages(kSize));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages[kSize - 1], 0);
    pages[kSize - 1] = 7;
    platform::ReleasePages(pages, kSize);
    EXPECT_EQ(platform::AllocatePages(0), nullptr);
}

}  // namespace
