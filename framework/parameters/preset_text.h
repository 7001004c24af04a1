// Reading a parameter set from preset text. Lines are "<key> : <value>" with blanks and tabs
// allowed around each part; the key names a parameter exactly, unknown keys (the set name on the
// first line) are skipped. Reading is all or nothing: text that is too long, has an over-long line,
// or holds a value that its parameter cannot read changes no parameter.
#pragma once

#include <cstddef>
#include <istream>

#include "framework/parameters/parameter_set.h"

// The longest preset the filter writes holds an 80 x 80 BGRA sample at up to four characters a
// byte: about 100,000 characters on one line. The limits leave room for hand-edited files.
inline constexpr std::size_t kMaxPresetLineLength = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPresetBytes = std::size_t{2} << 20;

inline constexpr int kPresetOk = 0;
inline constexpr int kPresetUnreadable = -1;

// Resets every flagged parameter to its default, then sets each parameter that a line names.
// 0; or -1 with no parameter changed when the stream has already failed or the text is damaged.
int ReadPreset(std::istream& stream, CParameterSet& set);
