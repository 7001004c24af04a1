// The presets of a module: "<name>.preset" text files in one folder (beside the module, in
// "Presets"), listed for the presets combo, loaded into a parameter set, saved from one and deleted;
// and the current preset, the one last loaded or saved. Entered names become file names only when
// they name a plain file in that folder. Failures the user must hear of go to the message sink,
// which the dialog routes to a message box and tests record.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/parameters/parameter_set.h"
#include "framework/parameters/preset_text.h"

inline constexpr int kPresetCancelled = -1;    // the Save Preset dialog was cancelled
inline constexpr int kPresetCannotOpen = -2;   // the file could not be written
inline constexpr int kPresetBadName = -3;      // the name cannot be a preset file name

inline constexpr std::wstring_view kPresetExtension = L".preset";
inline constexpr std::wstring_view kDefaultPresetEntry = L"Default";

inline constexpr std::wstring_view kCantLoadPresetText = L"Can't load the selected preset";
inline constexpr std::wstring_view kCantDeletePresetText = L"Can't delete preset";
inline constexpr std::wstring_view kCantSavePresetText = L"Can't save preset";
inline constexpr std::wstring_view kBadPresetNameText =
    L"A preset name cannot be empty, \".\" or \"..\", a device name such as CON or NUL, or hold any of "
    L"\\ / : * ? \" < > | or control characters.";
inline constexpr std::wstring_view kReservedPresetNameText =
    L"\"Default\" is the presets list's entry for the default settings: choose another name for the preset.";
inline constexpr std::wstring_view kOverwritePresetText = L"File already exists.\nOverwrite?";

// The longest file name a folder takes, and the longest path the system's file calls take (without
// long-path support): a preset's file, and the file written beside it first, must fit both.
inline constexpr std::size_t kMaxFileNameLength = 255;
inline constexpr std::size_t kMaxPathLength = 259;

// The entered name trimmed of blanks at both ends, with ".preset" appended unless it already ends
// in exactly ".preset" (so "a.PRESET" becomes "a.PRESET.preset").
std::wstring PresetFileName(std::wstring_view enteredName);
// Whether a file name as PresetFileName gives it names a plain file in the presets folder: the part
// before ".preset" is not empty, "." or "..", nor a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9,
// CONIN$, CONOUT$, whatever follows a dot), and holds no separator, drive colon, control character
// or any of * ? " < > |.
bool IsValidPresetFileName(std::wstring_view fileName);
// Whether the entered name is the presets list's "Default" (ignoring case, as file names do).
bool IsReservedPresetName(std::wstring_view enteredName);

// The combo's name of a file the folder's listing gives as `entry` (the folder joined with the
// file's name): the name without its ".preset" (any case). Nothing for other files, and for a name
// that cannot be loaded: one ChoosePreset refuses, or one whose drive colon or backslash made the
// listing's path name another file ("a:b.preset" names "a:b.preset" on drive A).
std::optional<std::wstring> PresetEntryName(const std::filesystem::path& folder, const std::filesystem::path& entry);

// "Can't load the selected preset", the file's path and the reason, a paragraph each.
std::wstring LoadFailureText(const std::filesystem::path& path, const PresetProblem& problem);

using PresetMessageSink = std::function<void(std::wstring_view text)>;

class CPresetStore {
public:
    CPresetStore(std::filesystem::path folder, PresetMessageSink messages);

    // The presets folder, created when missing.
    std::filesystem::path GetPresetsFolder() const;

    // Names without ".preset" of the folder's files ending in ".preset" (any case), in listing order,
    // but for those that cannot be loaded (PresetEntryName).
    std::vector<std::wstring> ListPresets() const;
    // The combo's entries: "Default", then ListPresets; and the index of the current preset (compared
    // ignoring case), -1 when there is none or it is not listed.
    struct ComboEntries {
        std::vector<std::wstring> names;
        int selected = -1;
    };
    ComboEntries GetComboEntries() const;

    // Reads the file into the set: 0; -1 when it cannot be opened, is over the size limit or is
    // damaged (ReadPreset), and then no parameter changed and `problem` says why. Says nothing to
    // the user.
    int LoadPresetFile(const std::filesystem::path& path, CParameterSet& set, PresetProblem* problem = nullptr) const;
    // The combo's entry `name` (without ".preset"): loads it and makes it the current preset. A
    // failure says "Can't load the selected preset" with the file's path and why (LoadFailureText)
    // and gives -1; the parameters and the current preset stay as they were.
    int ChoosePreset(std::wstring_view name, CParameterSet& set);
    // The combo's "Default" entry: flagged parameters to their defaults, no current preset.
    void ChooseDefault(CParameterSet& set);

    // Why the entered name cannot be saved as a preset, for the user: kBadPresetNameText for a name
    // that is no plain file name (IsValidPresetFileName), kReservedPresetNameText for "Default", or
    // that it is too long for this folder. Empty when it can.
    std::wstring NameProblem(std::wstring_view enteredName) const;
    // The longest name (before ".preset") that fits this folder.
    std::size_t MaxNameLength() const;
    // Whether the file PresetFileName gives exists already (the Save Preset dialog asks before
    // overwriting it).
    bool PresetExists(std::wstring_view enteredName) const;
    // Writes the set's text as PresetFileName(enteredName) and makes it the current preset: 0. A
    // name NameProblem refuses gives -3, a file that cannot be written -2 (an existing preset of
    // that name is left as it was); both tell the user why.
    int SavePreset(std::wstring_view enteredName, const CParameterSet& set);
    // SavePreset without telling the user: on failure `failure` gets the whole message.
    int WritePreset(std::wstring_view enteredName, const CParameterSet& set, std::wstring& failure);
    // Deletes the current preset's file: true, and no current preset. False with no current preset,
    // or, telling the user "Can't delete preset", when the file cannot be deleted.
    bool DeletePreset();

    // The current preset's file name (with ".preset") and full path; empty when none.
    const std::wstring& GetCurrentName() const { return currentName_; }
    const std::filesystem::path& GetCurrentPath() const { return currentPath_; }
    // No preset is current: the settings are no longer a preset's.
    void ForgetCurrent() { SetCurrent({}, {}); }
    // The current preset as it was before (a cancelled dialog gives back the one it opened with).
    void SetCurrent(std::wstring name, std::filesystem::path path) {
        currentName_ = std::move(name);
        currentPath_ = std::move(path);
    }

    // A store that outlives its dialogs is given the message boxes of each one while it is open.
    void SetMessageSink(PresetMessageSink messages) { messages_ = std::move(messages); }
    bool HasMessageSink() const { return static_cast<bool>(messages_); }

private:
    void Tell(std::wstring_view text) const;

    std::filesystem::path folder_;
    PresetMessageSink messages_;
    std::wstring currentName_;
    std::filesystem::path currentPath_;
};
