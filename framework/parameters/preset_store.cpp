#include "framework/parameters/preset_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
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

// The file written beside a preset before it takes the preset's name.
constexpr std::wstring_view kPartialSuffix = L".partial";

// The system's words for an error, as the user's characters (its messages are ASCII).
std::wstring SystemReason(const std::error_code& error) {
    const std::string text = error.message();
    std::wstring wide;
    for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' '))
        wide.pop_back();
    return wide;
}

std::wstring SaveFailureText(std::wstring_view reason) {
    return std::wstring(kCantSavePresetText) + L"\n\n" + std::wstring(reason);
}

std::wstring WriteFailureReason(const fs::path& path, const std::error_code& error) {
    std::wstring reason = L"The file " + path.wstring() + L" could not be written";
    if (error) reason += L": " + SystemReason(error);
    return reason + L".";
}

}  // namespace

std::wstring LoadFailureText(const fs::path& path, const PresetProblem& problem) {
    return std::wstring(kCantLoadPresetText) + L"\n\n" + path.wstring() + L"\n\n" + DescribePresetProblem(problem);
}

bool IsReservedPresetName(std::wstring_view enteredName) {
    const std::wstring fileName = PresetFileName(enteredName);
    return EqualsIgnoringCase(std::wstring_view(fileName).substr(0, fileName.size() - kPresetExtension.size()),
                              kDefaultPresetEntry);
}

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

int CPresetStore::LoadPresetFile(const fs::path& path, CParameterSet& set, PresetProblem* problem) const {
    PresetProblem found;
    const auto refuse = [&](EPresetProblem kind) {
        found.kind = kind;
        if (problem) *problem = found;
        return kPresetUnreadable;
    };
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return refuse(EPresetProblem::CannotRead);
    if (size > kMaxPresetBytes) return refuse(EPresetProblem::TooLarge);
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) return refuse(EPresetProblem::CannotRead);
    return ReadPreset(stream, set, problem);
}

int CPresetStore::ChoosePreset(std::wstring_view name, CParameterSet& set) {
    const std::wstring fileName = std::wstring(name) + std::wstring(kPresetExtension);
    const fs::path path = GetPresetsFolder() / fileName;
    PresetProblem problem;
    problem.kind = EPresetProblem::CannotRead;
    if (!IsValidPresetFileName(fileName) || LoadPresetFile(path, set, &problem) != kPresetOk) {
        Tell(LoadFailureText(path, problem));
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

std::size_t CPresetStore::MaxNameLength() const {
    const std::size_t suffixes = kPresetExtension.size() + kPartialSuffix.size();
    const std::size_t byName = kMaxFileNameLength - suffixes;
    // The folder, a separator, the name and its suffixes.
    const std::size_t folder = folder_.wstring().size() + 1;
    const std::size_t byPath = folder + suffixes < kMaxPathLength ? kMaxPathLength - folder - suffixes : 0;
    return std::min(byName, byPath);
}

std::wstring CPresetStore::NameProblem(std::wstring_view enteredName) const {
    const std::wstring fileName = PresetFileName(enteredName);
    if (!IsValidPresetFileName(fileName)) return std::wstring(kBadPresetNameText);
    if (IsReservedPresetName(enteredName)) return std::wstring(kReservedPresetNameText);
    const std::size_t length = fileName.size() - kPresetExtension.size();
    const std::size_t longest = MaxNameLength();
    if (length > longest)
        return L"The name is too long: it has " + std::to_wstring(length) + L" characters, and a preset's name can have at most " +
               std::to_wstring(longest) + L" in this presets folder.";
    return {};
}

int CPresetStore::SavePreset(std::wstring_view enteredName, const CParameterSet& set) {
    std::wstring failure;
    const int result = WritePreset(enteredName, set, failure);
    if (result != kPresetOk) Tell(failure);
    return result;
}

int CPresetStore::WritePreset(std::wstring_view enteredName, const CParameterSet& set, std::wstring& failure) {
    const std::wstring fileName = PresetFileName(enteredName);
    if (std::wstring problem = NameProblem(enteredName); !problem.empty()) {
        // The plain name rules say all there is; the others are a reason to give after the title.
        failure = IsValidPresetFileName(fileName) ? SaveFailureText(problem) : problem;
        return kPresetBadName;
    }
    std::ostringstream text;
    set.WriteText(text);

    // Written beside the preset first, so that a failed write leaves an older preset of that name.
    const fs::path folder = GetPresetsFolder();
    const fs::path path = folder / fileName;
    fs::path partial = path;
    partial += kPartialSuffix;
    std::error_code error;
    {
        // The file calls leave the system's reason in errno.
        const auto systemError = [] {
            return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
        };
        errno = 0;
        std::ofstream stream(partial, std::ios::out | std::ios::trunc);
        if (!stream.is_open()) {
            error = systemError();
        } else {
            const std::string bytes = text.str();
            stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            stream.close();
            if (stream.fail()) error = systemError();
        }
    }
    if (!error) fs::rename(partial, path, error);
    if (error) {
        // Without the folder, say so: the system's reason for the file would only repeat it.
        std::error_code folderError;
        const bool folderThere = fs::is_directory(folder, folderError);
        std::error_code ignored;
        fs::remove(partial, ignored);
        failure = SaveFailureText(folderThere ? WriteFailureReason(path, error)
                                              : L"The presets folder " + folder.wstring() + L" cannot be made.");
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
