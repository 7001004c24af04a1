// Screenshots of the noise filter's dialog for the README, taken from a watcher thread in the host:
// the dialog at its default size and at its minimum, each once its preview has been painted and
// the screen under it has settled.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

// Writes `folder`/dialog.png (the dialog at 800 x 600) and `folder`/dialog-minimum.png (the dialog
// asked for 320 x 240, which leaves it at the smallest size it accepts). Empty when both were written, else what went wrong.
std::string ShootDialog(HWND dialog, const std::filesystem::path& folder);
