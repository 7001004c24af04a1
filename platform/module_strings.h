// Reads a string resource of a loaded module. Only Windows modules carry string tables; elsewhere
// there is never such a string.
#pragma once

#include <string>

namespace platform {

using ModuleHandle = void*;

// The string `id` of `module` as UTF-8; false when the module is null or has no such string.
bool LoadModuleString(ModuleHandle module, unsigned id, std::string& text);

}  // namespace platform
