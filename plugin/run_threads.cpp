#include "plugin/run_threads.h"

#include <algorithm>
#include <thread>

CRunThreads::CRunThreads() : pool_(int(std::max(1u, std::thread::hardware_concurrency()))), scope_(*this) {}

bool CRunThreads::RunSlices(int32_t count, const std::function<void(int32_t)>& slice) {
    const std::function<void(int)> task = [&](int i) { slice(int32_t(i)); };
    const int threads = int(std::min<unsigned>(unsigned(count), std::max(1u, std::thread::hardware_concurrency())));
    return pool_.pool().run(count, threads, task, nullptr) > 0;
}
