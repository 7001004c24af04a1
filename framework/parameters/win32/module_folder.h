// Where the module's own files lie: the folder of the file this code was loaded from.
#pragma once

#include <filesystem>

// The folder of the module (the .8bf, or the test program) holding this code; empty on failure.
std::filesystem::path ModuleFolder();
// ModuleFolder() / "Presets": the folder of the module's presets.
std::filesystem::path ModulePresetsFolder();
