// The process's one block allocator. It owns every block it hands out, chooses the block's
// storage (automatic placement puts blocks of kMappedFileThreshold bytes or more into a mapped
// temporary file and the rest into the default kind), counts locks, keeps statistics, and moves
// blocks to and from global-memory handles. Every operation holds one re-entrant lock, so blocks
// may be created, locked and freed from any thread. Failures answer null or false; nothing throws.
#pragma once

#include <cstddef>
#include <mutex>

#include "imagecore/memory/memory_block.h"

struct MemoryStatistics {
    std::size_t blockCount = 0;
    std::size_t peakBlockCount = 0;
    std::size_t bytesAllocated = 0;
    std::size_t peakBytesAllocated = 0;
};

class CMemoryManager {
public:
    static CMemoryManager& Instance();

    CMemoryManager(const CMemoryManager&) = delete;
    CMemoryManager& operator=(const CMemoryManager&) = delete;
    ~CMemoryManager();

    CMemoryBlock* Allocate(std::size_t size, bool zeroFill, EMemoryKind kind,
                           const CallerTag& tag = CallerTag::current());
    // A block over memory that stays the caller's.
    CMemoryBlock* WrapExternal(void* address, std::size_t size);
    // Releases every lock first, then grows or shrinks the block; a growth beyond the byte limit
    // fails, the block kept as it was.
    bool Reallocate(CMemoryBlock* block, std::size_t newSize, bool zeroFill);
    // Releases every lock, frees the storage and deletes the block; false (block kept) when the
    // storage cannot be freed.
    bool Free(CMemoryBlock* block);
    // The block's address, or null for a block of size 0 or one that cannot be mapped.
    void* Lock(CMemoryBlock* block, const CallerTag& tag = CallerTag::current());
    bool Unlock(CMemoryBlock* block, const CallerTag& tag = CallerTag::current());

    // A valid, non-empty handle becomes a block: a global block takes the handle itself (with its
    // locks), another kind copies the bytes and frees the handle. The caller's handle is cleared
    // on success and untouched on failure.
    CMemoryBlock* AdoptHGlobal(platform::GlobalHandle& handle, EMemoryKind kind);
    CMemoryBlock* CopyFromHGlobal(platform::GlobalHandle handle, EMemoryKind kind);
    platform::GlobalHandle CopyToHGlobal(CMemoryBlock* block);
    // Hands the block's bytes over as a global handle and frees the block; the pointer is cleared.
    platform::GlobalHandle DetachToHGlobal(CMemoryBlock*& block);

    EMemoryKind DefaultKind() const;
    void SetDefaultKind(EMemoryKind kind);
    MemoryStatistics Statistics() const;

    // At most `bytes` in all blocks together (0: no limit of its own): an allocation or growth
    // beyond it fails as one the system refuses does. It stands in for a host's small address
    // space where a test needs memory to run out.
    void SetByteLimit(std::size_t bytes);
    std::size_t ByteLimit() const;

private:
    CMemoryManager() = default;
    EMemoryKind Resolve(EMemoryKind kind, std::size_t size) const;
    // Whether `more` bytes fit under the byte limit.
    bool WithinLimit(std::size_t more) const;
    void Link(CMemoryBlock* block);
    void Unlink(CMemoryBlock* block);
    void ReleaseLocks(CMemoryBlock* block);
    CMemoryBlock* CopyBytesToNewBlock(platform::GlobalHandle handle, EMemoryKind kind);

    mutable std::recursive_mutex mutex_;
    CMemoryBlock* head_ = nullptr;
    EMemoryKind defaultKind_ = keMemoryVirtual;
    MemoryStatistics statistics_;
    std::size_t byteLimit_ = 0;
};
