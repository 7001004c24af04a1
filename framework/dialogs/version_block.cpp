#include "framework/dialogs/version_block.h"

#include <algorithm>
#include <cstdio>

namespace {

// One node: wLength, wValueLength, wType, a terminated UTF-16 key, padding to 32 bits, the value,
// padding, then the children up to wLength.
struct Node {
    std::u16string key;
    std::span<const uint8_t> value;
    bool text = false;
    std::span<const uint8_t> children;
};

constexpr std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// `offset` is measured from the block's start, which the alignment is relative to.
std::optional<Node> ReadNode(std::span<const uint8_t> block, std::size_t offset, std::size_t end, std::size_t* next) {
    if (offset + 6 > end) return std::nullopt;
    const std::size_t length = Word(block, offset);
    const std::size_t valueLength = Word(block, offset + 2);
    const uint16_t type = Word(block, offset + 4);
    if (length < 6 || offset + length > end) return std::nullopt;
    const std::size_t nodeEnd = offset + length;
    Node node;
    node.text = type == 1;
    std::size_t at = offset + 6;
    for (;; at += 2) {
        if (at + 2 > nodeEnd) return std::nullopt;
        const uint16_t c = Word(block, at);
        if (c == 0) break;
        node.key.push_back(char16_t(c));
    }
    at = std::min(Align4(at + 2), nodeEnd);
    // Text values count characters, binary ones bytes; neither may reach past the node.
    const std::size_t valueBytes = std::min(node.text ? valueLength * 2 : valueLength, nodeEnd - at);
    node.value = block.subspan(at, valueBytes);
    at = std::min(Align4(at + valueBytes), nodeEnd);
    node.children = block.subspan(at, nodeEnd - at);
    *next = Align4(nodeEnd);
    return node;
}

// Calls visit(node) for each child node of `children`, which lies in `block`.
template <class Visit>
void ForEachChild(std::span<const uint8_t> block, std::span<const uint8_t> children, Visit&& visit) {
    if (children.empty()) return;
    std::size_t offset = std::size_t(children.data() - block.data());
    const std::size_t end = offset + children.size();
    while (offset < end) {
        std::size_t next = 0;
        const std::optional<Node> node = ReadNode(block, offset, end, &next);
        if (!node) return;
        visit(*node);
        offset = next;
    }
}

std::u16string TextOf(std::span<const uint8_t> value) {
    std::u16string text;
    for (std::size_t at = 0; at + 2 <= value.size(); at += 2) {
        const uint16_t c = Word(value, at);
        if (c == 0) break;
        text.push_back(char16_t(c));
    }
    return text;
}

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

std::optional<VersionInfo> ParseVersionBlock(std::span<const uint8_t> block) {
    std::size_t next = 0;
    const std::optional<Node> root = ReadNode(block, 0, block.size(), &next);
    if (!root || root->key != u"VS_VERSION_INFO") return std::nullopt;
    VersionInfo info;
    ForEachChild(block, root->children, [&](const Node& section) {
        if (section.key == u"StringFileInfo") {
            ForEachChild(block, section.children, [&](const Node& table) {
                VersionStringTable& strings = info.tables.emplace_back();
                strings.key = table.key;
                ForEachChild(block, table.children,
                             [&](const Node& entry) { strings.strings.emplace_back(entry.key, TextOf(entry.value)); });
            });
        } else if (section.key == u"VarFileInfo") {
            ForEachChild(block, section.children, [&](const Node& var) {
                if (var.key != u"Translation") return;
                for (std::size_t at = 0; at + 4 <= var.value.size(); at += 4)
                    info.translations.push_back({Word(var.value, at), Word(var.value, at + 2)});
            });
        }
    });
    return info;
}

std::optional<std::u16string> QueryVersionString(const VersionInfo& info, VersionTranslation translation,
                                                 std::u16string_view key) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%04x%04x", unsigned(translation.language), unsigned(translation.codePage));
    const std::u16string tableKey = Ascii(hex);
    for (const VersionStringTable& table : info.tables) {
        if (!SameIgnoringAsciiCase(table.key, tableKey)) continue;
        for (const auto& [name, value] : table.strings)
            if (name == key) return value;
        return std::nullopt;
    }
    return std::nullopt;
}

AboutLines FallbackAboutLines() {
    return {u"Brimfold plug-in", u"Copyright \u00A9 2026 Brimfold", u"Brimfold Software",
            u"A filter plug-in for image editors"};
}

AboutLines ComposeAboutLines(const VersionInfo* info) {
    AboutLines lines = FallbackAboutLines();
    if (!info) return lines;
    for (const VersionTranslation translation : info->translations) {
        const auto value = [&](std::u16string_view key) { return QueryVersionString(*info, translation, key); };
        if (auto text = value(u"Comments")) lines[3] = *text;
        if (auto text = value(u"LegalTrademarks")) lines[2] = *text;
        if (auto text = value(u"ProductName")) lines[0] = *text;
        if (auto text = value(u"ProductVersion")) lines[0] += u" Version " + *text;
        if (auto text = value(u"LegalCopyright")) lines[1] = *text;
        if (auto text = value(u"CompanyName")) lines[1] += *text;
    }
    return lines;
}
