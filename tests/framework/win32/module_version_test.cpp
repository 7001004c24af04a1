// The version block as the about box reads it from a file: a system module's block parses into the
// lines, and a module without one (this test program) or a missing file keeps the fallback lines.
#include <gtest/gtest.h>

#include <windows.h>

#include "framework/dialogs/version_block.h"
#include "framework/dialogs/win32/module_version.h"
#include "framework/parameters/win32/module_folder.h"

namespace {

std::filesystem::path SystemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::filesystem::path(std::wstring(folder, length)) / name;
}

TEST(ModuleVersion, SystemModuleBlockGivesItsLines) {
    const std::vector<uint8_t> block = ReadVersionBlock(SystemFile(L"kernel32.dll"));
    ASSERT_FALSE(block.empty());
    const std::optional<VersionInfo> info = ParseVersionBlock(block);
    ASSERT_TRUE(info);
    ASSERT_FALSE(info->translations.empty());
    const std::optional<std::u16string> name = QueryVersionString(*info, info->translations[0], u"ProductName");
    ASSERT_TRUE(name);
    EXPECT_EQ(ComposeAboutLines(&*info)[0].rfind(*name, 0), 0u);
    // Every string of every table is the one the system's own lookup finds.
    std::size_t compared = 0;
    for (const VersionStringTable& table : info->tables)
        for (const auto& [key, text] : table.strings) {
            const std::wstring path = L"\\StringFileInfo\\" + std::wstring(table.key.begin(), table.key.end()) + L"\\" +
                                      std::wstring(key.begin(), key.end());
            void* value = nullptr;
            UINT length = 0;
            ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), &value, &length)) << compared;
            EXPECT_EQ(text, std::u16string(static_cast<const char16_t*>(value))) << compared;
            ++compared;
        }
    EXPECT_GT(compared, 1u);
}

TEST(ModuleVersion, NoBlockKeepsTheFallbackLines) {
    EXPECT_EQ(ModuleFilePath().filename(), L"framework_tests.exe");
    EXPECT_TRUE(ReadModuleVersionBlock().empty());
    EXPECT_TRUE(ReadVersionBlock(SystemFile(L"no-such-module.dll")).empty());
    EXPECT_TRUE(ReadVersionBlock({}).empty());
    EXPECT_FALSE(ParseVersionBlock(ReadModuleVersionBlock()));
}

}  // namespace
