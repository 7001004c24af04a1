// The preview dialog's decisions about runs: which end messages are taken (a cancelled run's end
// that arrives after the next start is dropped), the progress burst, Cancel, OK and the final pass,
// and the tool view's preview timer with the processed area the finished run leaves.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>

#include "framework/dialogs/final_pass.h"
#include "framework/dialogs/preview_request.h"
#include "framework/dialogs/run_messages.h"
#include "framework/dialogs/tool_view_commands.h"
#include "framework/host/image_copy.h"
#include "imagecore/memory/memory_manager.h"
#include "imagecore/startup/core_startup.h"
#include "tests/framework/gated_command.h"

namespace {

TEST(EndMessages, OnlyTheLatestRunsEndIsTaken) {
    struct Case {
        uint32_t message, current;
        bool busy;
        EEndMessage expected;
    };
    for (const Case c : {Case{3, 3, false, EEndMessage::Take}, Case{2, 3, false, EEndMessage::Drop},
                         Case{3, 3, true, EEndMessage::Drop}, Case{2, 3, true, EEndMessage::Drop},
                         Case{0, 0, false, EEndMessage::Take}, Case{4, 3, false, EEndMessage::Drop}})
        EXPECT_EQ(ClassifyEndMessage(c.message, c.current, c.busy), c.expected) << c.message << " of " << c.current;
}

TEST(EndMessages, ProgressBurstEndsAtTheLastValueAndCancelDependsOnTheThread) {
    std::deque<int32_t> queued{12, 40, 37};
    const auto next = [&]() -> std::optional<int32_t> {
        if (queued.empty()) return std::nullopt;
        const int32_t value = queued.front();
        queued.pop_front();
        return value;
    };
    EXPECT_EQ(LastProgress(5, next), 37);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(LastProgress(5, next), 5);
    EXPECT_EQ(DecideCancel(true), ECancelAction::StopRun);
    EXPECT_EQ(DecideCancel(false), ECancelAction::CloseDialog);
}

// The dialog's queue: the end messages in the order the workers posted them.
struct Queue : IProcessListener {
    struct End {
        bool done;
        uint32_t run;
    };
    std::mutex mutex;
    std::deque<End> ends;
    void OnProgress(CGenericCommand&, int32_t) override {}
    void OnDone(CGenericCommand&, uint32_t run) override { Push({true, run}); }
    void OnFailed(CGenericCommand&, uint32_t run) override { Push({false, run}); }
    void Push(End end) {
        std::lock_guard lock(mutex);
        ends.push_back(end);
    }
};

class Runs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ImageCoreStartup(nullptr), 0);
        ASSERT_EQ(command.Source().Create(40, 30, keFormatGrey).GetCode(), 0);
        command.Request().listener = &queue;
    }
    GatedCommand command;
    Queue queue;
};

TEST_F(Runs, CancelledRunsEndIsDroppedWhenTheNextRunHasStartedOrEnded) {
    // The dialog's start: cancel and wait for the old run, then start the new one.
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitStarted(1);
    command.CancelAndWait();
    command.Release();
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitForWorker();
    // Both ends are queued only now; the first is the cancelled run's failure. A busy test alone
    // would take it for the second run, which is idle by now.
    ASSERT_EQ(queue.ends.size(), 2u);
    EXPECT_FALSE(queue.ends[0].done);
    EXPECT_EQ(ClassifyEndMessage(queue.ends[0].run, command.CurrentRun(), command.IsBusy()), EEndMessage::Drop);
    EXPECT_TRUE(queue.ends[1].done);
    EXPECT_EQ(ClassifyEndMessage(queue.ends[1].run, command.CurrentRun(), command.IsBusy()), EEndMessage::Take);
}

TEST(FinalPass, OkClosesAtOnceOrAfterTheFinalPass) {
    struct Case {
        const char* what;
        bool needsProcessing;
        bool starts;
        bool closesNow;
        bool pending;
    };
    for (const Case c : {Case{"whole image processed", false, true, true, false},
                         Case{"part unprocessed", true, true, false, true},
                         Case{"the pass cannot start", true, false, false, false}}) {
        CFinalPass pass;
        ASSERT_EQ(pass.OnOk(false), EOkAction::AskPanel) << c.what;
        int started = 0;
        EXPECT_EQ(pass.CanClose(c.needsProcessing, [&] { return ++started, c.starts; }), c.closesNow) << c.what;
        EXPECT_EQ(started, c.needsProcessing ? 1 : 0) << c.what;
        EXPECT_EQ(pass.IsPending(), c.pending) << c.what;
        EXPECT_EQ(pass.MayStartRun(), !c.pending) << c.what;
    }
}

TEST(FinalPass, NothingElseStartsAndOkWaitsWhileThePassIsPending) {
    CFinalPass pass;
    ASSERT_FALSE(pass.CanClose(true, [] { return true; }));
    // Pending: a second OK, the panel's timer and a preset choice start nothing.
    EXPECT_EQ(pass.OnOk(false), EOkAction::Ignore);
    EXPECT_FALSE(pass.MayStartRun());
    int started = 0;
    EXPECT_FALSE(pass.CanClose(true, [&] { return ++started, true; }));
    EXPECT_EQ(started, 0);
    // Its end closes the dialog.
    EXPECT_EQ(pass.OnRunDone(), ERunEndAction::Close);

    // A failed (or cancelled) pass leaves the dialog open, and the next OK asks again.
    CFinalPass failing;
    ASSERT_FALSE(failing.CanClose(true, [] { return true; }));
    failing.OnRunFailed();
    EXPECT_FALSE(failing.IsPending());
    EXPECT_TRUE(failing.MayStartRun());
    EXPECT_EQ(failing.OnRunDone(), ERunEndAction::Continue);
    EXPECT_EQ(failing.OnOk(false), EOkAction::AskPanel);
}

// OK pressed while a preview runs (a preset's preview leaves OK enabled) neither closes over the
// half-made result nor is lost: it is asked again, once, when the run is done; a failed run
// forgets it.
TEST(FinalPass, OkDuringAPreviewIsAnsweredWhenThePreviewIsDone) {
    CFinalPass pass;
    EXPECT_EQ(pass.OnOk(true), EOkAction::AfterRun);
    EXPECT_TRUE(pass.MayStartRun());
    EXPECT_EQ(pass.OnRunDone(), ERunEndAction::AskOk);
    EXPECT_EQ(pass.OnRunDone(), ERunEndAction::Continue);
    EXPECT_EQ(pass.OnOk(false), EOkAction::AskPanel);

    CFinalPass failing;
    EXPECT_EQ(failing.OnOk(true), EOkAction::AfterRun);
    failing.OnRunFailed();
    EXPECT_EQ(failing.OnRunDone(), ERunEndAction::Continue);

    // While the final pass is pending, OK is ignored whether or not its worker still runs.
    CFinalPass pending;
    ASSERT_FALSE(pending.CanClose(true, [] { return true; }));
    EXPECT_EQ(pending.OnOk(true), EOkAction::Ignore);
    EXPECT_EQ(pending.OnRunDone(), ERunEndAction::Close);
}

// A start or a run that fails for memory is told in a message; when it was the final pass's, the
// dialog ends for memory too. Other failures (a cancel, an engine's refusal) tell nothing. The
// pass knows while it starts that a failing start is its own, and only then.
TEST(FinalPass, AFailureForMemoryIsToldAndEndsTheFinalPass) {
    struct Case {
        int32_t code;
        bool finalPass;
        EFailureAction action;
    };
    for (const Case c : {Case{keErrOutOfMemory, false, EFailureAction::Tell},
                         Case{keErrOutOfMemory, true, EFailureAction::TellAndClose},
                         Case{keErrAborted, true, EFailureAction::Nothing}, Case{keErrAborted, false, EFailureAction::Nothing},
                         Case{keErrNotAllocated, true, EFailureAction::Nothing}, Case{0, true, EFailureAction::Nothing}})
        EXPECT_EQ(FailureAction(c.code, c.finalPass), c.action) << c.code << " " << c.finalPass;

    CFinalPass pass;
    EXPECT_FALSE(pass.IsStarting());
    bool startingInside = false;
    EXPECT_FALSE(pass.CanClose(true, [&] { return startingInside = pass.IsStarting(), false; }));
    EXPECT_TRUE(startingInside);
    EXPECT_FALSE(pass.IsStarting());
    EXPECT_FALSE(pass.IsPending());  // the pass that could not start is not pending
    EXPECT_THROW(pass.CanClose(true, []() -> bool { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_FALSE(pass.IsStarting());
}

ViewGeometry View(IntPoint scroll) {
    ViewGeometry view;
    view.client = {20, 10};
    view.image = {40, 30};
    view.zoom = 1.0;
    view.scroll = scroll;
    return view;
}

TEST_F(Runs, VisibleAreaIsGrownByOnePixelAndClipped) {
    EXPECT_EQ(VisibleImageArea(View({0, 0})), (IntRect{0, 0, 21, 11}));
    EXPECT_EQ(VisibleImageArea(View({10, 5})), (IntRect{9, 4, 31, 16}));
    EXPECT_EQ(VisibleImageArea(View({20, 20})), (IntRect{19, 19, 40, 30}));
    ViewGeometry none = View({0, 0});
    none.image = {};
    EXPECT_TRUE(VisibleImageArea(none).IsEmpty());
}

TEST_F(Runs, PaintAsksForAPreviewOnlyOutsideTheProcessedArea) {
    const IntRect first = VisibleImageArea(View({0, 0}));
    const IntRect second = VisibleImageArea(View({10, 5}));
    // Nothing processed yet.
    EXPECT_EQ(OnViewPaint(command, first, false), EPreviewTimer::Arm);
    EXPECT_EQ(command.RequestedRect(), first);
    // A run on that area goes; painting the same area again asks for nothing, another area does.
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    EXPECT_EQ(OnViewPaint(command, first, false), EPreviewTimer::Leave);
    EXPECT_EQ(OnViewPaint(command, second, false), EPreviewTimer::Arm);
    EXPECT_EQ(command.RequestedRect(), second);
    // The run ends after a later paint moved the requested rectangle: the processed area is still
    // the one the run was started on.
    command.Release();
    command.WaitForWorker();
    MarkRunProcessed(command);
    EXPECT_EQ(command.ProcessedRect(), first);
    EXPECT_EQ(OnViewPaint(command, second, false), EPreviewTimer::Arm);
    EXPECT_EQ(OnViewPaint(command, IntRect{2, 2, 10, 8}, false), EPreviewTimer::Leave);
    // While the final pass is pending, painting never arms the timer.
    EXPECT_EQ(OnViewPaint(command, second, true), EPreviewTimer::Kill);
    EXPECT_EQ(OnViewPaint(command, first, true), EPreviewTimer::Kill);
    // A whole-image run processes the whole image.
    command.SetRequestedRect({});
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitForWorker();
    MarkRunProcessed(command);
    EXPECT_EQ(OnViewPaint(command, second, false), EPreviewTimer::Leave);
    EXPECT_FALSE(command.NeedsProcessing({0, 0, 40, 30}));
}

// Memory runs out at the start (the run's copy of the image cannot be had): the start fails with
// the memory code and no worker, nothing is held, and neither a paint of the same area nor the
// view's timer asks for it again, while another area, or the whole image after a whole-image
// failure, is asked for as before. Once memory is there, the start runs.
TEST_F(Runs, AStartThatRunsOutOfMemoryIsNotAskedForAgain) {
    CMemoryManager& memory = CMemoryManager::Instance();
    struct Unlimit {
        CMemoryManager& memory;
        ~Unlimit() { memory.SetByteLimit(0); }
    } unlimit{memory};
    const IntRect first = VisibleImageArea(View({0, 0}));
    const IntRect second = VisibleImageArea(View({10, 5}));
    const IntRect whole{0, 0, 40, 30};
    memory.SetByteLimit(memory.Statistics().bytesAllocated + 64);

    EXPECT_EQ(OnViewPaint(command, first, false), EPreviewTimer::Arm);
    EXPECT_EQ(command.StartProcessing().GetCode(), keErrOutOfMemory);
    EXPECT_EQ(command.LastFailure(), keErrOutOfMemory);
    EXPECT_FALSE(command.IsWorkerRunning());
    EXPECT_EQ(command.StartedRect(), first);
    EXPECT_FALSE(command.Result().IsAllocated());
    EXPECT_TRUE(queue.ends.empty());  // no run, no end message
    EXPECT_TRUE(FailedForMemory(command, first));
    EXPECT_EQ(OnViewPaint(command, first, false), EPreviewTimer::Leave);
    EXPECT_FALSE(FailedForMemory(command, second));
    EXPECT_EQ(OnViewPaint(command, second, false), EPreviewTimer::Arm);

    command.SetRequestedRect({});
    EXPECT_EQ(command.StartProcessing().GetCode(), keErrOutOfMemory);
    EXPECT_TRUE(FailedForMemory(command, {}));
    EXPECT_TRUE(FailedForMemory(command, whole));
    EXPECT_EQ(OnViewPaint(command, whole, false), EPreviewTimer::Leave);

    memory.SetByteLimit(0);
    command.Release();
    command.SetRequestedRect(first);
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    command.WaitForWorker();
    EXPECT_EQ(command.LastFailure(), 0);
    EXPECT_FALSE(FailedForMemory(command, first));
    ASSERT_EQ(queue.ends.size(), 1u);
    EXPECT_TRUE(queue.ends[0].done);
}

TEST(ToolView, MouseActionsFollowTheTool) {
    struct Case {
        int32_t tool;
        EViewMouseAction left, right;
        int32_t cursor;
    };
    for (const Case c : {Case{kToolZoom, EViewMouseAction::ZoomInAtPoint, EViewMouseAction::ZoomOutAtPoint, 3007},
                         Case{kToolPan, EViewMouseAction::ShowOriginalAndPan, EViewMouseAction::None, 3008},
                         Case{32777, EViewMouseAction::None, EViewMouseAction::None, 3008}}) {
        EXPECT_EQ(OnLeftButtonDown(c.tool), c.left) << c.tool;
        EXPECT_EQ(OnRightButtonDown(c.tool), c.right) << c.tool;
        EXPECT_EQ(ToolCursor(c.tool), c.cursor) << c.tool;
    }
    EXPECT_EQ(OnMouseWheel(-120), EViewMouseAction::ZoomOutAtPoint);
    EXPECT_EQ(OnMouseWheel(120), EViewMouseAction::ZoomInAtPoint);
    EXPECT_EQ(OnMouseWheel(0), EViewMouseAction::ZoomInAtPoint);
    for (const int32_t id : {32776, 32778, 33776}) EXPECT_TRUE(IsToolCommand(id)) << id;
    for (const int32_t id : {32773, 32775, 33777}) EXPECT_FALSE(IsToolCommand(id)) << id;
}

// "+" and "-" keep the cursor's point while it is over the client area, else the view's centre.
TEST(ToolView, ZoomCommandsKeepTheCursorOnlyOverTheClientArea) {
    const IntSize client{400, 300};
    struct Case {
        std::optional<IntPoint> cursor, kept;
    };
    for (const Case c : {Case{IntPoint{0, 0}, IntPoint{0, 0}}, Case{IntPoint{399, 299}, IntPoint{399, 299}},
                         Case{IntPoint{120, 80}, IntPoint{120, 80}}, Case{IntPoint{400, 10}, std::nullopt},
                         Case{IntPoint{10, 300}, std::nullopt}, Case{IntPoint{-1, 10}, std::nullopt},
                         Case{IntPoint{10, -1}, std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        const std::optional<IntPoint> kept = ZoomCommandPoint(client, c.cursor);
        ASSERT_EQ(kept.has_value(), c.kept.has_value()) << (c.cursor ? c.cursor->x : -99);
        if (kept) {
            EXPECT_EQ(*kept, *c.kept);
        }
    }
}

}  // namespace
