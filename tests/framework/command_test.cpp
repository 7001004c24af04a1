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

// Writes 200 into every result sample once released, then answers `failWith`.
class SlowCommand : public GatedCommand {
public:
    int32_t Finish(CCommandRequest& request) override {
        for (int32_t y = 0; y < request.result->GetHeight(); ++y)
            std::memset(ImageRow(*request.result, y), 200, std::size_t(request.result->GetWidth()));
        return failWith;
    }
    int32_t failWith = 0;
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

// Why a run failed stays with the command until the next start: its code (memory, a cancel, an
// engine's refusal), and nothing after a run that succeeded.
TEST_F(Worker, AFailedRunKeepsItsCode) {
    command.Release();
    for (const int32_t code : {int32_t{keErrOutOfMemory}, int32_t{keErrAborted}, int32_t{0}}) {
        command.failWith = code;
        ASSERT_EQ(command.StartProcessing().GetCode(), 0);
        command.WaitForWorker();
        EXPECT_EQ(command.LastFailure(), code);
    }
    EXPECT_EQ(events.failed, 2);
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

// Whole results taken away and kept, as the dialog's working image keeps them, are never written
// again: the next run writes the other result, or one that was let go, made the source again where
// earlier runs wrote it. A failed run leaves the source everywhere, and a source with other pixels
// is never mixed with results of the old one.
TEST_F(Worker, TakenResultsStayAndEveryRunStartsFromTheSource) {
    command.Release();
    const auto run = [&](const IntRect& rect) {
        command.SetRequestedRect(rect);
        ASSERT_EQ(command.StartProcessing().GetCode(), 0);
        command.WaitForWorker();
    };
    // 200 inside `rect`, `outside` everywhere else.
    const auto expectImage = [](const CImageBuffer& image, const IntRect& rect, int outside, const char* what) {
        ASSERT_TRUE(image.IsAllocated()) << what;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                EXPECT_EQ(ImageRow(image, y)[x], inside ? 200 : outside) << what << " at " << x << ", " << y;
            }
    };
    const IntRect first{0, 0, 2, 1}, second{2, 1, 4, 3}, third{1, 2, 2, 3}, none{};

    run(first);
    CImageBuffer shown, shownBefore;
    shown.TakeFrom(command.Result());
    run(second);
    expectImage(command.Result(), second, 100, "the second run");
    expectImage(shown, first, 100, "the first result, kept while the second ran");

    shownBefore.TakeFrom(shown);
    shown.TakeFrom(command.Result());
    const uint8_t* firstPixels = ImageRow(shownBefore, 0);
    shownBefore.Free();  // let go: the next run may write these pixels
    run(third);
    EXPECT_EQ(ImageRow(command.Result(), 0), firstPixels) << "the run made a new copy of the whole source";
    expectImage(command.Result(), third, 100, "the third run, in the first result's pixels");
    expectImage(shown, second, 100, "the second result, kept while the third ran");

    command.failWith = keErrAborted;
    run(first);
    expectImage(command.Result(), none, 100, "a failed run");
    command.failWith = 0;
    run(third);
    expectImage(command.Result(), third, 100, "the run after the failed one");

    CImageBuffer other;
    ASSERT_EQ(other.Create(4, 3, keFormatGrey).GetCode(), 0);
    for (int32_t y = 0; y < 3; ++y) std::memset(ImageRow(other, y), 50, 4);
    command.Source().ShareFrom(other);
    run(first);
    expectImage(command.Result(), first, 50, "a run on another source");
    expectImage(shown, second, 100, "the second result, kept throughout");

    command.ReleaseResults();
    EXPECT_FALSE(command.Result().IsAllocated());
    run(second);
    expectImage(command.Result(), second, 50, "a run after the results were let go");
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
