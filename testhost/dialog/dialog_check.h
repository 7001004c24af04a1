// The dialog check: runs the framework's main filter dialog in this process around the empty
// settings panel, with a command of its own whose runs take a time the check sets, and drives it
// from a watcher thread as a user would (keys, clicks, the real mouse where the view runs a loop of
// its own), reading state through the windows and the panel's queries and the screen by region.
// Several dialog runs follow one another in one process, as in a host that keeps the module loaded.
// The dialog's preferences live under the check command's own registry key, emptied first: two
// checks must not run at the same time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dialogcheck {

// 0 when every step held, 6 when one failed (each failure is printed), 1 when the folder for the
// screenshots cannot be made.
int CheckDialog(const std::filesystem::path& shots);
// `testhost --filter-dialog` opens the dialog for a person to try; `--filter-dialog --check FOLDER`
// runs the check. `args` starts with "--filter-dialog".
int DialogMain(const std::vector<std::wstring>& args);

}  // namespace dialogcheck
