// The current user's registry under Wine: sets round-trip, and damaged values read as missing. Each
// test works in a key of its own under "Software\Brimfold" and deletes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "framework/parameters/parameter_set.h"
#include "framework/parameters/preset_store.h"
#include "framework/parameters/typed_parameters.h"
#include "framework/parameters/win32/module_folder.h"

namespace {

class UserRegistry : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKeyPath = L"Software\\Brimfold\\VelmoraParameterTest";

    UserRegistry() : set_("VelmoraParameterTest") {
        DeleteKey();
        set_.Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
        set_.Add<CBooleanParameter>(4, "AdjustFineDetails", false);
        set_.Add<CIntegerParameter>(7, "SpeckleSize", 3, 1, 21);
        set_.Add<CColorParameter>(9, "CustomMatteColor", 0x00808080u);
    }
    ~UserRegistry() override { DeleteKey(); }

    static void DeleteKey() { RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath); }

    static void Store(const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static bool Stored(const wchar_t* name, DWORD& type, DWORD& value) {
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, kKeyPath, name, RRF_RT_ANY, &type, &value, &size) == ERROR_SUCCESS &&
               size == sizeof value;
    }

    CParameterSet set_;
};

TEST_F(UserRegistry, SetsRoundTripAsDwords) {
    EXPECT_EQ(set_.LoadFromRegistry(), kRegistryFailed);  // first use: no key
    set_.GetParameter(2)->SetInteger(70);
    set_.GetParameter(4)->SetBoolean(true);
    set_.GetParameter(9)->SetColor(0x00102030u);
    ASSERT_EQ(set_.SaveToRegistry(), 0);

    DWORD type = 0;
    DWORD value = 0;
    ASSERT_TRUE(Stored(L"Strength", type, value));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 70u);
    ASSERT_TRUE(Stored(L"CustomMatteColor", type, value));
    EXPECT_EQ(value, 0x00102030u);

    CParameterSet loaded(set_);
    loaded.ResetToDefaults(false);
    ASSERT_EQ(loaded.LoadFromRegistry(), 0);
    for (int32_t id : {2, 4, 7, 9}) EXPECT_TRUE(loaded.GetParameter(id)->Equals(*set_.GetParameter(id))) << id;
}

TEST_F(UserRegistry, StoredValuesKeepTheirMeanings) {
    const DWORD strength = 500;
    const DWORD flag = 2;
    Store(L"Strength", REG_DWORD, &strength, sizeof strength);
    Store(L"AdjustFineDetails", REG_DWORD, &flag, sizeof flag);
    set_.GetParameter(4)->SetBoolean(true);
    EXPECT_EQ(set_.LoadFromRegistry(), kRegistryFailed);  // SpeckleSize is missing
    EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 100);
    EXPECT_FALSE(set_.GetParameter(4)->GetBoolean());
}

TEST_F(UserRegistry, ValuesThatAreNotFourByteDwordsReadAsMissing) {
    const DWORD four = 4;
    const uint64_t eight = 8;
    const wchar_t text[] = L"9";
    const BYTE big[100] = {};
    struct Case {
        const char* what;
        DWORD type;
        const void* bytes;
        DWORD size;
    };
    const Case cases[] = {
        {"binary", REG_BINARY, &four, sizeof four},
        {"qword", REG_QWORD, &eight, sizeof eight},
        {"string", REG_SZ, text, sizeof text},
        {"large binary", REG_BINARY, big, sizeof big},
    };
    for (const Case& c : cases) {
        DeleteKey();
        Store(L"Strength", c.type, c.bytes, c.size);
        const DWORD speckle = 9;
        Store(L"SpeckleSize", REG_DWORD, &speckle, sizeof speckle);
        set_.GetParameter(2)->SetInteger(33);
        set_.GetParameter(7)->SetInteger(3);
        EXPECT_EQ(set_.LoadFromRegistry(), kRegistryFailed) << c.what;
        EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 33) << c.what;
        EXPECT_EQ(set_.GetParameter(7)->GetInteger(), 9) << c.what;  // the other values still load
    }
}

TEST(ModuleFolder, IsTheFolderOfThisProgram) {
    wchar_t name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
    EXPECT_EQ(ModuleFolder(), std::filesystem::path(name).parent_path());
    EXPECT_EQ(ModulePresetsFolder(), ModuleFolder() / L"Presets");
}

// Names in any script go through the wide API into file names and back.
TEST(PresetFiles, WideNamesRoundTrip) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / L"velmora-wide-presets";
    std::filesystem::remove_all(root);
    std::vector<std::wstring> messages;
    CPresetStore store(root, [&](std::wstring_view text) { messages.emplace_back(text); });
    CParameterSet set("Velmora");
    set.Add<CIntegerParameter>(2, "Strength", 50, 0, 100)->SetInteger(64);
    const std::wstring name = L"Portr\u00e4t \u6f22\u5b57 \u0416";
    ASSERT_EQ(store.SavePreset(name, set), kPresetOk);
    EXPECT_EQ(store.ListPresets(), std::vector<std::wstring>{name});
    set.GetParameter(2)->SetInteger(0);
    ASSERT_EQ(store.ChoosePreset(name, set), kPresetOk);
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 64);
    // Windows opens device names whatever follows; the store refuses them before touching the disk.
    EXPECT_EQ(store.SavePreset(L"NUL", set), kPresetBadName);
    EXPECT_EQ(store.SavePreset(L"com3.x", set), kPresetBadName);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(store.DeletePreset());
    EXPECT_TRUE(store.ListPresets().empty());
    std::filesystem::remove_all(root);
}

}  // namespace
