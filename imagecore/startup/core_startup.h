// Start-up and shut-down of the image core: the shared tables, then the drawing engine's global
// set-up, which joins through hooks so that this room need not know the drawing room. Both run on
// the host's thread before any worker exists; each acts once per transition.
#pragma once

#include <cstdint>

#include "imagecore/rowops/core_tables.h"

struct ImageCoreHooks {
    bool (*setUp)() = nullptr;            // false fails the start-up
    void (*tearDown)() = nullptr;
    int32_t (*freeScanBuffer)() = nullptr;  // its result is the shut-down's result
};

// Installed by the drawing engine before the core starts; null hooks do nothing and succeed.
void SetImageCoreHooks(const ImageCoreHooks& hooks);

// 0 on success or when already started, 101 when a table cannot be had or the set-up fails.
int32_t ImageCoreStartup(CoreTableProvider provider = nullptr);
// 0 when not started; otherwise the result of freeing the drawing engine's scan buffer.
int32_t ImageCoreShutdown();
bool IsImageCoreStarted();
