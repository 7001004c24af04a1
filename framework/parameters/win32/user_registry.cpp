// The current user's registry branch through the wide Win32 API.
#include <windows.h>

#include <string>

#include "framework/parameters/registry.h"

namespace {

const wchar_t kProductsKey[] = L"Software\\Brimfold";

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// An open key, closed by its destructor.
class CKeyHandle {
public:
    CKeyHandle() = default;
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    ~CKeyHandle() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* Receive() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class CUserKey final : public IRegistryKey {
public:
    std::optional<RegistryValue> Read(std::string_view name) const override {
        BYTE buffer[kMaxRegistryValueBytes];
        DWORD type = REG_NONE;
        DWORD size = sizeof buffer;
        if (RegQueryValueExW(key_.Get(), Widen(name).c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return RegistryValue{type, std::vector<uint8_t>(buffer, buffer + size)};
    }

    bool Write(std::string_view name, uint32_t type, std::span<const uint8_t> bytes) override {
        return RegSetValueExW(key_.Get(), Widen(name).c_str(), 0, type, bytes.data(),
                              static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    }

    CKeyHandle& Handle() { return key_; }

private:
    CKeyHandle key_;
};

class CUserRegistry final : public IRegistryStore {
public:
    std::unique_ptr<IRegistryKey> Open(std::string_view setName, bool forWriting) override {
        CKeyHandle products;
        auto key = std::make_unique<CUserKey>();
        const std::wstring subKey = Widen(setName);
        if (forWriting) {
            const REGSAM access = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                products.Receive(), nullptr) != ERROR_SUCCESS ||
                RegCreateKeyExW(products.Get(), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                key->Handle().Receive(), nullptr) != ERROR_SUCCESS)
                return nullptr;
        } else {
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductsKey, 0, KEY_READ, products.Receive()) != ERROR_SUCCESS ||
                RegOpenKeyExW(products.Get(), subKey.c_str(), 0, KEY_READ, key->Handle().Receive()) != ERROR_SUCCESS)
                return nullptr;
        }
        return key;
    }
};

}  // namespace

IRegistryStore& UserRegistry() {
    static CUserRegistry registry;
    return registry;
}
