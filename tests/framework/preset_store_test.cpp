// The presets folder: saving, listing, choosing, deleting, bad names and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>


#include "framework/parameters/preset_store.h"
#include "framework/parameters/typed_parameters.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

class PresetStore : public ::testing::Test {
protected:
    PresetStore()
        : root_(fs::temp_directory_path() / ("velmora-presets-" + std::to_string(std::random_device{}()))),
          store_(root_ / "Presets", [this](std::wstring_view text) { messages_.emplace_back(text); }),
          set_("Velmora") {
        set_.Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
        set_.Add<CBooleanParameter>(4, "AdjustFineDetails", false);
    }
    ~PresetStore() override {
        std::error_code error;
        fs::remove_all(root_, error);
    }

    fs::path Folder() const { return root_ / "Presets"; }
    std::vector<std::wstring> Files() const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::wstring> SortedPresets() const {
        std::vector<std::wstring> names = store_.ListPresets();
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    std::vector<std::wstring> messages_;
    CPresetStore store_;
    CParameterSet set_;
};

TEST_F(PresetStore, FolderIsCreatedWhenAskedFor) {
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_EQ(store_.GetPresetsFolder(), Folder());
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_TRUE(store_.ListPresets().empty());
}

TEST_F(PresetStore, SavedPresetIsWrittenListedAndSelected) {
    set_.GetParameter(2)->SetInteger(70);
    ASSERT_EQ(store_.SavePreset(L"  Portrait ", set_), kPresetOk);
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"Portrait.preset"});
    std::string text = ReadFile(Folder() / "Portrait.preset");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, "Velmora\n\tStrength : 70\n\tAdjustFineDetails : False\n");
    EXPECT_EQ(store_.GetCurrentName(), L"Portrait.preset");
    EXPECT_EQ(store_.GetCurrentPath(), Folder() / "Portrait.preset");

    const CPresetStore::ComboEntries combo = store_.GetComboEntries();
    EXPECT_EQ(combo.names, (std::vector<std::wstring>{L"Default", L"Portrait"}));
    EXPECT_EQ(combo.selected, 1);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PresetStore, ExtensionIsAddedOnceAndExactly) {
    EXPECT_EQ(PresetFileName(L"Portrait"), L"Portrait.preset");
    EXPECT_EQ(PresetFileName(L"Portrait.preset"), L"Portrait.preset");
    EXPECT_EQ(PresetFileName(L"Portrait.PRESET"), L"Portrait.PRESET.preset");
    ASSERT_EQ(store_.SavePreset(L"Portrait.preset", set_), kPresetOk);
    ASSERT_EQ(store_.SavePreset(L"Night.PRESET", set_), kPresetOk);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"Night.PRESET.preset", L"Portrait.preset"}));
    EXPECT_TRUE(store_.PresetExists(L"Portrait"));
    EXPECT_FALSE(store_.PresetExists(L"Landscape"));
}

TEST_F(PresetStore, ListingTakesPresetFilesOfAnyCaseOnly) {
    store_.GetPresetsFolder();
    WriteFile(Folder() / "old.PRESET", "Velmora\n");
    WriteFile(Folder() / "notes.txt", "");
    WriteFile(Folder() / "preset", "");
    fs::create_directory(Folder() / "dir.preset");
    EXPECT_EQ(SortedPresets(), std::vector<std::wstring>{L"old"});
}

// Named with a drive colon or a backslash, a file's path (the folder joined with its name, as the
// listing makes it) names another file, or the part after the colon: such presets cannot be loaded,
// so they are not listed, neither by a part of their name nor whole; nor are names that
// ChoosePreset refuses. The paths are those a listing gives on this system.
TEST_F(PresetStore, EntriesThatCannotBeLoadedAreNotNamed) {
    const fs::path folder = Folder();
    const struct {
        const wchar_t* file;
        const wchar_t* listed;  // null: left out
    } cases[] = {
        {L"plain.preset", L"plain"}, {L"old.PRESET", L"old"},  {L"a:b.preset", nullptr}, {L"e:f:g.preset", nullptr},
        {L"c\\d.preset", nullptr},  {L"CON.preset", nullptr}, {L"a*b.preset", nullptr},  {L"notes.txt", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::wstring> name = PresetEntryName(folder, folder / c.file);
        EXPECT_EQ(name.has_value(), c.listed != nullptr) << fs::path(c.file).string();
        if (name && c.listed) {
            EXPECT_EQ(*name, c.listed);
        }
    }
}

#ifndef _WIN32
// Where the file system takes such names, the listing beside a plain preset shows the plain one.
TEST_F(PresetStore, ListingLeavesOutFilesWithAColonOrABackslash) {
    store_.GetPresetsFolder();
    for (const char* name : {"plain.preset", "a:b.preset", "c\\d.preset", "e:f:g.preset"})
        WriteFile(Folder() / name, "Velmora\n");
    EXPECT_EQ(SortedPresets(), std::vector<std::wstring>{L"plain"});
    EXPECT_EQ(store_.GetComboEntries().names, (std::vector<std::wstring>{L"Default", L"plain"}));
}
#endif

TEST_F(PresetStore, BadNamesAreRefusedAndWriteNothing) {
    const wchar_t* names[] = {
        L"",         L"   ",         L".preset",      L".",          L"..",           L"../escape", L"..\\escape",
        L"a/b",      L"a\\b",        L"C:evil",       L"C:\\evil",   L"\\\\server\\x", L"CON",       L"con",
        L"NUL.txt",  L"COM1",        L"lpt9",         L"AUX ",       L"CONOUT$",      L"a*b",       L"a?b",
        L"a\"b",     L"a<b",         L"a>b",          L"a|b",        L"tab\there",    L"line\nend",
    };
    for (const wchar_t* name : names) {
        messages_.clear();
        EXPECT_EQ(store_.SavePreset(name, set_), kPresetBadName) << fs::path(name).string();
        EXPECT_EQ(messages_, std::vector<std::wstring>{std::wstring(kBadPresetNameText)}) << fs::path(name).string();
    }
    EXPECT_FALSE(fs::exists(root_));  // nothing written anywhere, not even the folder
    EXPECT_TRUE(store_.GetCurrentName().empty());
    // Names that only look odd are plain files.
    for (const wchar_t* name : {L"COM10", L"CONSOLE", L"a..b", L"Portrait 2", L"x.CON"})
        EXPECT_TRUE(IsValidPresetFileName(PresetFileName(name))) << fs::path(name).string();
}

TEST_F(PresetStore, ChoosingLoadsAndBecomesCurrent) {
    set_.GetParameter(2)->SetInteger(70);
    ASSERT_EQ(store_.SavePreset(L"Strong", set_), kPresetOk);
    set_.GetParameter(2)->SetInteger(20);
    ASSERT_EQ(store_.SavePreset(L"Weak", set_), kPresetOk);

    ASSERT_EQ(store_.ChoosePreset(L"Strong", set_), kPresetOk);
    EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 70);
    EXPECT_EQ(store_.GetCurrentName(), L"Strong.preset");

    store_.ChooseDefault(set_);
    EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 50);
    EXPECT_TRUE(store_.GetCurrentName().empty());
    EXPECT_TRUE(store_.GetCurrentPath().empty());
    EXPECT_EQ(store_.GetComboEntries().selected, -1);
}

TEST_F(PresetStore, AFailedChoiceTellsTheUserAndKeepsTheCurrentPreset) {
    set_.GetParameter(2)->SetInteger(70);
    ASSERT_EQ(store_.SavePreset(L"Good", set_), kPresetOk);
    WriteFile(Folder() / "Damaged.preset", "Velmora\n\tStrength : 99999999999\n\tAdjustFineDetails : True\n");
    ASSERT_EQ(store_.ChoosePreset(L"Good", set_), kPresetOk);
    set_.GetParameter(2)->SetInteger(33);

    for (const wchar_t* name : {L"Damaged", L"Missing", L"..\\Good"}) {
        messages_.clear();
        EXPECT_EQ(store_.ChoosePreset(name, set_), kPresetUnreadable) << fs::path(name).string();
        ASSERT_EQ(messages_.size(), 1u);
        // The message names the file and says why.
        EXPECT_EQ(messages_.front().rfind(std::wstring(kCantLoadPresetText) + L"\n\n", 0), 0u);
        EXPECT_NE(messages_.front().find((Folder() / (std::wstring(name) + L".preset")).wstring()), std::wstring::npos);
        EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 33);
        EXPECT_FALSE(set_.GetParameter(4)->GetBoolean());
    }
    EXPECT_EQ(store_.GetCurrentName(), L"Good.preset");
    const CPresetStore::ComboEntries combo = store_.GetComboEntries();
    ASSERT_GE(combo.selected, 1);
    EXPECT_EQ(combo.names[static_cast<std::size_t>(combo.selected)], L"Good");
}

TEST_F(PresetStore, OversizedFileIsNotRead) {
    store_.GetPresetsFolder();
    WriteFile(Folder() / "Huge.preset", "Velmora\n\tStrength : 1\n" + std::string(kMaxPresetBytes, '\n'));
    EXPECT_EQ(store_.LoadPresetFile(Folder() / "Huge.preset", set_), kPresetUnreadable);
    EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 50);
}

TEST_F(PresetStore, DeleteRemovesTheCurrentPreset) {
    EXPECT_FALSE(store_.DeletePreset());  // none chosen
    ASSERT_EQ(store_.SavePreset(L"Doomed", set_), kPresetOk);
    EXPECT_TRUE(store_.DeletePreset());
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(store_.GetCurrentName().empty());
    EXPECT_FALSE(store_.DeletePreset());
    EXPECT_TRUE(messages_.empty());

    // Gone behind the store's back: the user hears of it and the preset stays current.
    ASSERT_EQ(store_.SavePreset(L"Vanished", set_), kPresetOk);
    fs::remove(Folder() / "Vanished.preset");
    EXPECT_FALSE(store_.DeletePreset());
    EXPECT_EQ(messages_, std::vector<std::wstring>{std::wstring(kCantDeletePresetText)});
    EXPECT_EQ(store_.GetCurrentName(), L"Vanished.preset");
}

TEST_F(PresetStore, SaveIntoAFolderThatCannotBeMadeTellsTheUser) {
    fs::create_directories(root_);
    WriteFile(Folder(), "a file where the folder should be");
    EXPECT_EQ(store_.SavePreset(L"Portrait", set_), kPresetCannotOpen);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.front(), std::wstring(kCantSavePresetText) + L"\n\nThe presets folder " + Folder().wstring() +
                                     L" cannot be made.");
    EXPECT_TRUE(store_.GetCurrentName().empty());
}

// A file the system cannot write (here a folder stands where it goes): the message names the file
// and gives the system's reason.
TEST_F(PresetStore, AFileThatCannotBeWrittenTellsTheSystemsReason) {
    fs::create_directories(Folder() / "Portrait.preset.partial");
    EXPECT_EQ(store_.SavePreset(L"Portrait", set_), kPresetCannotOpen);
    ASSERT_EQ(messages_.size(), 1u);
    const std::wstring start =
        std::wstring(kCantSavePresetText) + L"\n\nThe file " + (Folder() / "Portrait.preset").wstring() + L" could not be written: ";
    EXPECT_EQ(messages_.front().rfind(start, 0), 0u) << fs::path(messages_.front()).string();
    EXPECT_GT(messages_.front().size(), start.size() + 1);
    EXPECT_TRUE(store_.GetCurrentName().empty());
}

TEST_F(PresetStore, OverwritingReplacesTheOldFile) {
    set_.GetParameter(2)->SetInteger(10);
    ASSERT_EQ(store_.SavePreset(L"Same", set_), kPresetOk);
    set_.GetParameter(2)->SetInteger(90);
    ASSERT_EQ(store_.SavePreset(L"Same", set_), kPresetOk);
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"Same.preset"});
    set_.GetParameter(2)->SetInteger(0);
    ASSERT_EQ(store_.ChoosePreset(L"Same", set_), kPresetOk);
    EXPECT_EQ(set_.GetParameter(2)->GetInteger(), 90);
}

// Damaged files chosen from the list: a value that cannot be read or is out of range, a file cut
// short, full of junk or over the size limit. The user is told and the parameters keep their
// values; no file in the folder changes, the damaged one included.
TEST_F(PresetStore, DamagedFilesTellTheUserAndChangeNoFile) {
    ASSERT_EQ(store_.SavePreset(L"Good", set_), kPresetOk);
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += char((i * 131 + 7) & 0xFF);
    struct Case {
        const char* what;
        std::string text;
        int result;
        int32_t strength;  // after the choice
    };
    const Case cases[] = {
        {"cut inside a number that overflows", "Velmora\n\tStrength : 184467440737095516150", kPresetUnreadable, 33},
        {"huge negative number", "Velmora\n\tStrength : -99999999999999999999999\n", kPresetUnreadable, 33},
        {"one byte over the size limit", "Velmora\n\tStrength : 60\n" + std::string(kMaxPresetBytes - 22, ' '),
         kPresetUnreadable, 33},
        {"cut after the separator", "Velmora\n\tStrength :", kPresetUnreadable, 33},
        {"cut inside a number", "Velmora\n\tStrength : 7", kPresetOk, 7},
        {"binary junk", junk, kPresetUnreadable, 33},
        {"junk after a good line", "Velmora\n\tStrength : 60\n" + junk, kPresetUnreadable, 33},
        {"out of range", "Velmora\n\tStrength : 500\n", kPresetUnreadable, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Folder() / "Damaged.preset", c.text);
        std::vector<std::string> before;
        for (const std::wstring& name : Files()) before.push_back(ReadFile(Folder() / name));
        set_.GetParameter(2)->SetInteger(33);
        set_.GetParameter(4)->SetBoolean(true);
        messages_.clear();
        const bool unreadable = c.result == kPresetUnreadable;
        EXPECT_EQ(store_.ChoosePreset(L"Damaged", set_), c.result);
        EXPECT_EQ(messages_.size(), unreadable ? 1u : 0u);
        if (unreadable) {
            EXPECT_EQ(messages_.front().rfind(std::wstring(kCantLoadPresetText) + L"\n\n", 0), 0u);
            EXPECT_NE(messages_.front().find(L"Damaged.preset"), std::wstring::npos);
        }
        EXPECT_EQ(set_.GetParameter(2)->GetInteger(), c.strength);
        EXPECT_EQ(set_.GetParameter(4)->GetBoolean(), unreadable);
        std::vector<std::string> after;
        for (const std::wstring& name : Files()) after.push_back(ReadFile(Folder() / name));
        EXPECT_EQ(after, before);
    }
}

// "Default" is the list's own entry, in any case, and a name the folder cannot take is refused for
// its length: each with its reason, before anything is written.
TEST_F(PresetStore, TheDefaultEntryAndOverLongNamesAreRefusedWithTheReason) {
    for (const wchar_t* name : {L"Default", L"default", L" DEFAULT ", L"Default.preset"}) {
        messages_.clear();
        EXPECT_TRUE(IsReservedPresetName(name)) << fs::path(name).string();
        EXPECT_EQ(store_.NameProblem(name), kReservedPresetNameText) << fs::path(name).string();
        EXPECT_EQ(store_.SavePreset(name, set_), kPresetBadName) << fs::path(name).string();
        EXPECT_EQ(messages_, std::vector<std::wstring>{std::wstring(kCantSavePresetText) + L"\n\n" +
                                                         std::wstring(kReservedPresetNameText)});
    }
    for (const wchar_t* name : {L"Defaults", L"My Default", L"Default.PRESET"})
        EXPECT_TRUE(store_.NameProblem(name).empty()) << fs::path(name).string();

    const std::size_t longest = store_.MaxNameLength();
    ASSERT_GT(longest, 0u);
    EXPECT_LE(longest, kMaxFileNameLength - 15);
    EXPECT_LE((Folder() / (std::wstring(longest, L'a') + L".preset.partial")).wstring().size(), kMaxPathLength);
    messages_.clear();
    const std::wstring tooLong(300, L'x');
    EXPECT_EQ(store_.SavePreset(tooLong, set_), kPresetBadName);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_.front().find(L"too long: it has 300 characters"), std::wstring::npos);
    EXPECT_NE(messages_.front().find(L"at most " + std::to_wstring(longest)), std::wstring::npos);
    EXPECT_FALSE(store_.NameProblem(std::wstring(longest + 1, L'x')).empty());
    // The longest name that fits is written and lists.
    ASSERT_EQ(store_.SavePreset(std::wstring(longest, L'y'), set_), kPresetOk);
    EXPECT_EQ(SortedPresets(), std::vector<std::wstring>{std::wstring(longest, L'y')});
}

// What the filter writes it reads back byte for byte, so that a preset chosen again gives the same
// text.
TEST_F(PresetStore, ASavedPresetLoadsAsItWasWritten) {
    set_.GetParameter(2)->SetInteger(0);
    set_.GetParameter(4)->SetBoolean(true);
    ASSERT_EQ(store_.SavePreset(L"Edge", set_), kPresetOk);
    const std::string written = ReadFile(Folder() / "Edge.preset");
    store_.ChooseDefault(set_);
    ASSERT_EQ(store_.ChoosePreset(L"Edge", set_), kPresetOk);
    ASSERT_EQ(store_.SavePreset(L"Edge again", set_), kPresetOk);
    EXPECT_EQ(ReadFile(Folder() / "Edge again.preset"), written);
}

}  // namespace
