// Decimal numbers in preset text, read with overflow checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Blanks and tabs: what separates words on a preset line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
std::string_view TrimBlanks(std::string_view text);

struct ParsedNumber {
    int64_t value = 0;
    std::size_t length = 0;  // characters taken, sign included
};

// The decimal number at the start of `text` (an optional sign, then digits); nothing when there are
// no digits or the number leaves [minimum, maximum].
std::optional<ParsedNumber> ParseDecimal(std::string_view text, int64_t minimum, int64_t maximum);
