#include "framework/dialogs/toolbar_resource.h"

namespace {

// The resource in words of `size` bytes: header words first (the version only in Microsoft's).
std::optional<ToolbarResource> ParseWords(std::span<const std::byte> bytes, std::size_t size, bool versioned) {
    auto word = [&](std::size_t index) -> std::optional<uint32_t> {
        const std::size_t at = index * size;
        if (at + size > bytes.size()) return std::nullopt;
        uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= uint32_t(bytes[at + i]) << (8 * i);
        return value;
    };
    const std::size_t first = versioned ? 1 : 0;
    if (versioned && word(0) != 1u) return std::nullopt;
    const auto width = word(first), height = word(first + 1), count = word(first + 2);
    if (!width || !height || !count || *width == 0 || *height == 0 || *width > 0xFFFF || *height > 0xFFFF)
        return std::nullopt;
    ToolbarResource resource{int32_t(*width), int32_t(*height), {}};
    for (std::size_t i = 0; i < *count; ++i) {
        const auto command = word(first + 3 + i);
        if (!command || *command > 0xFFFF) return std::nullopt;
        resource.commands.push_back(int(*command));
    }
    return resource;
}

}  // namespace

std::optional<ToolbarResource> ParseToolbarResource(std::span<const std::byte> bytes) {
    if (bytes.size() >= 2 && bytes[0] == std::byte{1} && bytes[1] == std::byte{0}) return ParseWords(bytes, 2, true);
    return ParseWords(bytes, 4, false);
}
