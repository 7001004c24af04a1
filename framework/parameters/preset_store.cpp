#include "framework/parameters/preset_store.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <system_error>


namespace fs = std::filesystem;

namespace {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

bool EndsWithPresetExtension(std::wstring_view name, bool ignoreCase) {
    if (name.size() < kPresetExtension.size()) return false;
    const std::wstring_view tail = name.substr(name.size() - kPresetExtension.size());
    return ignoreCase ? EqualsIgnoringCase(tail, kPresetExtension) : tail == kPresetExtension;
}

// Windows opens these names as devices whatever extension follows them, and blanks before the
// extension do not change that.
bool IsDeviceName(std::wstring_view name) {
    std::wstring_view stem = name.substr(0, std::min(name.find(L'.'), name.size()));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    static constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const std::wstring_view device : kDevices)
        if (EqualsIgnoringCase(stem, device)) return true;
    if (stem.size() != 4) return false;
    const wchar_t digit = stem[3];
    const bool numbered = (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return numbered && (EqualsIgnoringCase(stem.substr(0, 3), L"COM") || EqualsIgnoringCase(stem.substr(0, 3), L"LPT"));
}

}  // namespace

std::wstring PresetFileName(std::wstring_view enteredName) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!enteredName.empty() && blank(enteredName.front())) enteredName.remove_prefix(1);
    while (!enteredName.empty() && blank(enteredName.back())) enteredName.remove_suffix(1);
    std::wstring name(enteredName);
    if (!EndsWithPresetExtension(name, false)) name += kPresetExtension;
    return name;
}

bool IsValidPresetFileName(std::wstring_view fileName) {
    if (!EndsWithPresetExtension(fileName, false)) return false;
    const std::wstring_view base = fileName.substr(0, fileName.size() - kPresetExtension.size());
    if (base.empty() || base == L"." || base == L"..") return false;
    static constexpr std::wstring_view kForbidden = L"\\/:*?\"<>|";
    for (const wchar_t c : fileName)
        if (c < 32 || kForbidden.find(c) != std::wstring_view::npos) return false;
    return !IsDeviceName(fileName);
}

CPresetStore::CPresetStore(fs::path folder, PresetMessageSink messages)
    : folder_(std::move(folder)), messages_(std::move(messages)) {}

fs::path CPresetStore::GetPresetsFolder() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    return folder_;
}

std::optional<std::wstring> PresetEntryName(const fs::path& folder, const fs::path& entry) {
    const std::wstring name = entry.filename().wstring();
    if (!EndsWithPresetExtension(name, true)) return std::nullopt;
    // A name another system allows may hold a drive colon or a backslash ("a:b.preset"): the
    // entry's path, the folder joined with it, then names another file (or the part after the
    // colon), which cannot be loaded, and neither can a name ChoosePreset refuses.
    const std::wstring base = name.substr(0, name.size() - kPresetExtension.size());
    if (folder / name != entry || !IsValidPresetFileName(base + std::wstring(kPresetExtension))) return std::nullopt;
    return base;
}

std::vector<std::wstring> CPresetStore::ListPresets() const {
    std::vector<std::wstring> names;
    std::error_code error;
    const fs::path folder = GetPresetsFolder();
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_directory(typeError)) continue;
        if (std::optional<std::wstring> name = PresetEntryName(folder, entry->path())) names.push_back(std::move(*name));
    }
    return names;
}

CPresetStore::ComboEntries CPresetStore::GetComboEntries() const {
    ComboEntries entries;
    entries.names.emplace_back(kDefaultPresetEntry);
    for (std::wstring& name : ListPresets()) entries.names.push_back(std::move(name));
    if (currentName_.size() >= kPresetExtension.size()) {
        const std::wstring_view current =
            std::wstring_view(currentName_).substr(0, currentName_.size() - kPresetExtension.size());
        for (std::size_t index = 1; index < entries.names.size(); ++index)
            if (EqualsIgnoringCase(entries.names[index], current)) {
                entries.selected = static_cast<int>(index);
                break;
            }
    }
    return entries;
}

int CPresetStore::LoadPresetFile(const fs::path& path, CParameterSet& set) const {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxPresetBytes) return kPresetUnreadable;
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) return kPresetUnreadable;
    return ReadPreset(stream, set);
}

int CPresetStore::ChoosePreset(std::wstring_view name, CParameterSet& set) {
    const std::wstring fileName = std::wstring(name) + std::wstring(kPresetExtension);
    const fs::path path = GetPresetsFolder() / fileName;
    if (!IsValidPresetFileName(fileName) || LoadPresetFile(path, set) != kPresetOk) {
        Tell(kCantLoadPresetText);
        return kPresetUnreadable;
    }
    currentName_ = fileName;
    currentPath_ = path;
    return kPresetOk;
}

void CPresetStore::ChooseDefault(CParameterSet& set) {
    set.ResetToDefaults(true);
    currentName_.clear();
    currentPath_.clear();
}

bool CPresetStore::PresetExists(std::wstring_view enteredName) const {
    const std::wstring fileName = PresetFileName(enteredName);
    std::error_code error;
    return IsValidPresetFileName(fileName) && fs::exists(GetPresetsFolder() / fileName, error);
}

int CPresetStore::SavePreset(std::wstring_view enteredName, const CParameterSet& set) {
    const std::wstring fileName = PresetFileName(enteredName);
    if (!IsValidPresetFileName(fileName)) {
        Tell(kBadPresetNameText);
        return kPresetBadName;
    }
    std::ostringstream text;
    set.WriteText(text);

    // Written beside the preset first, so that a failed write leaves an older preset of that name.
    const fs::path path = GetPresetsFolder() / fileName;
    fs::path partial = path;
    partial += L".partial";
    bool written = false;
    {
        std::ofstream stream(partial, std::ios::out | std::ios::trunc);
        if (stream.is_open()) {
            const std::string bytes = text.str();
            stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            stream.close();
            written = !stream.fail();
        }
    }
    std::error_code error;
    if (written) fs::rename(partial, path, error);
    if (!written || error) {
        fs::remove(partial, error);
        Tell(kCantSavePresetText);
        return kPresetCannotOpen;
    }
    currentName_ = fileName;
    currentPath_ = path;
    return kPresetOk;
}

bool CPresetStore::DeletePreset() {
    if (currentPath_.empty()) return false;
    std::error_code error;
    if (!fs::remove(currentPath_, error) || error) {
        Tell(kCantDeletePresetText);
        return false;
    }
    currentName_.clear();
    currentPath_.clear();
    return true;
}

void CPresetStore::Tell(std::wstring_view text) const {
    if (messages_) messages_(text);
}
