#include "framework/dialogs/toolbar_resource.h"

std::optional<ToolbarResource> ParseToolbarResource(std::span<const std::byte> bytes) {
    auto word = [&](std::size_t index) -> std::optional<uint16_t> {
        const std::size_t at = index * 2;
        if (at + 2 > bytes.size()) return std::nullopt;
        return uint16_t(uint16_t(bytes[at]) | uint16_t(bytes[at + 1]) << 8);
    };
    const auto version = word(0), width = word(1), height = word(2), count = word(3);
    if (!version || !width || !height || !count || *version != 1 || *width == 0 || *height == 0) return std::nullopt;
    ToolbarResource resource{*width, *height, {}};
    for (std::size_t i = 0; i < *count; ++i) {
        const auto command = word(4 + i);
        if (!command) return std::nullopt;
        resource.commands.push_back(*command);
    }
    return resource;
}
