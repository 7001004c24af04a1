#include "controls/edit/edit_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

bool IsCharInSet(wchar_t character, std::wstring_view set) { return set.find(character) != std::wstring_view::npos; }

int32_t FindAnyOf(std::wstring_view text, std::wstring_view set) {
    for (const wchar_t candidate : set) {
        const size_t found = text.find(candidate);
        if (found != std::wstring_view::npos) return static_cast<int32_t>(found);
    }
    return -1;
}

namespace {

// The ASCII prefix of the text after leading white space; a wider character ends it.
std::string AsciiAfterSpace(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] < 128 && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string ascii;
    for (; i < text.size() && text[i] > 0 && text[i] < 128; ++i) ascii.push_back(static_cast<char>(text[i]));
    return ascii;
}

}  // namespace

double ParseLeadingNumber(std::wstring_view text) {
    std::string ascii = AsciiAfterSpace(text);
    // from_chars takes no '+', which atof does.
    size_t start = 0;
    if (!ascii.empty() && ascii[0] == '+') start = 1;
    if (start < ascii.size() && ascii[start] == '-' && start == 1) return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data() + start, ascii.data() + ascii.size(), value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

double ParseLeadingHex(std::wstring_view text) {
    const std::string ascii = AsciiAfterSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
    if (i + 1 < ascii.size() && ascii[i] == '0' && (ascii[i + 1] == 'x' || ascii[i + 1] == 'X') && i + 2 < ascii.size() &&
        std::isxdigit(static_cast<unsigned char>(ascii[i + 2]))) {
        i += 2;
    }
    double value = 0.0;
    for (; i < ascii.size() && std::isxdigit(static_cast<unsigned char>(ascii[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ascii[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return negative ? -value : value;
}

int32_t SelectionStart(std::wstring_view text, EditSelection selection) {
    const int32_t size = static_cast<int32_t>(text.size());
    return std::clamp(std::min(selection.start, selection.end), 0, size);
}

std::wstring TextWithoutSelection(std::wstring_view text, EditSelection selection) {
    const int32_t size = static_cast<int32_t>(text.size());
    const int32_t low = SelectionStart(text, selection);
    const int32_t high = std::clamp(std::max(selection.start, selection.end), 0, size);
    std::wstring candidate(text.substr(0, static_cast<size_t>(low)));
    candidate.append(text.substr(static_cast<size_t>(high)));
    return candidate;
}

std::wstring WidenAscii(std::string_view text) { return std::wstring(text.begin(), text.end()); }
