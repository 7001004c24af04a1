// Committed, read-write virtual memory straight from the system, for large pixel blocks.
// Fresh pages read as zero. A region is released with the size it was allocated with.
#pragma once

#include <cstddef>

namespace platform {

// Reserves and commits `size` bytes (size > 0); null when the system refuses.
void* AllocatePages(std::size_t size) noexcept;

// Gives back a region from AllocatePages; null does nothing.
void ReleasePages(void* address, std::size_t size) noexcept;

}  // namespace platform
