// Where parameter sets keep their values between runs: one key per set, one value per parameter.
// IRegistryStore opens a set's key; IRegistryKey reads and writes its values. UserRegistry() is the
// current user's "Software\Brimfold" branch on Windows; CMemoryRegistry holds keys in memory for
// systems without a registry and for tests. Value names are UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Registry value types as Windows numbers them.
enum ERegistryType : uint32_t {
    keRegNone = 0,
    keRegString = 1,
    keRegBinary = 3,
    keRegDword = 4,
};

// A value longer than this reads as unreadable; no parameter stores more.
inline constexpr std::size_t kMaxRegistryValueBytes = 64;

struct RegistryValue {
    uint32_t type = keRegNone;
    std::vector<uint8_t> bytes;
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class IRegistryKey {
public:
    virtual ~IRegistryKey() = default;
    // The value `name`; nothing when it is missing, unreadable or longer than kMaxRegistryValueBytes.
    virtual std::optional<RegistryValue> Read(std::string_view name) const = 0;
    virtual bool Write(std::string_view name, uint32_t type, std::span<const uint8_t> bytes) = 0;
};

class IRegistryStore {
public:
    virtual ~IRegistryStore() = default;
    // The key of the set `setName`; forWriting creates it when missing. Null when it cannot be
    // opened (for reading: when it does not exist).
    virtual std::unique_ptr<IRegistryKey> Open(std::string_view setName, bool forWriting) = 0;
};

// "Software\Brimfold" in the current user's branch on Windows; elsewhere a store that opens nothing.
IRegistryStore& UserRegistry();

// Keys in memory. Keys handed out write through to the store and must not outlive it.
class CMemoryRegistry final : public IRegistryStore {
public:
    using Values = std::map<std::string, RegistryValue, std::less<>>;

    std::unique_ptr<IRegistryKey> Open(std::string_view setName, bool forWriting) override;

    // Direct access for tests: the values of a key, created on first use.
    Values& KeyValues(std::string_view setName);
    bool HasKey(std::string_view setName) const { return keys_.find(setName) != keys_.end(); }
    // A store whose writes fail, as a key without write access does.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

private:
    std::map<std::string, Values, std::less<>> keys_;
    bool readOnly_ = false;
};
