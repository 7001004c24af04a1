// The processing command's worker: the merge under the mask after Execute, cancel, one run at a
// time, and the requested rectangle landing in place. A slow command waits for the test's word.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/command/generic_command.h"
#include "framework/host/image_copy.h"
#include "imagecore/startup/core_startup.h"
#include "tests/framework/gated_command.h"

namespace {

// Writes 200 into every result sample once released.
class SlowCommand : public GatedCommand {
public:
    int32_t Finish(CCommandRequest& request) override {
        for (int32_t y = 0; y < request.result->GetHeight(); ++y)
            std::memset(ImageRow(*request.result, y), 200, std::size_t(request.result->GetWidth()));
        return 0;
    }
};

struct Events : IProcessListener {
    std::mutex mutex;
    std::condition_variable ended;
    int done = 0, failed = 0;
    std::vector<uint32_t> runs;  // the run number of every end, in order
    void OnProgress(CGenericCommand&, int32_t) override {}
    void OnDone(CGenericCommand&, uint32_t run) override { Count(done, run); }
    void OnFailed(CGenericCommand&, uint32_t run) override { Count(failed, run); }
    void Count(int& counter, uint32_t run) {
        std::lock_guard lock(mutex);
        ++counter;
        runs.push_back(run);
        ended.notify_all();
    }
    void WaitEnd() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return done + failed > 0; });
    }
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        ImageCoreStartup(nullptr);
        ASSERT_EQ(command.Source().Create(4, 3, keFormatGrey).GetCode(), 0);
        for (int32_t y = 0; y < 3; ++y) std::memset(ImageRow(command.Source(), y), 100, 4);
        command.Request().listener = &events;
    }
    uint8_t ResultAt(int32_t x, int32_t y) { return ImageRow(command.Result(), y)[x]; }
    SlowCommand command;
    Events events;
};

TEST_F(Worker, MergesUnderTheMaskAndRefusesASecondStart) {
    ASSERT_EQ(command.Mask().Create(4, 3, keFormatGrey).GetCode(), 0);
    ImageRow(command.Mask(), 1)[2] = 255;
    ImageRow(command.Mask(), 2)[3] = 128;
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted();
    EXPECT_EQ(command.StartProcessing().GetCode(), kCommandBusy);
    EXPECT_EQ(command.CurrentRun(), 1u);  // a refused start takes no number
    command.Release();
    events.WaitEnd();
    command.WaitForWorker();
    EXPECT_EQ(events.done, 1);
    EXPECT_EQ(ResultAt(2, 1), 200);
    EXPECT_EQ(ResultAt(3, 2), 150);  // (127 × 100 + 128 × 200 + 128) / 255, rounded
    EXPECT_EQ(ResultAt(0, 0), 100);
}

TEST_F(Worker, CancelEndsWithFailureAndTheSource) {
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted();
    command.CancelAndWait();
    EXPECT_EQ(events.failed, 1);
    EXPECT_FALSE(command.IsBusy());
    EXPECT_FALSE(command.IsCancelled());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(ResultAt(x, y), 100);
    // The next start after a cancel runs again.
    command.Release();
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitForWorker();
    EXPECT_EQ(events.done, 1);
}

TEST_F(Worker, EveryRunIsNumberedAndItsEndCarriesTheNumber) {
    EXPECT_EQ(command.CurrentRun(), 0u);
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted();
    const uint32_t cancelled = command.CurrentRun();
    command.CancelAndWait();  // returns once the thread itself has ended
    EXPECT_FALSE(command.IsWorkerRunning());
    command.Release();
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    const uint32_t finished = command.CurrentRun();
    EXPECT_NE(finished, cancelled);
    command.WaitForWorker();
    std::lock_guard lock(events.mutex);
    ASSERT_GE(events.runs.size(), 2u);
    EXPECT_EQ(events.runs[0], cancelled);
    EXPECT_EQ(events.runs[1], finished);
    EXPECT_EQ(events.failed, 1);
}

TEST_F(Worker, RequestedRectangleLandsInPlace) {
    command.SetRequestedRect({1, 1, 3, 2});
    command.Release();
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    // What the run was started on stays, whatever the next paint requests.
    command.SetRequestedRect({0, 0, 1, 1});
    EXPECT_EQ(command.StartedRect(), (IntRect{1, 1, 3, 2}));
    command.WaitForWorker();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(ResultAt(x, y), y == 1 && x >= 1 && x < 3 ? 200 : 100) << x << y;
}

TEST_F(Worker, StartedRectangleIsTheClippedRequestOrTheWholeSource) {
    command.Release();
    struct Case {
        IntRect requested, started;
    };
    for (const Case c : {Case{{}, {0, 0, 4, 3}}, Case{{2, 1, 9, 9}, {2, 1, 4, 3}}, Case{{0, 0, 4, 3}, {0, 0, 4, 3}}}) {
        command.SetRequestedRect(c.requested);
        ASSERT_EQ(command.StartProcessing().GetCode(), 0);
        command.WaitForWorker();
        EXPECT_EQ(command.StartedRect(), c.started);
    }
}

TEST(CommandRects, NeedsProcessingOutsideTheProcessedRectangle) {
    CGenericCommand command;
    EXPECT_TRUE(command.NeedsProcessing({0, 0, 2, 2}));
    command.SetProcessedRect({0, 0, 10, 10});
    EXPECT_FALSE(command.NeedsProcessing({0, 0, 10, 10}));
    EXPECT_FALSE(command.NeedsProcessing({2, 2, 5, 5}));
    EXPECT_TRUE(command.NeedsProcessing({0, 0, 11, 10}));
    CCommandRequest request;
    EXPECT_EQ(command.Execute(request), kExecuteNotImplemented);
    EXPECT_EQ(command.GetName(), "GenericCommand");
}

}  // namespace
