// Movable global-memory handles, as the system's clipboard-style exchange uses them.
// On Windows these are HGLOBALs; elsewhere a small stand-in with the same rules (a lock count, a
// discarded state, a size). Every handle obtained here is freed with GlobalFreeHandle by its owner.
#pragma once

#include <cstddef>

namespace platform {

using GlobalHandle = void*;

GlobalHandle GlobalAllocMovable(std::size_t size, bool zeroFill) noexcept;
// Resizes in place where the system can; returns the (possibly new) handle, null on failure
// (the old handle then stays valid).
GlobalHandle GlobalResize(GlobalHandle handle, std::size_t size, bool zeroFill) noexcept;
void* GlobalLockHandle(GlobalHandle handle) noexcept;
bool GlobalUnlockHandle(GlobalHandle handle) noexcept;  // false when it was not locked
void GlobalFreeHandle(GlobalHandle handle) noexcept;
std::size_t GlobalHandleSize(GlobalHandle handle) noexcept;
int GlobalLockCount(GlobalHandle handle) noexcept;
// Neither invalid nor discarded.
bool GlobalHandleIsValid(GlobalHandle handle) noexcept;
// Throws the handle's bytes away, keeping the handle (a discarded handle); false when locked.
bool GlobalDiscardHandle(GlobalHandle handle) noexcept;

}  // namespace platform
