#include "framework/parameters/typed_parameters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/parameters/text_number.h"

namespace {

// A 32-bit value as these parameters store it; anything but a 4-byte REG_DWORD is unreadable.
std::optional<uint32_t> ReadDword(const IRegistryKey& key, const std::string& name) {
    const std::optional<RegistryValue> value = key.Read(name);
    if (!value || value->type != keRegDword || value->bytes.size() != sizeof(uint32_t)) return std::nullopt;
    uint32_t result = 0;
    std::memcpy(&result, value->bytes.data(), sizeof result);
    return result;
}

int WriteDword(IRegistryKey& key, const CGenericParameter& parameter, uint32_t value) {
    std::array<uint8_t, sizeof value> bytes;
    std::memcpy(bytes.data(), &value, sizeof value);
    return key.Write(parameter.GetName(), parameter.GetRegistryType(), bytes) ? kParamOk : kParamUnreadable;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// "Red r Green g Blue b" packed into `color`: -1 for a missing or misplaced word or number. Plainly
// read, further words are ignored and components taken modulo 256; `whole`, the six words must be
// all, and a component beyond 0..255 gives -2.
int ReadColorWords(std::string_view text, bool whole, uint32_t& color) {
    static constexpr std::string_view kLabels[] = {"Red", "Green", "Blue"};
    const std::vector<std::string_view> words = SplitAtBlanks(text);
    if (words.size() < 6 || (whole && words.size() != 6)) return kParamUnreadable;
    color = 0;
    int result = kParamOk;
    for (int component = 0; component < 3; ++component) {
        if (words[2 * component] != kLabels[component]) return kParamUnreadable;
        const std::string_view digits = words[2 * component + 1];
        const std::optional<ParsedNumber> number = ParseDecimal(digits, kInt32Min, kInt32Max);
        if (!number || number->length != digits.size()) return kParamUnreadable;
        if (whole && (number->value < 0 || number->value > 255)) result = kParamOutOfRange;
        color |= uint32_t{static_cast<uint8_t>(number->value)} << (8 * component);
    }
    return result;
}

}  // namespace

// Boolean.

CBooleanParameter::CBooleanParameter(bool defaultValue)
    : CGenericParameter("Boolean Parameter", keRegDword, keParamKindValue), value_(defaultValue), default_(defaultValue) {}

void CBooleanParameter::WriteText(std::ostream& stream) const {
    WriteKey(stream);
    stream << (value_ ? "True" : "False") << '\n';
}

int CBooleanParameter::ReadText(std::string_view text) {
    if (text == "True") value_ = true;
    else if (text == "False") value_ = false;
    return kParamOk;
}

int CBooleanParameter::ReadPresetText(std::string_view text) {
    if (text != "True" && text != "False") return kParamUnreadable;
    value_ = text == "True";
    return kParamOk;
}

int CBooleanParameter::RegRead(const IRegistryKey& key) {
    const std::optional<uint32_t> stored = ReadDword(key, GetName());
    if (!stored) return kParamUnreadable;
    value_ = *stored == 1;
    return kParamOk;
}

int CBooleanParameter::RegWrite(IRegistryKey& key) const { return WriteDword(key, *this, value_ ? 1 : 0); }

CGenericParameter& CBooleanParameter::AssignBoolean(bool value) {
    value_ = value;
    return *this;
}

std::unique_ptr<CGenericParameter> CBooleanParameter::Clone() const { return std::make_unique<CBooleanParameter>(*this); }

void CBooleanParameter::CopyTo(CGenericParameter& other) const {
    if (auto* target = dynamic_cast<CBooleanParameter*>(&other)) target->value_ = value_;
}

bool CBooleanParameter::Equals(const CGenericParameter& other) const {
    const auto* that = dynamic_cast<const CBooleanParameter*>(&other);
    return that && that->value_ == value_;
}

// Integer.

CIntegerParameter::CIntegerParameter(int32_t defaultValue, int32_t minimum, int32_t maximum)
    : CGenericParameter("integer param", keRegDword, keParamKindValue),
      value_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      default_(defaultValue) {
    SetInteger(defaultValue);
}

void CIntegerParameter::WriteText(std::ostream& stream) const {
    WriteKey(stream);
    stream << value_ << '\n';
}

int CIntegerParameter::ReadText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    text.remove_prefix(start);
    const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (digits >= text.size() || text[digits] < '0' || text[digits] > '9') {
        value_ = 0;
        return kParamOk;
    }
    const std::optional<ParsedNumber> number = ParseDecimal(text, kInt32Min, kInt32Max);
    if (!number) return kParamUnreadable;
    value_ = static_cast<int32_t>(number->value);
    return kParamOk;
}

int CIntegerParameter::ReadPresetText(std::string_view text) {
    text = TrimBlanks(text);
    const std::optional<ParsedNumber> number =
        ParseDecimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (!number || number->length != text.size()) return kParamUnreadable;
    if (number->value < minimum_ || number->value > maximum_) return kParamOutOfRange;
    value_ = static_cast<int32_t>(number->value);
    return kParamOk;
}

int CIntegerParameter::RegRead(const IRegistryKey& key) {
    const std::optional<uint32_t> stored = ReadDword(key, GetName());
    if (!stored) return kParamUnreadable;
    value_ = static_cast<int32_t>(*stored);
    return kParamOk;
}

int CIntegerParameter::RegWrite(IRegistryKey& key) const {
    return WriteDword(key, *this, static_cast<uint32_t>(value_));
}

void CIntegerParameter::SetInteger(int32_t value) { value_ = std::clamp(value, minimum_, maximum_); }

int32_t CIntegerParameter::GetInteger() const { return std::clamp(value_, minimum_, maximum_); }

CGenericParameter& CIntegerParameter::AssignInteger(int32_t value) {
    value_ = value;
    return *this;
}

std::unique_ptr<CGenericParameter> CIntegerParameter::Clone() const { return std::make_unique<CIntegerParameter>(*this); }

void CIntegerParameter::CopyTo(CGenericParameter& other) const {
    if (auto* target = dynamic_cast<CIntegerParameter*>(&other)) {
        target->value_ = value_;
        target->minimum_ = minimum_;
        target->maximum_ = maximum_;
        target->default_ = default_;
    }
}

bool CIntegerParameter::Equals(const CGenericParameter& other) const {
    const auto* that = dynamic_cast<const CIntegerParameter*>(&other);
    return that && that->value_ == value_;
}

// Colour.

CColorParameter::CColorParameter(uint32_t defaultValue, uint32_t minimum, uint32_t maximum)
    : CGenericParameter("ColorParameter", keRegDword, keParamKindColor),
      value_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      default_(defaultValue) {}

void CColorParameter::WriteText(std::ostream& stream) const {
    WriteKey(stream);
    stream << "Red " << (value_ & 0xFF) << " Green " << ((value_ >> 8) & 0xFF) << " Blue " << ((value_ >> 16) & 0xFF)
           << '\n';
}

int CColorParameter::ReadText(std::string_view text) {
    uint32_t color = 0;
    const int read = ReadColorWords(text, false, color);
    if (read == kParamUnreadable) return read;
    if (!InRange(color)) {
        value_ = default_;
        return kParamOutOfRange;
    }
    value_ = color;
    return kParamOk;
}

int CColorParameter::ReadPresetText(std::string_view text) {
    uint32_t color = 0;
    const int read = ReadColorWords(text, true, color);
    if (read != kParamOk) return read;
    if (!InRange(color)) return kParamOutOfRange;
    value_ = color;
    return kParamOk;
}

int CColorParameter::RegRead(const IRegistryKey& key) {
    const std::optional<uint32_t> stored = ReadDword(key, GetName());
    if (!stored) return kParamUnreadable;
    if (!InRange(*stored)) {
        value_ = default_;
        return kParamOutOfRange;
    }
    value_ = *stored;
    return kParamOk;
}

int CColorParameter::RegWrite(IRegistryKey& key) const { return WriteDword(key, *this, value_); }

CGenericParameter& CColorParameter::AssignColor(uint32_t color) {
    value_ = color;
    return *this;
}

std::unique_ptr<CGenericParameter> CColorParameter::Clone() const { return std::make_unique<CColorParameter>(*this); }

bool CColorParameter::Equals(const CGenericParameter& other) const {
    const auto* that = dynamic_cast<const CColorParameter*>(&other);
    return that && that->GetKind() == GetKind() && that->value_ == value_;
}
