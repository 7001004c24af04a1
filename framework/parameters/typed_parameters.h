// The three value parameters the framework offers: boolean, integer with a range, and colour with a
// range. Each keeps its value as a 4-byte REG_DWORD; a stored value of any other type or size reads
// as missing (-1) and changes nothing.
#pragma once

#include <cstdint>

#include "framework/parameters/generic_parameter.h"

class CBooleanParameter final : public CGenericParameter {
public:
    explicit CBooleanParameter(bool defaultValue = false);

    void WriteText(std::ostream& stream) const override;
    // "True" or "False"; any other text changes nothing. Always 0.
    int ReadText(std::string_view text) override;
    // "True" or "False"; anything else -1.
    int ReadPresetText(std::string_view text) override;
    // True exactly when the stored value is 1.
    int RegRead(const IRegistryKey& key) override;
    int RegWrite(IRegistryKey& key) const override;

    void SetBoolean(bool value) override { value_ = value; }
    void SetInteger(int32_t value) override { value_ = value != 0; }
    bool GetBoolean() const override { return value_; }
    int32_t GetInteger() const override { return value_ ? 1 : 0; }
    CGenericParameter& AssignBoolean(bool value) override;

    std::unique_ptr<CGenericParameter> Clone() const override;
    void CopyTo(CGenericParameter& other) const override;
    bool Equals(const CGenericParameter& other) const override;
    void Reset() override { value_ = default_; }

    bool GetDefault() const { return default_; }

private:
    bool value_;
    bool default_;
};

class CIntegerParameter final : public CGenericParameter {
public:
    // The value starts at the default, stored through the clamping setter.
    CIntegerParameter(int32_t defaultValue, int32_t minimum, int32_t maximum);

    void WriteText(std::ostream& stream) const override;
    // The decimal number at the start of the text (leading blanks and a sign allowed; 0 when there
    // is none), not range-tested: 0. A number beyond 32 bits: -1, nothing changed.
    int ReadText(std::string_view text) override;
    // The whole text one decimal number (a sign allowed), else -1; outside [minimum, maximum] -2.
    int ReadPresetText(std::string_view text) override;
    // Not range-tested; the getter clamps.
    int RegRead(const IRegistryKey& key) override;
    int RegWrite(IRegistryKey& key) const override;

    void SetInteger(int32_t value) override;
    int32_t GetInteger() const override;
    CGenericParameter& AssignInteger(int32_t value) override;

    std::unique_ptr<CGenericParameter> Clone() const override;
    // Copies value, minimum, maximum and default.
    void CopyTo(CGenericParameter& other) const override;
    bool Equals(const CGenericParameter& other) const override;
    void Reset() override { value_ = default_; }

    int32_t GetStoredValue() const { return value_; }  // unclamped, as read or assigned
    int32_t GetMinimum() const { return minimum_; }
    int32_t GetMaximum() const { return maximum_; }
    int32_t GetDefault() const { return default_; }

private:
    int32_t value_;
    int32_t minimum_;
    int32_t maximum_;
    int32_t default_;
};

// Colours are packed with red in byte 0, green 1, blue 2 and alpha 3; the range compares the packed
// values unsigned.
class CColorParameter final : public CGenericParameter {
public:
    CColorParameter(uint32_t defaultValue, uint32_t minimum = 0, uint32_t maximum = 0xFFFFFFFFu);

    // "Red r Green g Blue b"; alpha is not written.
    void WriteText(std::ostream& stream) const override;
    // Components modulo 256, alpha 0. A missing or misplaced word or number: -1, nothing changed;
    // outside the range: the default and -2.
    int ReadText(std::string_view text) override;
    // Exactly the six words WriteText writes, components 0..255, else -1; outside the range -2 with
    // nothing changed.
    int ReadPresetText(std::string_view text) override;
    // Outside the range: the default and -2.
    int RegRead(const IRegistryKey& key) override;
    int RegWrite(IRegistryKey& key) const override;

    void SetColor(uint32_t color) override { value_ = color; }
    uint32_t GetColor() const override { return value_; }
    CGenericParameter& AssignColor(uint32_t color) override;

    std::unique_ptr<CGenericParameter> Clone() const override;
    bool Equals(const CGenericParameter& other) const override;
    void Reset() override { value_ = default_; }

    uint32_t GetDefault() const { return default_; }

private:
    bool InRange(uint32_t color) const { return color >= minimum_ && color <= maximum_; }

    uint32_t value_;
    uint32_t minimum_;
    uint32_t maximum_;
    uint32_t default_;
};
