// The preset store's messages as message boxes owned by a window of the dialog.
#pragma once

#include <string>

#include "framework/parameters/preset_store.h"

// `owner` is the HWND of the owning window (may be null); `caption` the boxes' title.
PresetMessageSink PresetMessageBoxes(void* owner, std::wstring caption);
