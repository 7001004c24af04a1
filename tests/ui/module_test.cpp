#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/test_resources.h"
#include "ui/module.h"

namespace {

TEST(Module, IsTheFileThisCodeIsLinkedInto) {
    // The test program itself: the ui code is linked into it, as it is into the .8bf.
    EXPECT_EQ(ui::CModule::Instance(), GetModuleHandleW(nullptr));
    const std::filesystem::path file = ui::CModule::FilePath();
    EXPECT_EQ(file.filename(), L"ui_tests.exe");
    EXPECT_EQ(ui::CModule::Folder(), file.parent_path());
    EXPECT_EQ(ui::CModule::PresetsFolder(), file.parent_path() / L"Presets");
    EXPECT_EQ(ui::CModule::HelpFolder(), file.parent_path() / L"Help");
}

TEST(Module, ReadsItsStringsWideAndEmptyForMissingOnes) {
    EXPECT_EQ(ui::CModule::String(IDS_TEST_GREETING), L"Gr\u00fc\u00dfe aus dem Modul");
    EXPECT_EQ(ui::CModule::String(IDS_TEST_GREETING + 1), L"");
}

TEST(Module, FindsRawAndPngResourcesByTypeAndId) {
    const auto raw = ui::CModule::Resource(L"RAW", IDR_TEST_RAW);
    const char expected_raw[] = "VELMORA-RAW\x00\x01\x02\xff";
    ASSERT_EQ(raw.size(), sizeof(expected_raw) - 1);
    EXPECT_EQ(std::memcmp(raw.data(), expected_raw, raw.size()), 0);

    const auto png = ui::CModule::Resource(L"PNG", IDR_TEST_PNG);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);

    struct Missing {
        const wchar_t* type;
        UINT id;
    };
    const Missing missing[] = {{L"RAW", IDR_TEST_PNG}, {L"PNG", IDR_TEST_RAW}, {L"RAW", 9999}, {L"NONE", IDR_TEST_RAW}};
    for (const Missing& m : missing) EXPECT_TRUE(ui::CModule::Resource(m.type, m.id).empty());
    EXPECT_EQ(ui::CModule::Resource(L"RAW", IDR_TEST_RAW).data(), raw.data()) << "the module's own bytes, not a copy";
}

TEST(Module, CursorsComeFromTheModuleOrTheSystem) {
    constexpr UINT kArrow = 32512;
    EXPECT_NE(ui::CModule::Cursor(kArrow), nullptr);
    EXPECT_EQ(ui::CModule::Cursor(kArrow), LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrow)));
    EXPECT_EQ(ui::CModule::Cursor(9999), nullptr);
}

}  // namespace
