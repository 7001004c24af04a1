#include "platform/global_memory.h"

#include <windows.h>

namespace platform {
namespace {
HGLOBAL AsGlobal(GlobalHandle handle) { return static_cast<HGLOBAL>(handle); }
}  // namespace

GlobalHandle GlobalAllocMovable(std::size_t size, bool zeroFill) noexcept {
    return GlobalAlloc(GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0), size);
}

GlobalHandle GlobalResize(GlobalHandle handle, std::size_t size, bool zeroFill) noexcept {
    return GlobalReAlloc(AsGlobal(handle), size, GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0));
}

void* GlobalLockHandle(GlobalHandle handle) noexcept { return GlobalLock(AsGlobal(handle)); }

bool GlobalUnlockHandle(GlobalHandle handle) noexcept {
    if (GlobalLockCount(handle) <= 0) return false;
    GlobalUnlock(AsGlobal(handle));
    return true;
}

void GlobalFreeHandle(GlobalHandle handle) noexcept {
    if (handle) GlobalFree(AsGlobal(handle));
}

std::size_t GlobalHandleSize(GlobalHandle handle) noexcept { return GlobalSize(AsGlobal(handle)); }

int GlobalLockCount(GlobalHandle handle) noexcept {
    const UINT flags = GlobalFlags(AsGlobal(handle));
    return flags == GMEM_INVALID_HANDLE ? 0 : static_cast<int>(flags & GMEM_LOCKCOUNT);
}

bool GlobalHandleIsValid(GlobalHandle handle) noexcept {
    if (!handle) return false;
    const UINT flags = GlobalFlags(AsGlobal(handle));
    return flags != GMEM_INVALID_HANDLE && !(flags & GMEM_DISCARDED);
}

bool GlobalDiscardHandle(GlobalHandle handle) noexcept {
    if (GlobalLockCount(handle) > 0) return false;
    return GlobalReAlloc(AsGlobal(handle), 0, GMEM_MOVEABLE) != nullptr;
}

}  // namespace platform
