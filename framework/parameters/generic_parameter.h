// A typed setting of a command or dialog. Each parameter shows its value as one preset line, reads
// the value back from text, and keeps it as a registry value named like the parameter. Getters and
// setters of a kind the class does not hold do nothing (getters give 0 or false).
// Results: 0 accepted; -1 missing or unreadable (nothing changed); -2 out of range (the default was
// taken). A parameter that cannot read its text changes nothing, so a preset can be tried first.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "framework/parameters/registry.h"

inline constexpr int kParamOk = 0;
inline constexpr int kParamUnreadable = -1;
inline constexpr int kParamOutOfRange = -2;

inline constexpr int32_t kPresetFlagWritten = 3;  // written to presets, reset with them

enum EParameterKind : int32_t {
    keParamKindValue = 1,
    keParamKindColor = 2,
};

class CGenericParameter {
public:
    CGenericParameter() : name_("generic param") {}
    virtual ~CGenericParameter() = default;

    // The preset line: a tab, the name, " : ", the value text and a line end. Nothing by default.
    virtual void WriteText(std::ostream& stream) const {}
    // The value text of a preset line, without the name.
    virtual int ReadText(std::string_view text) { return kParamUnreadable; }
    // The value text of a preset line, read strictly, as presets are: the whole text must be a value
    // of the form WriteText writes, in range. 0; -1 when it is no such value, -2 when it is out of
    // range; either way nothing changed. By default ReadText's answer.
    virtual int ReadPresetText(std::string_view text) { return ReadText(text); }
    virtual int RegRead(const IRegistryKey& key) { return kParamOk; }
    // 0, or -1 when the value cannot be written.
    virtual int RegWrite(IRegistryKey& key) const { return kParamOk; }

    virtual void SetText(std::string_view text) {}
    virtual void SetColor(uint32_t color) {}
    virtual void SetBoolean(bool value) {}
    virtual void SetInteger(int32_t value) {}
    virtual uint32_t GetColor() const { return 0; }
    virtual bool GetBoolean() const { return false; }
    virtual int32_t GetInteger() const { return 0; }

    // A new parameter of the same class with the same name, flags, type, kind and values.
    virtual std::unique_ptr<CGenericParameter> Clone() const;
    // Copies the value fields into `other` when it is of the same class.
    virtual void CopyTo(CGenericParameter& other) const {}

    // Assignment forms: the integer form stores without clamping.
    virtual CGenericParameter& AssignColor(uint32_t color) { return *this; }
    virtual CGenericParameter& AssignBoolean(bool value) { return *this; }
    virtual CGenericParameter& AssignInteger(int32_t value) { return *this; }

    virtual bool Equals(const CGenericParameter& other) const { return false; }
    virtual void Reset() {}

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int32_t GetPresetFlag() const { return presetFlag_; }
    void SetPresetFlag(int32_t flag) { presetFlag_ = flag; }
    uint32_t GetRegistryType() const { return registryType_; }
    EParameterKind GetKind() const { return kind_; }

protected:
    CGenericParameter(std::string defaultName, uint32_t registryType, EParameterKind kind)
        : name_(std::move(defaultName)), registryType_(registryType), kind_(kind) {}
    CGenericParameter(const CGenericParameter&) = default;
    CGenericParameter& operator=(const CGenericParameter&) = default;

    // The start of every preset line: a tab, the name and " : ".
    void WriteKey(std::ostream& stream) const;

private:
    std::string name_;
    int32_t presetFlag_ = kPresetFlagWritten;
    uint32_t registryType_ = keRegNone;
    EParameterKind kind_ = keParamKindValue;
};
