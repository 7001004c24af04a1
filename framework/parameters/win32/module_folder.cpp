#include "framework/parameters/win32/module_folder.h"

#include "ui/module.h"

std::filesystem::path ModuleFilePath() { return ui::CModule::FilePath(); }

std::filesystem::path ModuleFolder() { return ui::CModule::Folder(); }

std::filesystem::path ModulePresetsFolder() { return ui::CModule::PresetsFolder(); }
