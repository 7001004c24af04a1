#include "platform/virtual_memory.h"

#include <sys/mman.h>

namespace platform {

void* AllocatePages(std::size_t size) noexcept {
    if (size == 0) return nullptr;
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void ReleasePages(void* address, std::size_t size) noexcept {
    if (address) munmap(address, size);
}

}  // namespace platform
