#include "framework/parameters/registry.h"

namespace {

class CMemoryKey final : public IRegistryKey {
public:
    CMemoryKey(CMemoryRegistry::Values& values, bool writable) : values_(values), writable_(writable) {}

    std::optional<RegistryValue> Read(std::string_view name) const override {
        const auto found = values_.find(name);
        if (found == values_.end() || found->second.bytes.size() > kMaxRegistryValueBytes) return std::nullopt;
        return found->second;
    }

    bool Write(std::string_view name, uint32_t type, std::span<const uint8_t> bytes) override {
        if (!writable_) return false;
        values_[std::string(name)] = RegistryValue{type, {bytes.begin(), bytes.end()}};
        return true;
    }

private:
    CMemoryRegistry::Values& values_;
    bool writable_;
};

}  // namespace

std::unique_ptr<IRegistryKey> CMemoryRegistry::Open(std::string_view setName, bool forWriting) {
    if (forWriting && readOnly_) return nullptr;
    if (!forWriting && !HasKey(setName)) return nullptr;
    return std::make_unique<CMemoryKey>(KeyValues(setName), !readOnly_);
}

CMemoryRegistry::Values& CMemoryRegistry::KeyValues(std::string_view setName) {
    auto found = keys_.find(setName);
    if (found == keys_.end()) found = keys_.emplace(std::string(setName), Values{}).first;
    return found->second;
}
