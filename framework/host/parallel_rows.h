// Splits a run of independent rows over the processors: the host exchange moves every row of
// images of many megapixels, and each row stands alone. Exceptions thrown on a helper thread are
// passed on to the caller; slices whose thread cannot be started run on the caller's thread; every
// thread is joined before the call returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// body(first, last) for slices of [0, count); small counts run on the caller's thread alone.
template <class Body>
void ForRowSlices(int32_t count, std::size_t rowBytes, Body body) {
    constexpr std::size_t kBytesPerSlice = std::size_t{4} << 20;  // below this a thread costs more than it saves
    const std::size_t total = std::size_t(std::max(count, 0)) * rowBytes;
    const int32_t slices = int32_t(std::clamp<std::size_t>(total / kBytesPerSlice, 1,
                                                           std::max(1u, std::thread::hardware_concurrency())));
    if (slices <= 1 || count < slices) {
        body(0, count);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(slices));
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(slices - 1));
    auto slice = [&](int32_t i) {
        try {
            body(int32_t(int64_t(count) * i / slices), int32_t(int64_t(count) * (i + 1) / slices));
        } catch (...) {
            failures[std::size_t(i)] = std::current_exception();
        }
    };
    // Joins the helpers on every way out, a thread that cannot be started included.
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner() {
            for (auto& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{threads};
    int32_t started = 1;
    for (; started < slices; ++started) {
        try {
            threads.emplace_back(slice, started);
        } catch (const std::system_error&) {
            break;  // the slices not started run on this thread below
        }
    }
    slice(0);
    for (int32_t i = started; i < slices; ++i) slice(i);
    for (auto& t : threads) t.join();
    for (auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
