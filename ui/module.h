// The module this code is linked into (the .8bf, or a test program): its instance handle, its
// strings, its "RAW" and "PNG" resources, its cursors and the folders beside its file. The instance
// is found from an address inside the module, so it is right in a DLL without any start-up call.
#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace ui {

class CModule {
public:
    static HINSTANCE Instance();
    // The string resource `id`; empty when there is none.
    static std::wstring String(UINT id);
    // The bytes of the resource `id` of type `type` ("RAW", "PNG", ...); empty when there is none.
    // They are the module's own and stay valid while it is loaded.
    static std::span<const std::byte> Resource(const wchar_t* type, UINT id);
    // The cursor `id` of the module's resources, or failing that the system's cursor of that number
    // (32512 is the arrow, IDC_ARROW); null when neither has it. Shared: never destroyed.
    static HCURSOR Cursor(UINT id);
    // The module's file and the folder that holds it; empty on failure.
    static std::filesystem::path FilePath();
    static std::filesystem::path Folder();
    // The folders beside the module: "Presets" and "Help" (empty when the folder is unknown).
    static std::filesystem::path PresetsFolder();
    static std::filesystem::path HelpFolder();
};

}  // namespace ui
