#include "imagecore/memory/memory_block.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/virtual_memory.h"

namespace {

std::uint64_t RoundUpToMapping(std::uint64_t size) {
    return (size + kMappingGranularity - 1) / kMappingGranularity * kMappingGranularity;
}

}  // namespace

// ---- global memory

bool CGlobalBlock::Allocate(std::size_t size, bool zeroFill) {
    handle_ = platform::GlobalAllocMovable(size, zeroFill);
    if (!handle_) return false;
    size_ = size;
    return true;
}

bool CGlobalBlock::Reallocate(std::size_t, std::size_t newSize, bool zeroFill) {
    platform::GlobalHandle resized = platform::GlobalResize(handle_, newSize, zeroFill);
    if (!resized) return false;
    handle_ = resized;
    size_ = newSize;
    return true;
}

bool CGlobalBlock::Free() {
    platform::GlobalFreeHandle(handle_);
    handle_ = nullptr;
    lockCount_ = 0;
    return true;
}

void* CGlobalBlock::Lock(const CallerTag&) { return CountLock(platform::GlobalLockHandle(handle_)); }

bool CGlobalBlock::Unlock(const CallerTag&) {
    if (lockCount_ <= 0 || !platform::GlobalUnlockHandle(handle_)) return false;
    --lockCount_;
    return true;
}

void CGlobalBlock::Adopt(platform::GlobalHandle handle) {
    handle_ = handle;
    size_ = platform::GlobalHandleSize(handle);
    lockCount_ = platform::GlobalLockCount(handle);
}

platform::GlobalHandle CGlobalBlock::Release() {
    platform::GlobalHandle handle = handle_;
    handle_ = nullptr;
    lockCount_ = 0;
    return handle;
}

// ---- heap memory

bool CHeapBlock::Allocate(std::size_t size, bool zeroFill) {
    bytes_.reset(zeroFill ? new (std::nothrow) std::byte[size]() : new (std::nothrow) std::byte[size]);
    if (!bytes_) return false;
    size_ = size;
    return true;
}

bool CHeapBlock::Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) {
    std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[newSize]);
    if (!bytes) return false;
    const std::size_t kept = std::min(oldSize, newSize);
    if (kept) std::memcpy(bytes.get(), bytes_.get(), kept);
    if (zeroFill && newSize > kept) std::memset(bytes.get() + kept, 0, newSize - kept);
    bytes_ = std::move(bytes);
    size_ = newSize;
    return true;
}

bool CHeapBlock::Free() {
    bytes_.reset();
    lockCount_ = 0;
    return true;
}

void* CHeapBlock::Lock(const CallerTag&) { return CountLock(bytes_.get()); }
bool CHeapBlock::Unlock(const CallerTag&) { return CountUnlock(); }

// ---- virtual memory

// Fresh pages read as zero, so zero-filling asks nothing more of them.
bool CVirtualBlock::Allocate(std::size_t size, bool) {
    if (size > 0) {
        region_ = platform::AllocatePages(size);
        if (!region_) return false;
    }
    size_ = size;
    return true;
}

bool CVirtualBlock::Reallocate(std::size_t oldSize, std::size_t newSize, bool) {
    void* region = nullptr;
    if (newSize > 0) {
        region = platform::AllocatePages(newSize);
        if (!region) return false;
        const std::size_t kept = std::min(oldSize, newSize);
        if (kept && region_) std::memcpy(region, region_, kept);
    }
    platform::ReleasePages(region_, oldSize);
    region_ = region;
    size_ = newSize;
    return true;
}

bool CVirtualBlock::Free() {
    platform::ReleasePages(region_, size_);
    region_ = nullptr;
    lockCount_ = 0;
    return true;
}

void* CVirtualBlock::Lock(const CallerTag&) { return CountLock(region_); }
bool CVirtualBlock::Unlock(const CallerTag&) { return CountUnlock(); }

// ---- memory-mapped temporary file

bool CMappedFileBlock::ClearRange(std::uint64_t from, std::uint64_t to) {
    if (to <= from) return true;
    const std::uint64_t start = from / kMappingGranularity * kMappingGranularity;
    const std::size_t length = static_cast<std::size_t>(to - start);
    void* view = file_.MapView(start, length);
    if (!view) return false;
    std::memset(static_cast<std::byte*>(view) + (from - start), 0, static_cast<std::size_t>(to - from));
    file_.UnmapView(view, length);
    return true;
}

bool CMappedFileBlock::Allocate(std::size_t size, bool zeroFill) {
    if (!file_.Create(kTempFilePrefix, RoundUpToMapping(size))) return false;
    if (zeroFill && !ClearRange(0, size)) {
        file_.Close();
        return false;
    }
    size_ = size;
    return true;
}

bool CMappedFileBlock::Reallocate(std::size_t oldSize, std::size_t newSize, bool zeroFill) {
    if (view_) return false;
    if (!file_.Resize(RoundUpToMapping(newSize))) return false;
    if (zeroFill && newSize > oldSize && !ClearRange(oldSize, newSize)) return false;
    size_ = newSize;
    return true;
}

bool CMappedFileBlock::Free() {
    if (view_) file_.UnmapView(view_, size_);
    view_ = nullptr;
    lockCount_ = 0;
    file_.Close();
    return true;
}

void* CMappedFileBlock::Lock(const CallerTag&) {
    if (!view_) {
        view_ = file_.MapView(0, size_);
        if (!view_) return nullptr;
    }
    ++lockCount_;
    return view_;
}

bool CMappedFileBlock::Unlock(const CallerTag&) {
    if (lockCount_ <= 0) return false;
    if (--lockCount_ == 0) {
        file_.UnmapView(view_, size_);
        view_ = nullptr;
    }
    return true;
}
