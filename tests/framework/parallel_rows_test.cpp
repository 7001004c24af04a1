// Row slices on threads a run lends: every row is visited once whether the slices go to the lent
// threads, to threads of their own or to the caller, and a slice's exception reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/host/parallel_rows.h"

namespace {

// Runs the slices on threads of its own, or answers that it has none.
class ThreadedRunner final : public IRowSliceRunner {
public:
    explicit ThreadedRunner(bool hasThreads) : hasThreads_(hasThreads) {}
    bool RunSlices(int32_t count, const std::function<void(int32_t)>& slice) override {
        ++calls;
        if (!hasThreads_) return false;
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < count; ++i) threads.emplace_back(slice, i);
        for (auto& t : threads) t.join();
        return true;
    }
    int calls = 0;

private:
    bool hasThreads_;
};

TEST(RowSlices, EveryRowOnceOnLentThreadsOrWithout) {
    constexpr int32_t kRows = 3000;
    constexpr std::size_t kRowBytes = 16 << 10;  // enough bytes for slices of every kind
    struct SliceCase {
        const char* name;
        int runner;  // 0: none, 1: one with threads, 2: one without any
        int32_t rows;
        bool runnerCalled;
    };
    const SliceCase cases[] = {
        {"no runner", 0, kRows, false},
        {"a runner with threads", 1, kRows, true},
        {"a runner without threads", 2, kRows, true},
        {"too few rows to split", 1, 1, false},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadedRunner runner(c.runner == 1);
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.rows));
        {
            std::optional<CRowSliceRunnerScope> scope;
            if (c.runner) scope.emplace(runner);
            ForRowSlices(c.rows, kRowBytes, [&](int32_t first, int32_t last) {
                for (int32_t r = first; r < last; ++r) ++visits[std::size_t(r)];
            });
        }
        for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
        EXPECT_EQ(runner.calls > 0, c.runnerCalled);
    }
    EXPECT_EQ(t_rowSliceRunner, nullptr);
}

TEST(RowSlices, AFailingSliceReachesTheCaller) {
    for (const bool hasThreads : {true, false}) {
        SCOPED_TRACE(hasThreads ? "lent threads" : "threads of their own");
        ThreadedRunner runner(hasThreads);
        const CRowSliceRunnerScope scope(runner);
        std::atomic<int> rows{0};
        EXPECT_THROW(ForRowSlices(3000, 16 << 10,
                                  [&](int32_t first, int32_t last) {
                                      rows += last - first;
                                      if (first == 0) throw std::runtime_error("a row cannot be read");
                                  }),
                     std::runtime_error);
        EXPECT_EQ(rows.load(), 3000);  // the other slices still ran
    }
}

}  // namespace
