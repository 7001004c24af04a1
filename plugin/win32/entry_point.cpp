// The module's only export. The application object is made on the first host call, so that
// nothing but the C runtime's own start-up runs while the module loads, and everything it starts
// (registry, image core) starts outside the loader lock.
#include <cstdint>

#include "framework/parameters/registry.h"
#include "plugin/noise_filter_app.h"
#include "plugin/win32/message_box.h"

namespace {

CNoiseFilterApp& Application() {
    static CNoiseFilterApp application(UserRegistry(), ShowOwnerlessMessageBox);
    return application;
}

}  // namespace

extern "C" __declspec(dllexport) void ENTRYPOINT(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    // Selectors outside 0..5 leave the result as it was, and touch nothing else either.
    if (selector < keSelectorAbout || selector > keSelectorFinish) return;
    try {
        Application().Dispatch(selector, record, data, result);
    } catch (...) {
        if (result) *result = keHostOutOfMemory;  // the application object itself could not be made
    }
}

extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return 1; }
