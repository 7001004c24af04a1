// The gallery check: opens the control gallery and drives it from a watcher thread as a user would
// (drag, type, toggle, hover, press), reading the controls' state through the dialog's queries and
// the screen, and saving a screenshot of each state into a folder. Regions are compared, never text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gallery {

// 0 when every step held, 6 when one failed (each failure is printed), 1 when the folder for the
// screenshots cannot be made.
int CheckGallery(const std::filesystem::path& shots);
// `testhost --gallery` opens the gallery for a person to try; `--gallery --check FOLDER` runs the
// check. `args` starts with "--gallery".
int GalleryMain(const std::vector<std::wstring>& args);

}  // namespace gallery
