#include "framework/parameters/preset_text.h"

#include <string>
#include <vector>

#include "framework/parameters/text_number.h"

namespace {

struct PresetLine {
    std::string_view key;
    std::string_view value;
};

// The whole stream, or false when it holds more than kMaxPresetBytes or cannot be read.
bool ReadBounded(std::istream& stream, std::string& text) {
    char buffer[16384];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > kMaxPresetBytes) return false;
    }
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
    return {key, TrimBlanks(line.substr(at))};
}

// The text's lines that carry a key and a value; false when a line is longer than allowed. Lines
// may end in CR LF.
bool SplitLines(std::string_view text, std::vector<PresetLine>& lines) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() > kMaxPresetLineLength) return false;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const PresetLine parts = SplitLine(line);
        if (!parts.key.empty() && !parts.value.empty()) lines.push_back(parts);
    }
    return true;
}

// False as soon as a named parameter cannot read its value; the set is then half-read.
bool ApplyLines(const std::vector<PresetLine>& lines, CParameterSet& set) {
    set.ResetToDefaults(true);
    for (const PresetLine& line : lines) {
        CGenericParameter* parameter = set.FindParameter(line.key);
        if (parameter && parameter->ReadText(line.value) == kParamUnreadable) return false;
    }
    return true;
}

}  // namespace

int ReadPreset(std::istream& stream, CParameterSet& set) {
    if (!stream) return kPresetUnreadable;
    std::string text;
    std::vector<PresetLine> lines;
    if (!ReadBounded(stream, text) || !SplitLines(text, lines)) return kPresetUnreadable;
    // A trial on a copy first, so that a damaged line leaves the set as it was.
    CParameterSet trial(set);
    if (!ApplyLines(lines, trial)) return kPresetUnreadable;
    ApplyLines(lines, set);
    return kPresetOk;
}
