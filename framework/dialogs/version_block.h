// The about box's four lines from a module's version block, pulled out of the window: the block
// (the bytes GetFileVersionInfoW gives, a VS_VERSIONINFO tree of 32-bit aligned nodes with UTF-16
// keys) is parsed here with every length checked against the bytes, so a damaged block gives fewer
// strings, never a read past its end. Finding the block belongs to the window code, which reads it
// from the module's own file, named from its handle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct VersionTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
    friend bool operator==(const VersionTranslation&, const VersionTranslation&) = default;
};

struct VersionStringTable {
    std::u16string key;  // eight hexadecimal digits: language, then code page
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

struct VersionInfo {
    std::vector<VersionTranslation> translations;  // \VarFileInfo\Translation, in order
    std::vector<VersionStringTable> tables;        // \StringFileInfo's tables, in order
};

// Nothing when the bytes do not begin with a VS_VERSION_INFO node that fits them.
std::optional<VersionInfo> ParseVersionBlock(std::span<const uint8_t> block);

// \StringFileInfo\<language><code page>\<key>, the table key compared ignoring case; nothing when
// the table or the key is missing.
std::optional<std::u16string> QueryVersionString(const VersionInfo& info, VersionTranslation translation,
                                                 std::u16string_view key);

using AboutLines = std::array<std::u16string, 4>;

// The lines the about box shows without a version block.
AboutLines FallbackAboutLines();

// For each translation in turn: ProductName replaces line 1 and " Version " + ProductVersion is
// appended to it; LegalCopyright replaces line 2 and CompanyName is appended; LegalTrademarks
// replaces line 3; Comments replaces line 4. A missing key leaves its line as it stands.
AboutLines ComposeAboutLines(const VersionInfo* info);
