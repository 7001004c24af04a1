// The about box's lines from a version block: the block's tree parsed, the translations walked in
// order with their replacing and appending keys, and damaged blocks read no byte past their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/dialogs/version_block.h"

namespace {

// Writes VS_VERSIONINFO nodes as resource compilers lay them out.
class BlockWriter {
public:
    // Opens a node; `Close` fills in its length.
    std::size_t Open(std::u16string_view key, uint16_t type) {
        const std::size_t start = bytes_.size();
        Word(0), Word(0), Word(type);
        for (const char16_t c : key) Word(uint16_t(c));
        Word(0);
        Pad();
        return start;
    }
    void Close(std::size_t start) {
        const std::size_t length = bytes_.size() - start;
        bytes_[start] = uint8_t(length), bytes_[start + 1] = uint8_t(length >> 8);
        Pad();
    }
    void Binary(std::size_t start, const void* value, std::size_t size) {
        SetValueLength(start, uint16_t(size));
        const auto* p = static_cast<const uint8_t*>(value);
        bytes_.insert(bytes_.end(), p, p + size);
        Pad();
    }
    void String(std::u16string_view key, std::u16string_view value) {
        const std::size_t start = Open(key, 1);
        SetValueLength(start, uint16_t(value.size() + 1));
        for (const char16_t c : value) Word(uint16_t(c));
        Word(0);
        Close(start);
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    void Word(uint16_t w) { bytes_.push_back(uint8_t(w)), bytes_.push_back(uint8_t(w >> 8)); }
    void Pad() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    void SetValueLength(std::size_t start, uint16_t length) {
        bytes_[start + 2] = uint8_t(length), bytes_[start + 3] = uint8_t(length >> 8);
    }
    std::vector<uint8_t> bytes_;
};

using Strings = std::vector<std::pair<std::u16string, std::u16string>>;

std::vector<uint8_t> MakeBlock(const std::vector<std::pair<std::u16string, Strings>>& tables,
                               const std::vector<VersionTranslation>& translations) {
    BlockWriter w;
    const std::size_t root = w.Open(u"VS_VERSION_INFO", 0);
    uint8_t fixed[52] = {0xBD, 0x04, 0xEF, 0xFE};
    w.Binary(root, fixed, sizeof fixed);
    const std::size_t stringInfo = w.Open(u"StringFileInfo", 1);
    for (const auto& [key, strings] : tables) {
        const std::size_t table = w.Open(key, 1);
        for (const auto& [name, value] : strings) w.String(name, value);
        w.Close(table);
    }
    w.Close(stringInfo);
    const std::size_t varInfo = w.Open(u"VarFileInfo", 1);
    const std::size_t var = w.Open(u"Translation", 0);
    std::vector<uint16_t> words;
    for (const VersionTranslation t : translations) words.push_back(t.language), words.push_back(t.codePage);
    w.Binary(var, words.data(), words.size() * 2);
    w.Close(var);
    w.Close(varInfo);
    w.Close(root);
    return w.Bytes();
}

const Strings kProduct = {{u"CompanyName", u"D"},  {u"LegalCopyright", u"C"},     {u"ProductName", u"X"},
                          {u"ProductVersion", u"1.0"}, {u"LegalTrademarks", u"T"}, {u"Comments", u"About X"}};

TEST(AboutLines, OneTranslationFillsEveryLine) {
    const std::vector<uint8_t> block = MakeBlock({{u"040904b0", kProduct}}, {{0x0409, 0x04B0}});
    const std::optional<VersionInfo> info = ParseVersionBlock(block);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->translations, (std::vector<VersionTranslation>{{0x0409, 0x04B0}}));
    EXPECT_EQ(QueryVersionString(*info, {0x0409, 0x04B0}, u"ProductName"), u"X");
    EXPECT_FALSE(QueryVersionString(*info, {0x0409, 0x04B0}, u"FileVersion"));
    EXPECT_FALSE(QueryVersionString(*info, {0x0407, 0x04B0}, u"ProductName"));
    const AboutLines lines = ComposeAboutLines(&*info);
    EXPECT_EQ(lines[0], u"X Version 1.0");
    EXPECT_EQ(lines[1], u"CD");
    EXPECT_EQ(lines[2], u"T");
    EXPECT_EQ(lines[3], u"About X");
}

TEST(AboutLines, MissingKeysAndSeveralTranslations) {
    const AboutLines fallback = FallbackAboutLines();
    EXPECT_EQ(ComposeAboutLines(nullptr), fallback);
    EXPECT_EQ(fallback[0], u"Brimfold plug-in");
    EXPECT_EQ(fallback[2], u"Brimfold Software");
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, Strings>> tables;
        std::vector<VersionTranslation> translations;
        AboutLines lines;
    };
    const Case cases[] = {
        {"version without name", {{u"040904b0", {{u"ProductVersion", u"2.1"}}}}, {{0x0409, 0x04B0}},
         {fallback[0] + u" Version 2.1", fallback[1], fallback[2], fallback[3]}},
        {"upper-case table key", {{u"040904B0", {{u"Comments", u"c"}}}}, {{0x0409, 0x04B0}},
         {fallback[0], fallback[1], fallback[2], u"c"}},
        {"no translation", {{u"040904b0", kProduct}}, {}, fallback},
        // A later translation replaces the replaced lines and appends again to the appended ones.
        {"two translations",
         {{u"040904b0", kProduct}, {u"040704b0", {{u"ProductName", u"Y"}, {u"CompanyName", u"E"}, {u"ProductVersion", u"2"}}}},
         {{0x0409, 0x04B0}, {0x0407, 0x04B0}},
         {u"Y Version 2", u"CDE", u"T", u"About X"}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = MakeBlock(c.tables, c.translations);
        const std::optional<VersionInfo> info = ParseVersionBlock(block);
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(ComposeAboutLines(&*info), c.lines) << c.what;
    }
}

TEST(AboutLines, DamagedBlocksAreReadWithinTheirBytes) {
    const std::vector<uint8_t> good = MakeBlock({{u"040904b0", kProduct}}, {{0x0409, 0x04B0}});
    // Every shortened copy, each in an allocation of its own size so that any read past it is caught:
    // as cut (the root then claims more than there is), and with the root's length cut to match, so
    // that the nodes inside are the ones cut short.
    std::size_t parsed = 0;
    for (std::size_t size = 0; size < good.size(); ++size) {
        for (const bool rootFits : {false, true}) {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
            std::memcpy(bytes.get(), good.data(), size);
            if (rootFits && size >= 2) bytes[0] = uint8_t(size), bytes[1] = uint8_t(size >> 8);
            const std::optional<VersionInfo> info = ParseVersionBlock({bytes.get(), size});
            EXPECT_TRUE(rootFits || !info) << size;
            if (!info) continue;
            ++parsed;
            ComposeAboutLines(&*info);
            // A cut block loses strings or their ends; it does not make them up.
            for (const VersionStringTable& table : info->tables)
                for (const auto& [name, value] : table.strings) {
                    if (name.empty()) continue;
                    const auto full = std::find_if(kProduct.begin(), kProduct.end(), [&](const auto& entry) {
                        return entry.first.compare(0, name.size(), name) == 0;
                    });
                    ASSERT_NE(full, kProduct.end()) << size;
                    EXPECT_EQ(full->second.compare(0, value.size(), value), 0) << size;
                }
        }
    }
    EXPECT_GT(parsed, good.size() / 2);
    // Lengths that claim more than there is, or less than a header.
    struct Case {
        std::size_t at;
        uint16_t value;
    };
    for (const Case c : {Case{0, 0xFFFF}, Case{0, 2}, Case{2, 0xFFFF}, Case{40, 0xFFFF}, Case{100, 0xFFFF}, Case{100, 0}}) {
        std::vector<uint8_t> broken = good;
        broken[c.at] = uint8_t(c.value), broken[c.at + 1] = uint8_t(c.value >> 8);
        const std::optional<VersionInfo> info = ParseVersionBlock(broken);
        if (info) ComposeAboutLines(&*info);
    }
    EXPECT_FALSE(ParseVersionBlock({}));
    std::vector<uint8_t> renamed = good;
    renamed[6] = 'W';  // not VS_VERSION_INFO
    EXPECT_FALSE(ParseVersionBlock(renamed));
}

}  // namespace
