// A toolbar resource (type 241, as the resource compiler writes a TOOLBAR statement) read as plain
// values: the button image size and the commands of its buttons in order, 0 for a separator. Every
// word is checked against the bytes, so a short or damaged resource gives nothing.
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

// Version 1 only: version, width, height, count, then `count` command words (all 16-bit, little-endian).
std::optional<ToolbarResource> ParseToolbarResource(std::span<const std::byte> bytes);
