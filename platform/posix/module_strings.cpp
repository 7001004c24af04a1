#include "platform/module_strings.h"

namespace platform {

bool LoadModuleString(ModuleHandle, unsigned, std::string&) { return false; }

}  // namespace platform
