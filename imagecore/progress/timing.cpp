#include "imagecore/progress/timing.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VELMORA_HAS_TSC 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point at) { return std::chrono::duration<double>(at.time_since_epoch()).count(); }

const Clock::time_point& Start() {
    static const Clock::time_point start = Clock::now();
    return start;
}

// Counter ticks of the measurement, as the performance counter gives them: 10 MHz.
constexpr double kTicksPerSecond = 1e7;

Clock::time_point WaitTicks(Clock::time_point from, int ticks) {
    const auto until = from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ticks / kTicksPerSecond));
    Clock::time_point now = Clock::now();
    while (now < until) now = Clock::now();
    return now;
}

}  // namespace

double ElapsedSeconds(double* last) {
    const Clock::time_point start = Start();
    const double now = Seconds(Clock::now()) - Seconds(start);
    if (!last) return now;
    const double elapsed = now - *last;
    *last = now;
    return elapsed;
}

int32_t MeasureCpuMHz() {
#ifdef VELMORA_HAS_TSC
    constexpr int kSettleTicks = 50;
    constexpr int kMeasureTicks = 1000;
    constexpr int kMaxRounds = 20;
    constexpr int kAgreement = 3;
    int32_t values[3] = {0, 0, 0};
    int32_t sum = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        const Clock::time_point settled = WaitTicks(Clock::now(), kSettleTicks);
        const uint64_t cyclesBefore = __rdtsc();
        const Clock::time_point ended = WaitTicks(settled, kMeasureTicks);
        const uint64_t cyclesAfter = __rdtsc();
        const double microseconds = std::chrono::duration<double, std::micro>(ended - settled).count();
        const int32_t mhz = static_cast<int32_t>(std::lround((cyclesAfter - cyclesBefore) / microseconds));
        values[0] = values[1];
        values[1] = values[2];
        values[2] = mhz;
        if (round < 2) continue;
        sum = values[0] + values[1] + values[2];
        bool settledValues = true;
        for (int32_t value : values)
            if (std::abs(3 * value - sum) > 3 * kAgreement) settledValues = false;
        if (settledValues) break;
    }
    if (sum % 3 == 2) sum += 1;  // rounds the third to nearest
    return static_cast<int32_t>(sum * 0.33333334f);
#else
    return 0;
#endif
}

int32_t GetCpuMHz() {
    static const int32_t mhz = MeasureCpuMHz();
    return mhz;
}
