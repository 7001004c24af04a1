// The module's only export. The application object is made on the first host call, so that
// nothing but the C runtime's own start-up runs while the module loads, and everything it starts
// (registry, image core) starts outside the loader lock.
#include <cstdint>

#include "framework/parameters/registry.h"
#include "plugin/noise_filter_app.h"
#include "plugin/win32/dialog_road.h"
#include "plugin/win32/message_box.h"

// The C++ runtime linked into the module keeps an emergency pool for exceptions (some 70 KB),
// allocated while the module loads and never freed by the runtime itself: hosts that unload the
// module after every run would lose it at each unload. The runtime's own release routine gives it back.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

// Made before, and so destroyed after, every other static object of the module.
struct RuntimePoolRelease {
    ~RuntimePoolRelease() { __gnu_cxx::__freeres(); }
};
__attribute__((init_priority(101))) RuntimePoolRelease runtimePoolRelease;

CNoiseFilterApp& Application() {
    static CNoiseFilterApp application(UserRegistry(), ShowOwnerlessMessageBox);
    static const bool withDialog = (application.SetDialogRunner(RunNoiseFilterDialog), true);
    (void)withDialog;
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
