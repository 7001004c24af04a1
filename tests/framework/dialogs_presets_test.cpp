// The presets row through the dialog: the Save Preset dialog's name check, the combo's choices
// (refused while the final pass is pending), and Delete, which removes only the selected preset and
// only after the user said yes.
#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <random>

#include "framework/dialogs/preset_row.h"
#include "framework/parameters/typed_parameters.h"
#include "imagecore/startup/core_startup.h"
#include "tests/framework/gated_command.h"

namespace fs = std::filesystem;

namespace {

// Notes the Strength its run last saw, when the run ends.
class WatchingCommand : public GatedCommand {
public:
    int32_t Execute(CCommandRequest& request) override {
        const int32_t code = GatedCommand::Execute(request);
        seen = Parameters().GetParameter(2)->GetInteger();
        return code;
    }
    int32_t seen = -1;
};

class PresetRow : public ::testing::Test {
protected:
    PresetRow()
        : root_(fs::temp_directory_path() / ("velmora-preset-row-" + std::to_string(std::random_device{}()))),
          store_(root_ / "Presets", [this](std::wstring_view text) { messages_.emplace_back(text); }) {
        command_.Parameters().SetName("Velmora");
        strength_ = command_.Parameters().Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
    }
    ~PresetRow() override {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    void Save(const wchar_t* name, int32_t strength) {
        strength_->SetInteger(strength);
        ASSERT_EQ(store_.SavePreset(name, command_.Parameters()), kPresetOk);
    }
    std::vector<std::wstring> Entries() const { return store_.GetComboEntries().names; }
    int IndexOf(const std::wstring& name) const {
        const std::vector<std::wstring> entries = Entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == name) return int(i);
        return -1;
    }

    fs::path root_;
    std::vector<std::wstring> messages_;
    CPresetStore store_;
    WatchingCommand command_;
    CGenericParameter* strength_ = nullptr;
};

TEST_F(PresetRow, SaveDialogChecksTheNameAsTheStoreDoes) {
    Save(L"Portrait", 70);
    struct Case {
        const wchar_t* entered;
        ESavePresetName expected;
    };
    for (const Case c : {Case{L"Landscape", ESavePresetName::Accept}, Case{L"  Portrait  ", ESavePresetName::AskOverwrite},
                         Case{L"Portrait.preset", ESavePresetName::AskOverwrite},
                         Case{L"Portrait.PRESET", ESavePresetName::Accept},  // becomes Portrait.PRESET.preset
                         Case{L"", ESavePresetName::Bad}, Case{L"   ", ESavePresetName::Bad}, Case{L"..", ESavePresetName::Bad},
                         Case{L"a/b", ESavePresetName::Bad}, Case{L"..\\up", ESavePresetName::Bad},
                         Case{L"NUL", ESavePresetName::Bad}, Case{L"what?", ESavePresetName::Bad},
                         Case{L"Default", ESavePresetName::Bad}, Case{L"dEfAuLt", ESavePresetName::Bad}}) {
        std::wstring reason;
        EXPECT_EQ(CheckSavePresetName(store_, c.entered, &reason), c.expected)
            << std::string(c.entered, c.entered + wcslen(c.entered));
        // A refused name comes with the reason the dialog shows.
        EXPECT_EQ(reason.empty(), c.expected != ESavePresetName::Bad);
        // The dialog's answer and the store's agree: what the dialog accepts, the store writes.
        if (c.expected == ESavePresetName::Bad) {
            EXPECT_EQ(store_.SavePreset(c.entered, command_.Parameters()), kPresetBadName);
        }
    }
}

// The dialog opens showing "Default" only on the settings "Default" gives: the flagged
// parameters at their defaults; an unflagged one does not count.
TEST_F(PresetRow, DefaultIsShownForTheDefaultSettingsOnly) {
    CParameterSet& set = command_.Parameters();
    CGenericParameter* unflagged = set.Add<CIntegerParameter>(9, "Placement", 1, 0, 9);
    unflagged->SetPresetFlag(0);
    EXPECT_TRUE(HoldsDefaultSettings(set));
    unflagged->SetInteger(7);
    EXPECT_TRUE(HoldsDefaultSettings(set));
    strength_->SetInteger(51);
    EXPECT_FALSE(HoldsDefaultSettings(set));
    // A value beyond the range, as the registry may hold one, is not the default either.
    strength_->AssignInteger(500);
    EXPECT_FALSE(HoldsDefaultSettings(set));
    strength_->SetInteger(50);
    EXPECT_TRUE(HoldsDefaultSettings(set));
}

// The dropped list: twelve rows below the field, as wide as the row to its right edge, and never
// narrower than the box.
TEST(PresetList, ShowsTwelveRowsAndTheRowsWidth) {
    const PresetListSize size = PresetListGeometry(21, 13, 323, 400, 480);
    EXPECT_EQ(size.windowHeight, 21 + 12 * 13 + 4);
    EXPECT_GE(size.windowHeight - 21, 8 * 13);
    EXPECT_EQ(size.droppedWidth, 157);
    EXPECT_EQ(PresetListGeometry(21, 13, 323, 400, 350).droppedWidth, 77);
}

TEST_F(PresetRow, ChoosingAnEntryLoadsResetsOrIsRefused) {
    Save(L"Portrait", 70);
    strength_->SetInteger(10);
    const std::vector<std::wstring> entries = Entries();
    const int portrait = IndexOf(L"Portrait");
    ASSERT_GT(portrait, 0);

    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, -1, false), EPresetChoice::Nothing);
    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, int(entries.size()), false), EPresetChoice::Nothing);
    // While the final pass is pending, nothing is read into the parameters the pass works with.
    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, portrait, true), EPresetChoice::Refused);
    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, 0, true), EPresetChoice::Refused);
    EXPECT_EQ(strength_->GetInteger(), 10);

    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, portrait, false), EPresetChoice::Loaded);
    EXPECT_EQ(strength_->GetInteger(), 70);
    EXPECT_EQ(store_.GetCurrentName(), L"Portrait.preset");
    EXPECT_EQ(ChoosePresetEntry(store_, command_, entries, 0, false), EPresetChoice::Defaults);
    EXPECT_EQ(strength_->GetInteger(), 50);
    EXPECT_TRUE(store_.GetCurrentName().empty());

    // A preset gone since the combo was filled: the store tells the user, the current one stays.
    ASSERT_EQ(ChoosePresetEntry(store_, command_, entries, portrait, false), EPresetChoice::Loaded);
    std::vector<std::wstring> stale = entries;
    stale.push_back(L"Gone");
    EXPECT_EQ(ChoosePresetEntry(store_, command_, stale, int(stale.size()) - 1, false), EPresetChoice::Failed);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().rfind(std::wstring(kCantLoadPresetText) + L"\n\n", 0), 0u);
    EXPECT_EQ(store_.GetCurrentName(), L"Portrait.preset");
    EXPECT_EQ(store_.GetComboEntries().selected, portrait);
}

TEST_F(PresetRow, ARunningPreviewEndsBeforeThePresetIsRead) {
    ASSERT_EQ(ImageCoreStartup(nullptr), 0);
    Save(L"Portrait", 70);
    strength_->SetInteger(10);
    ASSERT_EQ(command_.Source().Create(8, 8, keFormatGrey).GetCode(), 0);
    ASSERT_EQ(command_.StartProcessing().GetCode(), 0);
    command_.WaitStarted();
    // Execute reads the parameters on the worker: they change only once it has stopped.
    EXPECT_EQ(ChoosePresetEntry(store_, command_, Entries(), IndexOf(L"Portrait"), false), EPresetChoice::Loaded);
    EXPECT_FALSE(command_.IsWorkerRunning());
    EXPECT_FALSE(command_.IsCancelled());
    EXPECT_EQ(command_.seen, 10);
    EXPECT_EQ(strength_->GetInteger(), 70);
}

TEST_F(PresetRow, DeleteRemovesOnlyTheSelectedPresetAfterYes) {
    Save(L"Keep", 20);
    Save(L"Portrait", 70);  // the current one
    const std::vector<std::wstring> entries = Entries();
    const int portrait = IndexOf(L"Portrait"), keep = IndexOf(L"Keep");
    std::vector<std::wstring> asked;
    bool answer = false;
    const auto confirm = [&](std::wstring_view question) {
        asked.emplace_back(question);
        return answer;
    };
    const auto exists = [&](const wchar_t* file) { return fs::exists(root_ / "Presets" / file); };

    // Nothing selected (the panel deselects the combo when settings change), or "Default": nothing
    // is deleted and nobody is asked, although a current preset exists.
    EXPECT_FALSE(DeleteSelectedPreset(store_, entries, -1, confirm));
    EXPECT_FALSE(DeleteSelectedPreset(store_, entries, 0, confirm));
    // An entry that is not the current preset is not the store's to delete.
    EXPECT_FALSE(DeleteSelectedPreset(store_, entries, keep, confirm));
    EXPECT_TRUE(asked.empty());
    // No keeps it.
    EXPECT_FALSE(DeleteSelectedPreset(store_, entries, portrait, confirm));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], DeletePresetQuestion(L"Portrait"));
    EXPECT_NE(asked[0].find(L"Portrait"), std::wstring::npos);
    EXPECT_TRUE(exists(L"Portrait.preset"));
    EXPECT_EQ(store_.GetCurrentName(), L"Portrait.preset");
    // Yes deletes that one file.
    answer = true;
    EXPECT_TRUE(DeleteSelectedPreset(store_, entries, portrait, confirm));
    EXPECT_FALSE(exists(L"Portrait.preset"));
    EXPECT_TRUE(exists(L"Keep.preset"));
    EXPECT_TRUE(store_.GetCurrentName().empty());
    EXPECT_EQ(IndexOf(L"Portrait"), -1);
}

}  // namespace
