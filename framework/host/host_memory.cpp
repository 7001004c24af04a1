#include "framework/host/host_memory.h"

#include <cstring>

#include "platform/global_memory.h"

namespace {

int16_t g_memoryError = 0;

// The master block of an emulated handle.
struct EmulatedHandle {
    platform::GlobalHandle data;
    char marker[4];
};
constexpr char kMarker[4] = {'O', 'T', 'O', 'F'};

EmulatedHandle* LockMaster(HostHandle handle) {
    if (!handle) return nullptr;
    auto* master = static_cast<EmulatedHandle*>(platform::GlobalLockHandle(handle));
    if (!master) return nullptr;
    platform::GlobalUnlockHandle(handle);  // the lock taken at creation keeps it in place
    return std::memcmp(master->marker, kMarker, sizeof kMarker) == 0 ? master : nullptr;
}

}  // namespace

bool HostHandleProcsUsable(const HandleProcs* procs) {
    return procs && procs->version == kHandleProcsVersion && procs->routineCount >= kHandleProcsCount &&
           procs->newProc && procs->disposeProc && procs->getSizeProc && procs->setSizeProc && procs->lockProc;
}

HostHandle FallbackNewHandle(int32_t size) {
    g_memoryError = keHostNoError;
    platform::GlobalHandle master = platform::GlobalAllocMovable(sizeof(EmulatedHandle), true);
    platform::GlobalHandle data = size >= 0 ? platform::GlobalAllocMovable(std::size_t(size), true) : nullptr;
    // Both blocks stay locked from here until they are freed.
    auto* record = master ? static_cast<EmulatedHandle*>(platform::GlobalLockHandle(master)) : nullptr;
    if (!record || !data || (size > 0 && !platform::GlobalLockHandle(data))) {
        if (data) platform::GlobalFreeHandle(data);
        if (master) platform::GlobalFreeHandle(master);
        g_memoryError = keHostOutOfMemory;
        return nullptr;
    }
    record->data = data;
    std::memcpy(record->marker, kMarker, sizeof kMarker);
    return master;
}

void FallbackDisposeHandle(HostHandle handle) {
    g_memoryError = keHostNoError;
    if (!handle) {
        g_memoryError = keHostNilHandle;
        return;
    }
    if (EmulatedHandle* master = LockMaster(handle); master && master->data) {
        platform::GlobalUnlockHandle(master->data);
        platform::GlobalFreeHandle(master->data);
    }
    platform::GlobalUnlockHandle(handle);
    platform::GlobalFreeHandle(handle);
}

void* FallbackLockHandle(HostHandle handle) {
    EmulatedHandle* master = LockMaster(handle);
    if (!master || !master->data) return nullptr;
    void* data = platform::GlobalLockHandle(master->data);
    if (data) platform::GlobalUnlockHandle(master->data);
    return data;
}

int16_t HostMemoryError() { return g_memoryError; }

HostHandle HostNewHandle(const HandleProcs* procs, int32_t size) {
    return HostHandleProcsUsable(procs) ? procs->newProc(size) : FallbackNewHandle(size);
}

void HostDisposeHandle(const HandleProcs* procs, HostHandle handle) {
    if (HostHandleProcsUsable(procs)) {
        if (handle) procs->disposeProc(handle);
    } else {
        FallbackDisposeHandle(handle);
    }
}

void* HostLockHandle(const HandleProcs* procs, HostHandle handle, bool moveHigh) {
    if (!handle) return nullptr;
    return HostHandleProcsUsable(procs) ? procs->lockProc(handle, moveHigh ? 1 : 0) : FallbackLockHandle(handle);
}

ParameterBlock* LockParameterBlock(int16_t* result, void* record, const HandleProcs* procs, intptr_t* data,
                                   ParameterBlockInit init) {
    if (!data) return nullptr;
    auto fill = [&](void* memory) {
        auto* block = static_cast<ParameterBlock*>(memory);
        block->result = result;
        if (result) *result = keHostNoError;
        block->record = record;
        return block;
    };
    if (*data) {
        void* memory = HostLockHandle(procs, reinterpret_cast<HostHandle>(*data), true);
        return memory ? fill(memory) : nullptr;
    }
    HostHandle handle = HostNewHandle(procs, int32_t(sizeof(ParameterBlock)));
    if (!handle) return nullptr;
    void* memory = HostLockHandle(procs, handle, true);
    if (!memory) {
        HostDisposeHandle(procs, handle);
        return nullptr;
    }
    ParameterBlock* block = fill(memory);
    if (init) init(block);
    *data = reinterpret_cast<intptr_t>(handle);
    return block;
}
