#include "plugin/run_threads.h"

bool CRunThreads::RunSlices(int32_t count, const std::function<void(int32_t)>& slice) {
    const std::function<void(int)> task = [&](int i) { slice(int32_t(i)); };
    return pool_.pool().run(count, count, task, nullptr) > 0;
}
