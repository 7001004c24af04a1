#include "framework/dialogs/win32/module_version.h"

#include <windows.h>

#include "framework/parameters/win32/module_folder.h"

std::vector<uint8_t> ReadVersionBlock(const std::filesystem::path& file) {
    if (file.empty()) return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
    return block;
}

std::vector<uint8_t> ReadModuleVersionBlock() { return ReadVersionBlock(ModuleFilePath()); }
