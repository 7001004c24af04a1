// Times the noise filter's dialog previews as a user waits for them, from a watcher thread in the
// host and without help from the module: the dialog's view is made 800 x 600 at 100 %, then a
// setting is changed through the panel's edit again and again, and each preview is timed from the
// panel's timer firing the start (the message as the dialog's thread takes it) to the end of the
// view's paint that shows the result. A message hook on the dialog's thread sees the timer and the
// run's end message; the view is subclassed (on the dialog's own thread) to see its paint end.
// The dialog is then given back its size and closed with OK. One timer at a time in a process.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace previewtiming {

// One preview, in milliseconds: the run (timer to the end message taken), the result taken into
// the working image until the paint begins, and the paint.
struct PreviewTime {
    double run = 0, take = 0, paint = 0;
    double Total() const { return run + take + paint; }
};

class CPreviewTimer {
public:
    // Starts watching for the filter's dialog; it times `previews` previews in the first one that
    // opens.
    explicit CPreviewTimer(int previews);
    ~CPreviewTimer();
    CPreviewTimer(const CPreviewTimer&) = delete;
    CPreviewTimer& operator=(const CPreviewTimer&) = delete;

    // Read once the dialog has closed: the previews timed, and what went wrong (empty when nothing).
    std::vector<PreviewTime> Times();
    std::string Failures();

private:
    void Watch();
    void TimeDialog(HWND dialog);
    void Fail(const std::string& what);

    int previews_;
    std::mutex mutex_;
    std::vector<PreviewTime> times_;
    std::string failures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The lines bench/run reads: "preview painted: M ms (median of N; previews: a b c)" and the medians
// of the parts.
std::string Report(const std::vector<PreviewTime>& times);

}  // namespace previewtiming
