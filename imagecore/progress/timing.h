// The image core's clock and the processor clock estimate used to predict running times.
#pragma once

#include <cstdint>

// Seconds on a monotonic clock. The first call records the start. With `last`, returns now - *last
// and stores now there; without, returns now - start.
double ElapsedSeconds(double* last = nullptr);

// The processor clock in MHz, measured once and cached; 0 where it cannot be measured.
int32_t GetCpuMHz();
int32_t MeasureCpuMHz();
