#include "platform/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace {

// The stand-in for a movable handle: the bytes live apart from the handle record.
struct GlobalRecord {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    int locks = 0;
    bool discarded = false;
};

// Handles that exist, so that a stale or foreign value is reported invalid instead of read.
std::mutex& LiveMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<GlobalRecord*>& LiveHandles() {
    static std::set<GlobalRecord*> handles;
    return handles;
}

GlobalRecord* Find(GlobalHandle handle) {
    std::lock_guard lock(LiveMutex());
    auto found = LiveHandles().find(static_cast<GlobalRecord*>(handle));
    return found == LiveHandles().end() ? nullptr : *found;
}

}  // namespace

GlobalHandle GlobalAllocMovable(std::size_t size, bool zeroFill) noexcept {
    auto* record = new (std::nothrow) GlobalRecord;
    if (!record) return nullptr;
    if (size > 0) {
        record->bytes = static_cast<unsigned char*>(zeroFill ? std::calloc(size, 1) : std::malloc(size));
        if (!record->bytes) {
            delete record;
            return nullptr;
        }
    }
    record->size = size;
    try {
        std::lock_guard lock(LiveMutex());
        LiveHandles().insert(record);
    } catch (...) {
        std::free(record->bytes);
        delete record;
        return nullptr;
    }
    return record;
}

GlobalHandle GlobalResize(GlobalHandle handle, std::size_t size, bool zeroFill) noexcept {
    GlobalRecord* record = Find(handle);
    if (!record || record->locks > 0) return nullptr;
    auto* bytes = static_cast<unsigned char*>(std::realloc(record->bytes, size ? size : 1));
    if (!bytes) return nullptr;
    if (zeroFill && size > record->size) std::memset(bytes + record->size, 0, size - record->size);
    record->bytes = bytes;
    record->size = size;
    record->discarded = false;
    return record;
}

void* GlobalLockHandle(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    if (!record || record->discarded || !record->bytes) return nullptr;
    ++record->locks;
    return record->bytes;
}

bool GlobalUnlockHandle(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    if (!record || record->locks <= 0) return false;
    --record->locks;
    return true;
}

void GlobalFreeHandle(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    if (!record) return;
    {
        std::lock_guard lock(LiveMutex());
        LiveHandles().erase(record);
    }
    std::free(record->bytes);
    delete record;
}

std::size_t GlobalHandleSize(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    return record && !record->discarded ? record->size : 0;
}

int GlobalLockCount(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    return record ? record->locks : 0;
}

bool GlobalHandleIsValid(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    return record && !record->discarded;
}

bool GlobalDiscardHandle(GlobalHandle handle) noexcept {
    GlobalRecord* record = Find(handle);
    if (!record || record->locks > 0) return false;
    std::free(record->bytes);
    record->bytes = nullptr;
    record->size = 0;
    record->discarded = true;
    return true;
}

}  // namespace platform
