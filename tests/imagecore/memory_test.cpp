#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "imagecore/error/error_result.h"
#include "imagecore/memory/memory_manager.h"
#include "imagecore/memory/page_store.h"
#include "platform/global_memory.h"
#include "platform/mapped_temp_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// Points the system's temporary folder at a fresh folder of this test's own, so that the
// temporary files of blocks can be counted.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("velmora-memory-" + std::to_string(std::rand()));
        fs::create_directories(folder_);
#ifdef _WIN32
        previous_ = Environment(L"TMP");
        SetEnvironmentVariableW(L"TMP", folder_.wstring().c_str());
#else
        const char* previous = std::getenv("TMPDIR");
        hadPrevious_ = previous != nullptr;
        if (previous) previous_ = previous;
        setenv("TMPDIR", folder_.c_str(), 1);
#endif
    }
    void TearDown() override {
#ifdef _WIN32
        SetEnvironmentVariableW(L"TMP", previous_.empty() ? nullptr : previous_.c_str());
#else
        if (hadPrevious_) setenv("TMPDIR", previous_.c_str(), 1);
        else unsetenv("TMPDIR");
#endif
        fs::remove_all(folder_);
    }

    int TempFileCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().rfind("~ORV", 0) == 0) ++count;
        return count;
    }

    CMemoryManager& manager_ = CMemoryManager::Instance();
    fs::path folder_;
#ifdef _WIN32
    static std::wstring Environment(const wchar_t* name) {
        wchar_t buffer[1024];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
        return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
    }
    std::wstring previous_;
#else
    bool hadPrevious_ = false;
    std::string previous_;
#endif
};

TEST_F(MemoryTest, AutomaticPlacementMapsAFileFrom16MiB) {
    struct Case {
        std::size_t size;
        EMemoryKind kind;
        std::uint64_t mapping;
    };
    const Case cases[] = {
        {16777215, keMemoryVirtual, 0},
        {16777216, keMemoryMappedFile, 16777216},
        {16777217, keMemoryMappedFile, 16842752},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CMemoryBlock* block = manager_.Allocate(c.size, false, keMemoryAutomatic);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Kind(), c.kind);
        if (c.kind == keMemoryMappedFile) {
            const auto* mapped = static_cast<CMappedFileBlock*>(block);
            EXPECT_EQ(mapped->MappingSize(), c.mapping);
            EXPECT_TRUE(fs::exists(fs::u8path(mapped->FilePath())));
            EXPECT_EQ(fs::u8path(mapped->FilePath()).parent_path(), fs::u8path(platform::TempFolder()).parent_path());
            EXPECT_EQ(TempFileCount(), 1);
        }
        EXPECT_TRUE(manager_.Free(block));
        EXPECT_EQ(TempFileCount(), 0) << "freeing deletes the file";
    }
}

TEST_F(MemoryTest, AFailedMappedAllocationLeavesNoFile) {
    // Three quarters of the address space: more than any system gives one block, in 32 bits too.
    const std::size_t impossible = std::numeric_limits<std::size_t>::max() / 4 * 3;
    EXPECT_EQ(manager_.Allocate(impossible, true, keMemoryAutomatic), nullptr);
    EXPECT_EQ(TempFileCount(), 0);
    EXPECT_THROW(PageStore().Create(impossible, true, keMemoryMappedFile), CJException);
    EXPECT_EQ(TempFileCount(), 0);
    EXPECT_FALSE(CreatePageBlock(impossible, true, keMemoryMappedFile));
}

TEST_F(MemoryTest, GrowingKeepsDataAndZeroFillsTheTailInEveryKind) {
    for (EMemoryKind kind : {keMemoryGlobal, keMemoryHeap, keMemoryVirtual, keMemoryMappedFile}) {
        SCOPED_TRACE(kind);
        CMemoryBlock* block = manager_.Allocate(70000, true, kind);
        ASSERT_NE(block, nullptr);
        auto* bytes = static_cast<unsigned char*>(manager_.Lock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[69999], 0);
        std::memset(bytes, 0xA5, 70000);
        manager_.Lock(block);
        EXPECT_EQ(block->LockCount(), 2);
        ASSERT_TRUE(manager_.Reallocate(block, 200000, true));
        EXPECT_EQ(block->LockCount(), 0) << "resizing releases every lock";
        EXPECT_EQ(block->Size(), 200000u);
        bytes = static_cast<unsigned char*>(manager_.Lock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[0], 0xA5);
        EXPECT_EQ(bytes[69999], 0xA5);
        EXPECT_EQ(bytes[70000], 0);
        EXPECT_EQ(bytes[199999], 0);
        EXPECT_TRUE(manager_.Unlock(block));
        EXPECT_FALSE(manager_.Unlock(block));
        EXPECT_TRUE(manager_.Free(block));
    }
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(MemoryTest, StatisticsCountBlocksBytesAndPeaks) {
    const MemoryStatistics before = manager_.Statistics();
    CMemoryBlock* a = manager_.Allocate(1000, false, keMemoryHeap);
    CMemoryBlock* b = manager_.Allocate(3000, false, keMemoryHeap);
    const MemoryStatistics during = manager_.Statistics();
    EXPECT_EQ(during.blockCount, before.blockCount + 2);
    EXPECT_EQ(during.bytesAllocated, before.bytesAllocated + 4000);
    EXPECT_GE(during.peakBytesAllocated, during.bytesAllocated);
    manager_.Free(a);
    manager_.Free(b);
    const MemoryStatistics after = manager_.Statistics();
    EXPECT_EQ(after.blockCount, before.blockCount);
    EXPECT_EQ(after.bytesAllocated, before.bytesAllocated);
    EXPECT_GE(after.peakBlockCount, before.blockCount + 2);
    CMemoryBlock* empty = manager_.Allocate(0, false, keMemoryHeap);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(manager_.Lock(empty), nullptr) << "a block of size 0 has no address";
    manager_.Free(empty);
}

// A byte limit makes memory run out as a small address space does: blocks and growth beyond it are
// refused (the page store's as out of memory), what is within it is had, and a freed block makes
// room again. Image buffers built on the store see the same failure.
TEST_F(MemoryTest, AByteLimitRefusesWhatGoesBeyondIt) {
    const std::size_t inUse = manager_.Statistics().bytesAllocated;
    struct Unlimit {
        CMemoryManager& manager;
        ~Unlimit() { manager.SetByteLimit(0); }
    } unlimit{manager_};
    manager_.SetByteLimit(inUse + 100000);
    EXPECT_EQ(manager_.ByteLimit(), inUse + 100000);
    CMemoryBlock* a = manager_.Allocate(60000, false, keMemoryVirtual);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager_.Allocate(60000, false, keMemoryHeap), nullptr);
    EXPECT_EQ(manager_.Statistics().bytesAllocated, inUse + 60000);
    EXPECT_FALSE(manager_.Reallocate(a, 120000, false));
    EXPECT_EQ(a->Size(), 60000u);
    EXPECT_TRUE(manager_.Reallocate(a, 100000, false));
    EXPECT_TRUE(manager_.Reallocate(a, 10000, false));  // shrinking is always had
    try {
        PageStore().Create(95000, false, keMemoryAutomatic);
        ADD_FAILURE() << "a block beyond the limit was made";
    } catch (const CJException& error) {
        EXPECT_EQ(error.Code(), keErrOutOfMemory);
    }
    CMemoryBlock* b = manager_.Allocate(90000, false, keMemoryHeap);
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(manager_.Free(b));
    EXPECT_TRUE(manager_.Free(a));
    manager_.SetByteLimit(0);
    CMemoryBlock* large = manager_.Allocate(1000000, false, keMemoryVirtual);
    EXPECT_NE(large, nullptr);
    EXPECT_TRUE(manager_.Free(large));
}

TEST_F(MemoryTest, GlobalHandlesMoveInAndOut) {
    platform::GlobalHandle handle = platform::GlobalAllocMovable(16, false);
    std::memcpy(platform::GlobalLockHandle(handle), "fifteen letters", 16);
    platform::GlobalUnlockHandle(handle);

    CMemoryBlock* copy = manager_.CopyFromHGlobal(handle, keMemoryHeap);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(static_cast<const char*>(manager_.Lock(copy)), "fifteen letters");
    manager_.Free(copy);

    CMemoryBlock* adopted = manager_.AdoptHGlobal(handle, keMemoryVirtual);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(handle, nullptr) << "the caller's handle is cleared";
    EXPECT_STREQ(static_cast<const char*>(manager_.Lock(adopted)), "fifteen letters");
    manager_.Lock(adopted);
    platform::GlobalHandle out = manager_.DetachToHGlobal(adopted);
    EXPECT_EQ(adopted, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(static_cast<const char*>(platform::GlobalLockHandle(out)), "fifteen letters");
    platform::GlobalUnlockHandle(out);

    CMemoryBlock* global = manager_.AdoptHGlobal(out, keMemoryGlobal);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->Kind(), keMemoryGlobal);
    platform::GlobalHandle back = manager_.DetachToHGlobal(global);
    EXPECT_TRUE(platform::GlobalHandleIsValid(back)) << "a global block hands over its own handle";
    platform::GlobalFreeHandle(back);
}

TEST_F(MemoryTest, AdoptingADiscardedHandleFailsAndLeavesIt) {
    platform::GlobalHandle handle = platform::GlobalAllocMovable(16, false);
    ASSERT_TRUE(platform::GlobalDiscardHandle(handle));
    platform::GlobalHandle kept = handle;
    EXPECT_EQ(manager_.AdoptHGlobal(handle, keMemoryGlobal), nullptr);
    EXPECT_EQ(handle, kept);
    platform::GlobalFreeHandle(handle);
}

TEST_F(MemoryTest, PageBlocksChangeKindOnlyWhenUnlocked) {
    CPageBlockPtr block = CreatePageBlock(4096, true, keMemoryHeap);
    ASSERT_TRUE(block);
    auto* bytes = static_cast<unsigned char*>(block->Lock(0, 4096));
    bytes[10] = 42;
    EXPECT_EQ(block->SetKind(keMemoryVirtual), keMemoryHeap) << "locked: nothing changes";
    block->Unlock();
    EXPECT_EQ(block->SetKind(keMemoryVirtual), keMemoryVirtual);
    EXPECT_EQ(static_cast<unsigned char*>(block->Lock(0, 0))[10], 42);
    block->Unlock();

    void* asHGlobal = nullptr;
    ASSERT_TRUE(block->QueryInterface(kIidPageBlockHGlobal, &asHGlobal));
    CCountedPtr<IPageBlockHGlobal> hglobal = CCountedPtr<IPageBlockHGlobal>::Adopt(static_cast<IPageBlockHGlobal*>(asHGlobal));
    platform::GlobalHandle copy = hglobal->CopyToHGlobal();
    EXPECT_EQ(static_cast<unsigned char*>(platform::GlobalLockHandle(copy))[10], 42);
    platform::GlobalUnlockHandle(copy);
    platform::GlobalFreeHandle(copy);
    void* unknown = nullptr;
    EXPECT_FALSE(block->QueryInterface(kIidPageStore, &unknown));
}

TEST_F(MemoryTest, PageBlockWithoutStorageThrows110) {
    CPageBlockPtr block = CreatePageBlock(64, false, keMemoryHeap);
    void* asHGlobal = nullptr;
    ASSERT_TRUE(block->QueryInterface(kIidPageBlockHGlobal, &asHGlobal));
    CCountedPtr<IPageBlockHGlobal> hglobal = CCountedPtr<IPageBlockHGlobal>::Adopt(static_cast<IPageBlockHGlobal*>(asHGlobal));
    platform::GlobalFreeHandle(hglobal->DetachToHGlobal());
    try {
        block->Lock(0, 0);
        FAIL() << "no throw";
    } catch (const CJException& raised) {
        EXPECT_EQ(raised.Code(), keErrNotAllocated);
    }
}

}  // namespace
