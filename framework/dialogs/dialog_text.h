// Texts the frame dialogs show, pulled out of their windows: the zoom as a percentage and the title
// that carries it, and the copy of a tooltip text into the fixed buffer a tooltip request hands in,
// which always leaves room for the terminator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "%d%%" of the zoom x 100, truncated: 0.5 gives "50%", 1/3 "33%".
std::wstring ZoomPercentText(double zoom);
// The title followed by " [" + ZoomPercentText + "]".
std::wstring ZoomTitleText(std::wstring_view title, double zoom);

// The tooltip structures' text buffers hold 80 characters, the terminator included.
inline constexpr std::size_t kTooltipTextCapacity = 80;

// Copies at most capacity - 1 characters of `text` and a terminator; gives the characters copied.
// Nothing is written into a buffer of capacity 0.
template <class Char>
std::size_t CopyTooltipText(std::basic_string_view<Char> text, Char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    const std::size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(buffer, count);
    buffer[count] = Char{};
    return count;
}
