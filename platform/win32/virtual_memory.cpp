#include "platform/virtual_memory.h"

#include <windows.h>

namespace platform {

void* AllocatePages(std::size_t size) noexcept {
    if (size == 0) return nullptr;
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleasePages(void* address, std::size_t) noexcept {
    if (address) VirtualFree(address, 0, MEM_RELEASE);
}

}  // namespace platform
