// The about box's version block, read from a module's file: the module's own file, named from its
// handle (ModuleFilePath), never its bare name, which the loader would look for along its search
// path and might find elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The file's version block as GetFileVersionInfoW gives it; empty when it has none or cannot be read.
std::vector<uint8_t> ReadVersionBlock(const std::filesystem::path& file);
// The block of the module holding this code.
std::vector<uint8_t> ReadModuleVersionBlock();
