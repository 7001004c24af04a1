#include "imagecore/startup/core_startup.h"

#include "imagecore/error/error_result.h"

namespace {

ImageCoreHooks hooks;
bool started = false;

}  // namespace

void SetImageCoreHooks(const ImageCoreHooks& newHooks) { hooks = newHooks; }

int32_t ImageCoreStartup(CoreTableProvider provider) {
    if (started) return keErrNone;
    if (!InitCoreTables(provider)) return keErrBadArgument;
    GetUnpremultiplyTable();
    if (hooks.setUp && !hooks.setUp()) return keErrBadArgument;
    started = true;
    return keErrNone;
}

int32_t ImageCoreShutdown() {
    if (!started) return keErrNone;
    if (hooks.tearDown) hooks.tearDown();
    const int32_t result = hooks.freeScanBuffer ? hooks.freeScanBuffer() : keErrNone;
    FreeCoreTables();
    started = false;
    return result;
}

bool IsImageCoreStarted() { return started; }
