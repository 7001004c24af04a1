// Processor features that choose fast kernels. The flags are read once, when the module loads,
// through CPUID (no instruction is tried under an exception handler: MinGW builds have none).
#pragma once

#include <cstdint>

struct CCpuFeatures {
    bool mmx = false;  // MMX usable
    bool sse = false;  // 16-byte SSE loads, stores and streaming stores usable

    // The flags probed at load.
    static const CCpuFeatures& Get();
};

// 0: never, 1: always, 2 (the value in force): when the processor has MMX.
enum EFastKernelMode : int32_t {
    keFastKernelsOff = 0,
    keFastKernelsOn = 1,
    keFastKernelsProbe = 2,
};

// True when fast kernel variants may run.
bool UseFastKernels();
// Nothing in the product changes the mode; tests pin it to reach both answers.
void SetFastKernelMode(EFastKernelMode mode);
