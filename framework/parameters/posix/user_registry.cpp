// Systems without a registry keep nothing: every set loads as on first use.
#include "framework/parameters/registry.h"

namespace {

class CNoRegistry final : public IRegistryStore {
public:
    std::unique_ptr<IRegistryKey> Open(std::string_view, bool) override { return nullptr; }
};

}  // namespace

IRegistryStore& UserRegistry() {
    static CNoRegistry registry;
    return registry;
}
