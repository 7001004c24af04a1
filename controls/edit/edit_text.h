// Text rules shared by the numeric edits: set membership, the first of a set in a text, the
// leading number of a text read as the C runtime's atof reads it with '.' as the decimal point,
// and the candidate text a typed character would change (the text with the selection removed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr wchar_t kBackspace = 8;

bool IsCharInSet(wchar_t character, std::wstring_view set);
// The text position of the first set character found, trying the set's characters in order; -1
// when none occurs.
int32_t FindAnyOf(std::wstring_view text, std::wstring_view set);
// 0 when the text does not start with a number (after white space).
double ParseLeadingNumber(std::wstring_view text);
// The leading hexadecimal integer (after white space and an optional sign), 0 when there is none.
double ParseLeadingHex(std::wstring_view text);

// selectionStart..selectionEnd in either order; positions beyond the text are clipped to it.
struct EditSelection {
    int32_t start = 0;
    int32_t end = 0;
};
std::wstring TextWithoutSelection(std::wstring_view text, EditSelection selection);
// The lower end of the selection, clipped to the text.
int32_t SelectionStart(std::wstring_view text, EditSelection selection);

std::wstring WidenAscii(std::string_view text);
