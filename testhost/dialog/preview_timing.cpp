#include "testhost/dialog/preview_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "framework/command/win32/window_listener.h"
#include "framework/dialogs/dialog_layout.h"
#include "plugin/win32/panel_resource_ids.h"
#include "testhost/drive/window_probe.h"

namespace previewtiming {

namespace {

constexpr UINT_PTR kPanelTimer = 1;  // the panel's preview timer
constexpr int kViewWidth = 800, kViewHeight = 600;
constexpr int kPreviewTimeoutMs = 60000;

using Tick = int64_t;

Tick Now() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Ms(Tick from, Tick to) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return double(to - from) * 1000.0 / double(frequency.QuadPart);
}

// Where one preview stands: armed by the watcher, running from the panel's timer, taken from the
// run's end message, painted at the end of the view's next paint.
enum EPhase : int { keIdle, keArmed, keRunning, keTaken, kePainted };

// What the hook and the view's procedure share with the watcher; written on the dialog's thread.
struct HookState {
    std::atomic<HWND> dialog{nullptr}, panel{nullptr}, view{nullptr};
    std::atomic<WNDPROC> viewProc{nullptr};  // the view's procedure before ours
    std::atomic<bool> subclassed{false};
    std::atomic<int> phase{keIdle};
    std::atomic<int> ends{0};  // the runs' end messages taken, timed or not
    std::atomic<Tick> start{0}, taken{0}, paintBegin{0}, paintEnd{0};
};
HookState g_state;

LRESULT CALLBACK TimedViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC previous = g_state.viewProc;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        g_state.subclassed = false;
        return CallWindowProcW(previous, window, message, wparam, lparam);
    }
    if (message != WM_PAINT || g_state.phase != keTaken) return CallWindowProcW(previous, window, message, wparam, lparam);
    const Tick begin = Now();
    const LRESULT result = CallWindowProcW(previous, window, message, wparam, lparam);
    g_state.paintEnd = Now();
    g_state.paintBegin = begin;
    g_state.phase = kePainted;
    return result;
}

// Runs on the dialog's thread for every message it takes from its queue.
LRESULT CALLBACK TakenMessageHook(int code, WPARAM removal, LPARAM lparam) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const MSG& msg = *reinterpret_cast<const MSG*>(lparam);
        const HWND view = g_state.view;
        if (view && !g_state.subclassed) {
            g_state.viewProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(view, GWLP_WNDPROC));
            SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimedViewProc));
            g_state.subclassed = true;
        }
        int running = keRunning, armed = keArmed;
        if (msg.message == WM_TIMER && msg.hwnd == g_state.panel && msg.wParam == kPanelTimer) {
            const Tick now = Now();
            if (g_state.phase.compare_exchange_strong(armed, keRunning)) g_state.start = now;
        } else if (msg.message == WM_PROCESS_DONE && msg.hwnd == g_state.dialog) {
            const Tick now = Now();
            ++g_state.ends;
            if (g_state.phase.compare_exchange_strong(running, keTaken)) g_state.taken = now;
        }
    }
    return CallNextHookEx(nullptr, code, removal, lparam);
}

// The hook on the dialog's thread, for as long as the timing runs.
class CTakenMessageHook {
public:
    explicit CTakenMessageHook(HWND dialog)
        : hook_(SetWindowsHookExW(WH_GETMESSAGE, TakenMessageHook, nullptr, GetWindowThreadProcessId(dialog, nullptr))) {}
    ~CTakenMessageHook() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    CTakenMessageHook(const CTakenMessageHook&) = delete;
    CTakenMessageHook& operator=(const CTakenMessageHook&) = delete;
    explicit operator bool() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

CPreviewTimer::CPreviewTimer(int previews) : previews_(previews), thread_([this] { Watch(); }) {}

CPreviewTimer::~CPreviewTimer() {
    stop_ = true;
    thread_.join();
}

std::vector<PreviewTime> CPreviewTimer::Times() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
}

std::string CPreviewTimer::Failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

void CPreviewTimer::Fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_ += what + "; ";
}

void CPreviewTimer::Watch() {
    while (!stop_) {
        const HWND dialog =
            drive::FindOwnWindowWhere([](HWND window) { return GetDlgItem(window, keCtlView) != nullptr; });
        if (dialog) {
            TimeDialog(dialog);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CPreviewTimer::TimeDialog(HWND dialog) {
    const HWND ok = GetDlgItem(dialog, IDOK), view = GetDlgItem(dialog, keCtlView);
    const HWND panel = GetDlgItem(dialog, keCtlPanel);
    const HWND edit = panel ? GetDlgItem(panel, IDC_PANEL_STRENGTH_EDIT) : nullptr;
    // Whatever happens, the dialog ends, with OK when the timing went through.
    int answer = IDCANCEL;
    RECT placed{};
    GetWindowRect(dialog, &placed);
    [&] {
        if (!ok || !view || !edit) return Fail("the dialog has no view, OK or strength edit");
        // Hooked at once: the first preview starts 200 ms after the dialog opened, and its end is
        // counted however quickly it comes.
        g_state.dialog = dialog, g_state.panel = panel, g_state.view = view, g_state.phase = keIdle;
        g_state.ends = 0;
        CTakenMessageHook hook(dialog);
        if (!hook) return Fail("no message hook on the dialog's thread");
        PostMessageW(dialog, WM_NULL, 0, 0);  // the hook subclasses the view as it takes this
        if (!drive::WaitUntil([] { return g_state.subclassed.load(); })) return Fail("the view was not subclassed");
        const auto previewEnds = [&](int ends, const std::string& after) {
            if (!drive::WaitUntil([&] { return (g_state.ends >= ends && IsWindowEnabled(ok)) || !IsWindow(dialog); },
                                  kPreviewTimeoutMs) || !IsWindow(dialog)) {
                Fail("no preview ended after " + after);
                return false;
            }
            return true;
        };
        if (!previewEnds(1, "the dialog opened")) return;
        if (drive::Text(GetDlgItem(dialog, keCtlZoomText)) != L"100%")
            return Fail("the view does not open at 100 % (the image is smaller than the view)");

        // At the screen's top-left, so that the whole view is on the screen and painted.
        RECT client{};
        GetClientRect(view, &client);
        SetWindowPos(dialog, nullptr, 0, 0, placed.right - placed.left + kViewWidth - client.right,
                     placed.bottom - placed.top + kViewHeight - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(view, &client);
        if (client.right != kViewWidth || client.bottom != kViewHeight)
            return Fail("the view cannot be made 800 x 600 (" + std::to_string(client.right) + " x " +
                        std::to_string(client.bottom) + ")");
        if (!previewEnds(2, "the view was made 800 x 600")) return;

        for (int i = 0; i < previews_ && !stop_; ++i) {
            g_state.phase = keArmed;
            SendMessageW(edit, EM_SETSEL, 0, -1);
            drive::Type(edit, i % 2 ? L"70" : L"30");
            if (!drive::WaitUntil([&] { return g_state.phase == kePainted || !IsWindow(dialog); }, kPreviewTimeoutMs) ||
                g_state.phase != kePainted)
                return Fail("preview " + std::to_string(i + 1) + " was not painted");
            PreviewTime time;
            time.run = Ms(g_state.start, g_state.taken);
            time.take = Ms(g_state.taken, g_state.paintBegin);
            time.paint = Ms(g_state.paintBegin, g_state.paintEnd);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                times_.push_back(time);
            }
            if (!drive::WaitUntil([&] { return IsWindowEnabled(ok) != FALSE; }, kPreviewTimeoutMs))
                return Fail("OK stayed disabled after preview " + std::to_string(i + 1));
        }
        answer = IDOK;
    }();
    g_state.phase = keIdle;
    g_state.view = nullptr;
    if (IsWindow(dialog)) {
        SetWindowPos(dialog, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(dialog, WM_COMMAND, answer, 0);
    }
}

std::string Report(const std::vector<PreviewTime>& times) {
    std::vector<double> totals, runs, takes, paints;
    std::string each;
    for (const PreviewTime& time : times) {
        totals.push_back(time.Total()), runs.push_back(time.run), takes.push_back(time.take);
        paints.push_back(time.paint);
        if (!each.empty()) each += ' ';
        each += Fixed(time.Total());
    }
    std::string report = "preview painted: ";
    report += Fixed(Median(totals));
    report += " ms (median of " + std::to_string(times.size()) + "; previews: ";
    report += each;
    report += ")\npreview parts: the run ";
    report += Fixed(Median(runs));
    report += " ms, the result taken ";
    report += Fixed(Median(takes));
    report += " ms, the paint ";
    report += Fixed(Median(paints));
    report += " ms (medians)\n";
    return report;
}

}  // namespace previewtiming
