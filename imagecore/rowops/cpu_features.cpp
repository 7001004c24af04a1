#include "imagecore/rowops/cpu_features.h"

#include <atomic>

namespace {

CCpuFeatures Probe() {
    CCpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    features.mmx = __builtin_cpu_supports("mmx");
    features.sse = features.mmx && __builtin_cpu_supports("sse2");
#endif
    return features;
}

// Taken at load, so that no later caller pays for the probe.
const CCpuFeatures& probedAtLoad = CCpuFeatures::Get();
std::atomic<int32_t> fastKernelMode{keFastKernelsProbe};

}  // namespace

const CCpuFeatures& CCpuFeatures::Get() {
    // A caller from another module's static initialisation may come before the load-time probe.
    static const CCpuFeatures features = Probe();
    return features;
}

bool UseFastKernels() {
    switch (fastKernelMode.load(std::memory_order_relaxed)) {
        case keFastKernelsOn: return true;
        case keFastKernelsOff: return false;
        default: return probedAtLoad.mmx;
    }
}

void SetFastKernelMode(EFastKernelMode mode) { fastKernelMode.store(mode, std::memory_order_relaxed); }
