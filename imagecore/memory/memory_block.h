// The blocks of the image core's block allocator. A block owns its bytes in one of five kinds of
// storage and counts its locks; CMemoryManager creates, lists and frees blocks, and callers reach
// them through the manager or the page store. A block's destructor frees what it still holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#if __has_include(<source_location>)
#include <source_location>
#endif

#include "platform/global_memory.h"
#include "platform/mapped_temp_file.h"

enum EMemoryKind : int32_t {
    keMemoryAutomatic = 0,  // mapped file from kMappedFileThreshold bytes, else the default kind
    keMemoryGlobal = 1,
    keMemoryHeap = 2,
    keMemoryVirtual = 3,
    keMemoryMappedFile = 4,
    keMemoryExternal = 10,  // owned by the caller
};

// Where a lock was asked for; kept for diagnostics only.
#if defined(__cpp_lib_source_location)
using CallerTag = std::source_location;
#else
// Compilers whose library lacks source_location (clang 14, used for the fuzz targets).
struct CallerTag {
    static constexpr CallerTag current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        return CallerTag{file, line};
    }
    constexpr const char* file_name() const { return file; }
    constexpr int line() const { return number; }
    const char* file;
    int number;
};
#endif

class CMemoryManager;

class CMemoryBlock {
public:
    CMemoryBlock(const CMemoryBlock&) = delete;
    CMemoryBlock& operator=(const CMemoryBlock&) = delete;
    virtual ~CMemoryBlock() = default;

    std::size_t Size() const { return size_; }
    int LockCount() const { return lockCount_; }
    EMemoryKind Kind() const { return kind_; }

protected:
    explicit CMemoryBlock(EMemoryKind kind) : kind_(kind) {}

    virtual bool Allocate(std::size_t size, bool zeroFill) = 0;
    virtual bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) = 0;
    virtual bool Free() = 0;
    virtual void* Lock(const CallerTag& tag) = 0;
    virtual bool Unlock(const CallerTag& tag) = 0;

    // Lock and unlock for storage whose address does not change while locked.
    void* CountLock(void* address) {
        if (address) ++lockCount_;
        return address;
    }
    bool CountUnlock() {
        if (lockCount_ <= 0) return false;
        --lockCount_;
        return true;
    }

    std::size_t size_ = 0;
    int lockCount_ = 0;

private:
    friend class CMemoryManager;
    CMemoryBlock* next_ = nullptr;
    CMemoryBlock* previous_ = nullptr;
    EMemoryKind kind_;
};

class CGlobalBlock final : public CMemoryBlock {
public:
    CGlobalBlock() : CMemoryBlock(keMemoryGlobal) {}
    ~CGlobalBlock() override { CGlobalBlock::Free(); }
    platform::GlobalHandle Handle() const { return handle_; }

private:
    friend class CMemoryManager;
    bool Allocate(std::size_t size, bool zeroFill) override;
    bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) override;
    bool Free() override;
    void* Lock(const CallerTag& tag) override;
    bool Unlock(const CallerTag& tag) override;
    // Takes a handle over as it stands, with its current locks.
    void Adopt(platform::GlobalHandle handle);
    platform::GlobalHandle Release();

    platform::GlobalHandle handle_ = nullptr;
};

class CHeapBlock final : public CMemoryBlock {
public:
    CHeapBlock() : CMemoryBlock(keMemoryHeap) {}

private:
    bool Allocate(std::size_t size, bool zeroFill) override;
    bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) override;
    bool Free() override;
    void* Lock(const CallerTag& tag) override;
    bool Unlock(const CallerTag& tag) override;

    std::unique_ptr<std::byte[]> bytes_;
};

class CVirtualBlock final : public CMemoryBlock {
public:
    CVirtualBlock() : CMemoryBlock(keMemoryVirtual) {}
    ~CVirtualBlock() override { CVirtualBlock::Free(); }

private:
    bool Allocate(std::size_t size, bool zeroFill) override;
    bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) override;
    bool Free() override;
    void* Lock(const CallerTag& tag) override;
    bool Unlock(const CallerTag& tag) override;

    void* region_ = nullptr;
};

// Lives in a temporary file "~ORV..." in the system's temporary folder whose mapping is the size
// rounded up to 64 KiB; the file is deleted when the block is freed or its allocation fails.
class CMappedFileBlock final : public CMemoryBlock {
public:
    CMappedFileBlock() : CMemoryBlock(keMemoryMappedFile) {}
    ~CMappedFileBlock() override { CMappedFileBlock::Free(); }

    const std::string& FilePath() const { return file_.Path(); }
    std::uint64_t MappingSize() const { return file_.MappingSize(); }

private:
    bool Allocate(std::size_t size, bool zeroFill) override;
    bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) override;
    bool Free() override;
    void* Lock(const CallerTag& tag) override;
    bool Unlock(const CallerTag& tag) override;
    bool ClearRange(std::uint64_t from, std::uint64_t to);

    platform::CMappedTempFile file_;
    void* view_ = nullptr;
};

// Memory that belongs to someone else: never allocated, grown or freed through the block.
class CExternalBlock final : public CMemoryBlock {
public:
    CExternalBlock(void* address, std::size_t size) : CMemoryBlock(keMemoryExternal), address_(address) {
        size_ = size;
    }

private:
    bool Allocate(std::size_t size, bool zeroFill) override { return false; }
    bool Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) override { return false; }
    bool Free() override { return true; }
    void* Lock(const CallerTag&) override { return CountLock(address_); }
    bool Unlock(const CallerTag&) override { return CountUnlock(); }

    void* address_;
};

// Blocks of automatic placement this large or larger go to a mapped temporary file.
inline constexpr std::size_t kMappedFileThreshold = 16777216;
inline constexpr std::uint64_t kMappingGranularity = platform::MappingGranularity;
inline constexpr const char* kTempFilePrefix = "~ORV";
