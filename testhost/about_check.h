// testhost --about: the host's About call into the module, as an editor's Help menu makes it. The
// module's box shows over no owner window; a watcher thread reads its four lines, checks that they
// come from the module's version block, and closes it with a click. Prints each line and each
// check; the exit code is 0 only when every check held.
#pragma once

#include <filesystem>

namespace about {

int AboutMain(const std::filesystem::path& module);

}  // namespace about
