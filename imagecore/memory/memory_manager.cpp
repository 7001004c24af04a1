#include "imagecore/memory/memory_manager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

std::unique_ptr<CMemoryBlock> MakeBlock(EMemoryKind kind) {
    switch (kind) {
    case keMemoryGlobal: return std::unique_ptr<CMemoryBlock>(new (std::nothrow) CGlobalBlock);
    case keMemoryHeap: return std::unique_ptr<CMemoryBlock>(new (std::nothrow) CHeapBlock);
    case keMemoryVirtual: return std::unique_ptr<CMemoryBlock>(new (std::nothrow) CVirtualBlock);
    case keMemoryMappedFile: return std::unique_ptr<CMemoryBlock>(new (std::nothrow) CMappedFileBlock);
    default: return nullptr;  // external blocks are only wrapped, never allocated
    }
}

}  // namespace

CMemoryManager& CMemoryManager::Instance() {
    static CMemoryManager manager;
    return manager;
}

CMemoryManager::~CMemoryManager() {
    while (head_) {
        CMemoryBlock* block = head_;
        Unlink(block);
        delete block;
    }
}

EMemoryKind CMemoryManager::Resolve(EMemoryKind kind, std::size_t size) const {
    if (kind != keMemoryAutomatic) return kind;
    return size >= kMappedFileThreshold ? keMemoryMappedFile : defaultKind_;
}

void CMemoryManager::Link(CMemoryBlock* block) {
    block->next_ = head_;
    block->previous_ = nullptr;
    if (head_) head_->previous_ = block;
    head_ = block;
    statistics_.blockCount += 1;
    statistics_.bytesAllocated += block->Size();
    statistics_.peakBlockCount = std::max(statistics_.peakBlockCount, statistics_.blockCount);
    statistics_.peakBytesAllocated = std::max(statistics_.peakBytesAllocated, statistics_.bytesAllocated);
}

void CMemoryManager::Unlink(CMemoryBlock* block) {
    if (block->previous_) block->previous_->next_ = block->next_;
    else head_ = block->next_;
    if (block->next_) block->next_->previous_ = block->previous_;
    block->next_ = block->previous_ = nullptr;
    statistics_.blockCount -= 1;
    statistics_.bytesAllocated -= block->Size();
}

void CMemoryManager::ReleaseLocks(CMemoryBlock* block) {
    const CallerTag tag = CallerTag::current();
    while (block->LockCount() > 0 && block->Unlock(tag)) {
    }
}

bool CMemoryManager::WithinLimit(std::size_t more) const {
    return byteLimit_ == 0 || (statistics_.bytesAllocated <= byteLimit_ && more <= byteLimit_ - statistics_.bytesAllocated);
}

void CMemoryManager::SetByteLimit(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    byteLimit_ = bytes;
}

std::size_t CMemoryManager::ByteLimit() const {
    std::lock_guard lock(mutex_);
    return byteLimit_;
}

CMemoryBlock* CMemoryManager::Allocate(std::size_t size, bool zeroFill, EMemoryKind kind, const CallerTag&) {
    std::lock_guard lock(mutex_);
    if (!WithinLimit(size)) return nullptr;
    std::unique_ptr<CMemoryBlock> block = MakeBlock(Resolve(kind, size));
    if (!block || !block->Allocate(size, zeroFill)) return nullptr;
    Link(block.get());
    return block.release();
}

CMemoryBlock* CMemoryManager::WrapExternal(void* address, std::size_t size) {
    std::lock_guard lock(mutex_);
    auto* block = new (std::nothrow) CExternalBlock(address, size);
    if (block) Link(block);
    return block;
}

bool CMemoryManager::Reallocate(CMemoryBlock* block, std::size_t newSize, bool zeroFill) {
    if (!block) return false;
    std::lock_guard lock(mutex_);
    ReleaseLocks(block);
    const std::size_t oldSize = block->Size();
    if (newSize > oldSize && !WithinLimit(newSize - oldSize)) return false;
    if (!block->Reallocate(oldSize, newSize, zeroFill)) return false;
    statistics_.bytesAllocated = statistics_.bytesAllocated - oldSize + block->Size();
    statistics_.peakBytesAllocated = std::max(statistics_.peakBytesAllocated, statistics_.bytesAllocated);
    return true;
}

bool CMemoryManager::Free(CMemoryBlock* block) {
    if (!block) return false;
    std::lock_guard lock(mutex_);
    ReleaseLocks(block);
    if (!block->Free()) return false;
    Unlink(block);
    delete block;
    return true;
}

void* CMemoryManager::Lock(CMemoryBlock* block, const CallerTag& tag) {
    if (!block) return nullptr;
    std::lock_guard lock(mutex_);
    if (block->Size() == 0) return nullptr;
    return block->Lock(tag);
}

bool CMemoryManager::Unlock(CMemoryBlock* block, const CallerTag& tag) {
    if (!block) return false;
    std::lock_guard lock(mutex_);
    return block->LockCount() > 0 && block->Unlock(tag);
}

CMemoryBlock* CMemoryManager::CopyBytesToNewBlock(platform::GlobalHandle handle, EMemoryKind kind) {
    const std::size_t size = platform::GlobalHandleSize(handle);
    CMemoryBlock* block = Allocate(size, false, kind);
    if (!block) return nullptr;
    const void* source = platform::GlobalLockHandle(handle);
    void* destination = Lock(block);
    const bool copied = source && destination;
    if (copied) std::memcpy(destination, source, size);
    if (source) platform::GlobalUnlockHandle(handle);
    if (destination) Unlock(block);
    if (!copied) {
        Free(block);
        return nullptr;
    }
    return block;
}

CMemoryBlock* CMemoryManager::AdoptHGlobal(platform::GlobalHandle& handle, EMemoryKind kind) {
    std::lock_guard lock(mutex_);
    if (!platform::GlobalHandleIsValid(handle) || platform::GlobalHandleSize(handle) == 0) return nullptr;
    if (kind == keMemoryGlobal || (kind == keMemoryAutomatic && defaultKind_ == keMemoryGlobal)) {
        auto* block = new (std::nothrow) CGlobalBlock;
        if (!block) return nullptr;
        block->Adopt(handle);
        Link(block);
        handle = nullptr;
        return block;
    }
    CMemoryBlock* block = CopyBytesToNewBlock(handle, kind);
    if (!block) return nullptr;
    platform::GlobalFreeHandle(handle);
    handle = nullptr;
    return block;
}

CMemoryBlock* CMemoryManager::CopyFromHGlobal(platform::GlobalHandle handle, EMemoryKind kind) {
    std::lock_guard lock(mutex_);
    if (!platform::GlobalHandleIsValid(handle) || platform::GlobalHandleSize(handle) == 0) return nullptr;
    return CopyBytesToNewBlock(handle, kind);
}

platform::GlobalHandle CMemoryManager::CopyToHGlobal(CMemoryBlock* block) {
    if (!block) return nullptr;
    std::lock_guard lock(mutex_);
    const std::size_t size = block->Size();
    platform::GlobalHandle handle = platform::GlobalAllocMovable(size, false);
    if (!handle || size == 0) return handle;
    void* destination = platform::GlobalLockHandle(handle);
    const void* source = Lock(block);
    const bool copied = source && destination;
    if (copied) std::memcpy(destination, source, size);
    if (source) Unlock(block);
    if (destination) platform::GlobalUnlockHandle(handle);
    if (!copied) {
        platform::GlobalFreeHandle(handle);
        return nullptr;
    }
    return handle;
}

platform::GlobalHandle CMemoryManager::DetachToHGlobal(CMemoryBlock*& block) {
    if (!block) return nullptr;
    std::lock_guard lock(mutex_);
    ReleaseLocks(block);
    platform::GlobalHandle handle = nullptr;
    if (block->Kind() == keMemoryGlobal) {
        handle = static_cast<CGlobalBlock*>(block)->Release();
    } else {
        handle = CopyToHGlobal(block);
        if (!handle) return nullptr;
    }
    Free(block);
    block = nullptr;
    return handle;
}

EMemoryKind CMemoryManager::DefaultKind() const {
    std::lock_guard lock(mutex_);
    return defaultKind_;
}

void CMemoryManager::SetDefaultKind(EMemoryKind kind) {
    std::lock_guard lock(mutex_);
    if (kind != keMemoryAutomatic && kind != keMemoryExternal) defaultKind_ = kind;
}

MemoryStatistics CMemoryManager::Statistics() const {
    std::lock_guard lock(mutex_);
    return statistics_;
}
