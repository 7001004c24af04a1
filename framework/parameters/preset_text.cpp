#include "framework/parameters/preset_text.h"

#include <string>
#include <vector>

#include "framework/parameters/text_number.h"

namespace {

// A value shown in a message is cut here: a noise sample's line runs to 100,000 characters.
constexpr std::size_t kShownValueLength = 40;

struct PresetLine {
    std::size_t number = 0;
    std::string_view key;
    std::string_view value;
};

struct SplitText {
    std::string_view firstLine;
    std::vector<PresetLine> lines;  // the further lines that are not blank
};

// The whole stream, or false when it holds more than kMaxPresetBytes or cannot be read.
bool ReadBounded(std::istream& stream, std::string& text, PresetProblem& problem) {
    char buffer[16384];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > kMaxPresetBytes) {
            problem.kind = EPresetProblem::TooLarge;
            return false;
        }
    }
    if (stream.bad()) problem.kind = EPresetProblem::CannotRead;
    return !stream.bad();
}

// The key runs to the next colon, blank or tab; the value starts after any further colons, blanks
// and tabs and ends at the last character that is not a blank or tab.
PresetLine SplitLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t keyStart = at;
    while (at < line.size() && line[at] != ':' && !IsBlank(line[at])) ++at;
    const std::string_view key = line.substr(keyStart, at - keyStart);
    while (at < line.size() && (line[at] == ':' || IsBlank(line[at]))) ++at;
    return {0, key, TrimBlanks(line.substr(at))};
}

// The first line and the other lines that are not blank; false when a line is longer than allowed.
// Lines may end in CR LF, and the text may start with a UTF-8 byte order mark (an editor's).
bool SplitLines(std::string_view text, SplitText& split, PresetProblem& problem) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() > kMaxPresetLineLength) {
            problem.kind = EPresetProblem::TooLarge;
            problem.line = number;
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1) {
            split.firstLine = TrimBlanks(line);
            continue;
        }
        PresetLine parts = SplitLine(line);
        parts.number = number;
        if (!parts.key.empty() || !parts.value.empty()) split.lines.push_back(parts);
    }
    return true;
}

std::string Shown(std::string_view text) {
    if (text.size() <= kShownValueLength) return std::string(text);
    return std::string(text.substr(0, kShownValueLength)) + "...";
}

// False, with the problem, as soon as a line names no parameter or its parameter refuses the value;
// the set is then half-read.
bool ApplyLines(const std::vector<PresetLine>& lines, CParameterSet& set, PresetProblem& problem) {
    set.ResetToDefaults(true);
    for (const PresetLine& line : lines) {
        CGenericParameter* parameter = line.key.empty() ? nullptr : set.FindParameter(line.key);
        EPresetProblem kind = EPresetProblem::None;
        if (!parameter) kind = EPresetProblem::UnknownName;
        else if (line.value.empty()) kind = EPresetProblem::BadValue;
        else if (const int read = parameter->ReadPresetText(line.value); read != kParamOk)
            kind = read == kParamOutOfRange ? EPresetProblem::OutOfRange : EPresetProblem::BadValue;
        if (kind == EPresetProblem::None) continue;
        problem.kind = kind;
        problem.line = line.number;
        problem.key = Shown(line.key);
        problem.value = Shown(line.value);
        return false;
    }
    return true;
}

// Bytes as the user's characters: ASCII as it is, anything else as a question mark, since a damaged
// file holds no known encoding.
std::wstring Widened(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        wide += byte >= 32 && byte < 127 ? static_cast<wchar_t>(byte) : L'?';
    }
    return wide;
}

}  // namespace

int ReadPreset(std::istream& stream, CParameterSet& set, PresetProblem* problem) {
    PresetProblem found;
    found.setName = set.GetName();
    const auto refuse = [&] {
        if (problem) *problem = found;
        return kPresetUnreadable;
    };
    if (!stream) {
        found.kind = EPresetProblem::CannotRead;
        return refuse();
    }
    std::string text;
    SplitText split;
    if (!ReadBounded(stream, text, found) || !SplitLines(text, split, found)) return refuse();
    if (split.firstLine != set.GetName()) {
        found.kind = EPresetProblem::NotThisSet;
        found.line = 1;
        found.key = Shown(split.firstLine);
        return refuse();
    }
    // A trial on a copy first, so that a damaged line leaves the set as it was.
    CParameterSet trial(set);
    if (!ApplyLines(split.lines, trial, found)) return refuse();
    ApplyLines(split.lines, set, found);
    if (problem) *problem = PresetProblem{};
    return kPresetOk;
}

std::wstring DescribePresetProblem(const PresetProblem& problem) {
    const std::wstring line = L"Line " + std::to_wstring(problem.line);
    switch (problem.kind) {
        case EPresetProblem::None:
            return {};
        case EPresetProblem::CannotRead:
            return L"The file cannot be opened or read.";
        case EPresetProblem::TooLarge:
            return problem.line == 0 ? L"The file is larger than a preset can be."
                                     : line + L" is longer than a preset's line can be.";
        case EPresetProblem::NotThisSet:
            return problem.key.empty() ? L"The file does not start with \"" + Widened(problem.setName) +
                                             L"\": it is not a preset of this filter, or it is damaged."
                                       : L"The file starts with \"" + Widened(problem.key) + L"\", not \"" +
                                             Widened(problem.setName) +
                                             L"\": it is not a preset of this filter, or it is damaged.";
        case EPresetProblem::UnknownName:
            return line + L" names no setting of this filter: \"" + Widened(problem.key) + L"\".";
        case EPresetProblem::BadValue:
            return problem.value.empty() ? line + L" gives no value for " + Widened(problem.key) + L"."
                                         : line + L": \"" + Widened(problem.value) + L"\" is not a value for " +
                                               Widened(problem.key) + L".";
        case EPresetProblem::OutOfRange:
            return line + L": " + Widened(problem.value) + L" is out of range for " + Widened(problem.key) + L".";
    }
    return {};
}
