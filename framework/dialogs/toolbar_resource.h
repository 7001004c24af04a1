// A toolbar resource (type 241, from a TOOLBAR statement) read as plain values: the button image
// size and the commands of its buttons in order, 0 for a separator. Two layouts exist: the one
// Microsoft's resource compiler writes (16-bit version 1, width, height, count, then 16-bit
// commands) and the one GNU windres writes (32-bit width, height, count, then 32-bit commands, no
// version). Every word is checked against the bytes, so a short or damaged resource gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct ToolbarResource {
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    std::vector<int> commands;
};

// Little-endian bytes in either layout; a first 16-bit word of 1 means Microsoft's.
std::optional<ToolbarResource> ParseToolbarResource(std::span<const std::byte> bytes);
