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
// Whether the text starts with a number that ParseLeadingNumber reads (or, for the second, a
// hexadecimal digit that ParseLeadingHex reads): an empty box or a lone sign holds none.
bool HasLeadingNumber(std::wstring_view text);
bool HasLeadingHex(std::wstring_view text);

// How far a number being typed has come: none yet (an empty box, a lone sign), partly typed (one
// more digit, or a decimal digit where fractions are allowed, still gives another number in
// [minimum, maximum], so "8" on its way to "80" in 0..100 is partly typed; the digits after a lone
// "0" do not count, since nobody types "05"), or complete ("80", "150" or "3" in 0..21 odd).
enum class ETypedNumber { kNone, kPartial, kComplete };
ETypedNumber ClassifyTypedNumber(std::wstring_view text, double minimum, double maximum, bool fractions);

// A partly typed number is committed only after this pause (or when the focus leaves, or on
// Enter), long enough for the next digit of a number being typed at a normal pace.
inline constexpr int32_t kPartialNumberCommitDelay = 1500;  // milliseconds
// The pause after which the commit timer commits the text: `completeDelay` for a complete number,
// at least kPartialNumberCommitDelay for a partly typed one, 0 (no commit by itself) for none.
int32_t TypedNumberCommitDelay(ETypedNumber typed, int32_t completeDelay);

// selectionStart..selectionEnd in either order; positions beyond the text are clipped to it.
struct EditSelection {
    int32_t start = 0;
    int32_t end = 0;
};
std::wstring TextWithoutSelection(std::wstring_view text, EditSelection selection);
// The lower end of the selection, clipped to the text.
int32_t SelectionStart(std::wstring_view text, EditSelection selection);

std::wstring WidenAscii(std::string_view text);
