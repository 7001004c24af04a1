// The preset store's messages as message boxes owned by a window of the dialog.
#pragma once

#include "framework/parameters/preset_store.h"

#include <string>

// `owner` is the HWND of the owning window (may be null); `caption` the boxes' title.
PresetMessageSink MessageBoxSink(void* owner, std::wstring caption);
