// Reading a parameter set from preset text. The first line is the set's name; each further line is
// "<key> : <value>" with blanks and tabs allowed around each part, the key naming a parameter
// exactly. Reading is all or nothing: text that is too long, has an over-long line, does not start
// with the set's name, has a line naming no parameter of the set, or holds a value that its
// parameter does not take in full and in range (ReadPresetText) changes no parameter. Blank lines
// are skipped; parameters that no line names take their defaults.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "framework/parameters/parameter_set.h"

// The longest preset the filter writes holds an 80 x 80 BGRA sample at up to four characters a
// byte: about 100,000 characters on one line. The limits leave room for hand-edited files.
inline constexpr std::size_t kMaxPresetLineLength = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPresetBytes = std::size_t{2} << 20;

inline constexpr int kPresetOk = 0;
inline constexpr int kPresetUnreadable = -1;

// Why a preset was refused, for the user.
enum class EPresetProblem {
    None,
    CannotRead,     // the file cannot be opened or read
    TooLarge,       // over kMaxPresetBytes, or a line over kMaxPresetLineLength
    NotThisSet,     // the first line is not the set's name
    UnknownName,    // a line names no parameter of the set
    BadValue,       // a value its parameter cannot read (or none at all)
    OutOfRange,     // a value outside its parameter's range
};

struct PresetProblem {
    EPresetProblem kind = EPresetProblem::None;
    std::size_t line = 0;  // counted from 1; 0 for the text as a whole
    std::string key;       // the line's key, or the first line for NotThisSet
    std::string value;     // the line's value, cut to a length a message can show
    std::string setName;
};

// Resets every flagged parameter to its default, then sets each parameter that a line names.
// 0; or -1 with no parameter changed when the stream has already failed or the text is damaged,
// and then `problem` (when given) says why.
int ReadPreset(std::istream& stream, CParameterSet& set, PresetProblem* problem = nullptr);

// One or two plain sentences for the user on why the preset was refused.
std::wstring DescribePresetProblem(const PresetProblem& problem);
