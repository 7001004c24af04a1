// The worker's messages as a dialog receives them, through a message-only window.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "framework/command/win32/window_listener.h"
#include "imagecore/progress/progress.h"
#include "imagecore/startup/core_startup.h"

namespace {

// Steps its progress until cancelled or released; fails when cancelled.
class SlowCommand : public CGenericCommand {
public:
    std::atomic<bool> release{false};
    int32_t Execute(CCommandRequest& request) override {
        CProgress progress(request.progress);
        progress.SetClock([] { return 1e9; });
        while (!release) {
            if (progress.Step(1) != 0 || IsCancelled()) return keErrAborted;
            Sleep(1);
        }
        return 0;
    }
};

// Under Wine a process's first window waits for the desktop process, which a loaded machine can
// start late: the creation is tried again for a while before the test gives up.
HWND CreateMessageWindow() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
            return window;
        Sleep(100);
    }
    return nullptr;
}

struct Window {
    HWND handle = CreateMessageWindow();
    ~Window() { DestroyWindow(handle); }
    // The private messages that arrive until one of the two end messages.
    std::vector<MSG> Collect() {
        std::vector<MSG> seen;
        MSG message;
        while (GetMessageW(&message, handle, 0, 0) > 0) {
            seen.push_back(message);
            if (message.message == WM_PROCESS_DONE || message.message == WM_PROCESS_FAILED) break;
        }
        return seen;
    }
};

TEST(WorkerMessages, ProgressThenDoneOrFailed) {
    ImageCoreStartup(nullptr);
    Window window;
    ASSERT_NE(window.handle, nullptr);
    CWindowListener listener(window.handle);
    SlowCommand command;
    ASSERT_EQ(command.Source().Create(8, 8, keFormatGrey).GetCode(), 0);
    command.Request().listener = &listener;

    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    EXPECT_EQ(command.StartProcessing().GetCode(), kCommandBusy);
    MSG message;
    ASSERT_GT(GetMessageW(&message, window.handle, 0, 0), 0);
    EXPECT_EQ(message.message, WM_PROCESS_PROGRESS);
    EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(&command));
    command.release = true;
    std::vector<MSG> seen = window.Collect();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_PROCESS_DONE);
    EXPECT_EQ(seen.back().wParam, WPARAM(command.CurrentRun()));
    const uint32_t first = command.CurrentRun();
    command.WaitForWorker();

    command.release = false;
    ASSERT_EQ(command.StartProcessing().GetCode(), 0);
    ASSERT_GT(GetMessageW(&message, window.handle, 0, 0), 0);
    command.Cancel();
    seen = window.Collect();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_PROCESS_FAILED);
    EXPECT_EQ(seen.back().wParam, WPARAM(first + 1));
    command.WaitForWorker();
}

}  // namespace
