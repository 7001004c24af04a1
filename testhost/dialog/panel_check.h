// The noise filter's dialog checked end to end through the real module, as a user meets it: one
// load, several dialog runs in a row (the host's data slot kept), each driven from a watcher thread
// that reads the windows, clicks and types through the controls' own messages, rests the real
// cursor where a tooltip needs it and compares the screen by region, never text pixels. Hooks on
// the dialog's thread note, in order, when the dialog initialised, when OK went off and on (a
// preview starts and ends) and when the panel heard of a committed change, so that the watcher
// checks orders and delays that it could not see reliably by polling.
// The runs use the module's registry key and its Presets folder (presets of their own, removed
// before and after; the current preset carries from one run to the next), and register an open command for ".html" in the classes root
// while the help check runs: no other run of the module may go at the same time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace panelcheck {

// `testhost --panel-check IMAGE FOLDER`: the runs over IMAGE, screenshots into FOLDER. 0 when every
// step held, 6 when one failed (each failure is printed with what was wrong), 1 when the image or
// the folder cannot be used, 2 when the module cannot be loaded. `args` starts with "--panel-check".
int PanelCheckMain(const std::vector<std::wstring>& args, const std::filesystem::path& module);

// `testhost --record-open FILE ARGUMENT`: writes ARGUMENT to FILE as UTF-8. The open command that
// the help check registers, so that the check sees what the shell was asked to open.
int RecordOpenMain(const std::vector<std::wstring>& args);

}  // namespace panelcheck
