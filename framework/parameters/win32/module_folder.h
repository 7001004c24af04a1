// Where the module's own files lie: the folder of the file this code was loaded from.
#pragma once

#include <filesystem>

// The file of the module (the .8bf, or the test program) holding this code, named from its handle
// so that no search path is asked; empty on failure.
std::filesystem::path ModuleFilePath();
// Its folder; empty on failure.
std::filesystem::path ModuleFolder();
// ModuleFolder() / "Presets": the folder of the module's presets.
std::filesystem::path ModulePresetsFolder();
