// Splits a run of independent rows over the processors: the host exchange moves every row of
// images of many megapixels, and each row stands alone. Exceptions thrown on a helper thread are
// passed on to the caller; slices whose thread cannot be started run on the caller's thread; every
// thread is joined before the call returns. Where the caller's thread has a slice runner (threads
// that its filter run started once), the slices go to it and no thread is started here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

// Threads that already exist and run slices for the thread that installed them.
class IRowSliceRunner {
public:
    // slice(i) for every i in [0, count) on threads of the runner; returns when all have ended.
    // False when it has no thread to run them on: then none has run.
    virtual bool RunSlices(int32_t count, const std::function<void(int32_t)>& slice) = 0;

protected:
    ~IRowSliceRunner() = default;
};

inline thread_local IRowSliceRunner* t_rowSliceRunner = nullptr;

// Lends a runner to the row slices of the calling thread while it lives.
class CRowSliceRunnerScope {
public:
    explicit CRowSliceRunnerScope(IRowSliceRunner& runner) : previous_(t_rowSliceRunner) { t_rowSliceRunner = &runner; }
    ~CRowSliceRunnerScope() { t_rowSliceRunner = previous_; }
    CRowSliceRunnerScope(const CRowSliceRunnerScope&) = delete;
    CRowSliceRunnerScope& operator=(const CRowSliceRunnerScope&) = delete;

private:
    IRowSliceRunner* previous_;
};

// body(first, last) for slices of [0, count); small counts run on the caller's thread alone.
template <class Body>
void ForRowSlices(int32_t count, std::size_t rowBytes, Body body) {
    // Below these a slice costs more than it saves: a fresh thread's start and join, or a waiting
    // thread's wake.
    constexpr std::size_t kBytesPerSlice = std::size_t{4} << 20;
    constexpr std::size_t kBytesPerLentSlice = std::size_t{256} << 10;
    IRowSliceRunner* const runner = t_rowSliceRunner;
    const std::size_t total = std::size_t(std::max(count, 0)) * rowBytes;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    // Lent threads take slices in turn, several a thread: a thread that the system pauses then
    // holds up only its own slice.
    const int32_t slices =
        runner ? int32_t(std::clamp<std::size_t>(total / kBytesPerLentSlice, 1, 4 * processors))
               : int32_t(std::clamp<std::size_t>(total / kBytesPerSlice, 1, processors));
    if (slices <= 1 || count < slices) {
        body(0, count);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(slices));
    auto slice = [&](int32_t i) {
        try {
            body(int32_t(int64_t(count) * i / slices), int32_t(int64_t(count) * (i + 1) / slices));
        } catch (...) {
            failures[std::size_t(i)] = std::current_exception();
        }
    };
    if (runner && runner->RunSlices(slices, slice)) {
        for (auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(slices - 1));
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
