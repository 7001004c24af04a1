#include "controls/edit/edit_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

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

// The leading number as atof reads it, when there is one.
std::optional<double> ReadLeadingNumber(std::wstring_view text) {
    const std::string ascii = AsciiAfterSpace(text);
    // from_chars takes no '+', which atof does.
    size_t start = 0;
    if (!ascii.empty() && ascii[0] == '+') start = 1;
    if (start < ascii.size() && ascii[start] == '-' && start == 1) return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data() + start, ascii.data() + ascii.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

// "0", "-0" or "+0" after white space: digits typed after it would only be leading zeros.
bool IsLoneZero(std::wstring_view text) {
    std::string ascii = AsciiAfterSpace(text);
    if (!ascii.empty() && (ascii[0] == '+' || ascii[0] == '-')) ascii.erase(0, 1);
    return ascii == "0";
}

}  // namespace

double ParseLeadingNumber(std::wstring_view text) { return ReadLeadingNumber(text).value_or(0.0); }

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

bool HasLeadingNumber(std::wstring_view text) { return ReadLeadingNumber(text).has_value(); }

bool HasLeadingHex(std::wstring_view text) {
    const std::string ascii = AsciiAfterSpace(text);
    const size_t i = !ascii.empty() && (ascii[0] == '+' || ascii[0] == '-') ? 1 : 0;
    return i < ascii.size() && std::isxdigit(static_cast<unsigned char>(ascii[i]));
}

ETypedNumber ClassifyTypedNumber(std::wstring_view text, double minimum, double maximum, bool fractions) {
    if (!HasLeadingNumber(text)) return ETypedNumber::kNone;
    const double value = ParseLeadingNumber(text);
    std::wstring longer(text);
    const auto growsTo = [&](std::wstring_view suffix) {
        longer.resize(text.size());
        longer.append(suffix);
        const double next = ParseLeadingNumber(longer);
        return next != value && next >= minimum && next <= maximum;
    };
    if (!IsLoneZero(text)) {
        for (wchar_t digit = L'0'; digit <= L'9'; ++digit)
            if (growsTo(std::wstring_view(&digit, 1))) return ETypedNumber::kPartial;
    }
    if (fractions && text.find(L'.') == std::wstring_view::npos) {
        for (wchar_t digit = L'1'; digit <= L'9'; ++digit) {
            const wchar_t decimal[] = {L'.', digit};
            if (growsTo(std::wstring_view(decimal, 2))) return ETypedNumber::kPartial;
        }
    }
    return ETypedNumber::kComplete;
}

int32_t TypedNumberCommitDelay(ETypedNumber typed, int32_t completeDelay) {
    switch (typed) {
        case ETypedNumber::kNone: return 0;
        case ETypedNumber::kPartial: return std::max(completeDelay, kPartialNumberCommitDelay);
        case ETypedNumber::kComplete: return completeDelay;
    }
    return completeDelay;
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
