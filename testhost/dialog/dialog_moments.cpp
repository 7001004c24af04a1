#include "testhost/dialog/dialog_moments.h"

#include <algorithm>
#include <mutex>

namespace dialogmoments {

namespace {

constexpr int kFilterDialogView = 3002;

struct Moments {
    std::mutex mutex;
    std::vector<EAnswerWhen> plan;
    int button = IDOK;
    int dialogs = 0;      // opened so far
    HWND last = nullptr;  // the dialog opened last
    int okOff = 0;        // of the dialog opened last
    int okOnAfterOff = 0;
    bool stopped = false; // its first preview was stopped
    int missedStops = 0;
    HHOOK hook = nullptr;
};
Moments g_moments;

EAnswerWhen PlanOf(int dialog) {
    const std::vector<EAnswerWhen>& plan = g_moments.plan;
    if (plan.empty() || dialog < 1) return EAnswerWhen::kOpen;
    return plan[std::min<std::size_t>(std::size_t(dialog - 1), plan.size() - 1)];
}

bool IsFilterDialog(HWND window) { return window && GetDlgItem(window, kFilterDialogView) != nullptr; }

void Note(HWND window, UINT message, WPARAM wparam) {
    if (message == WM_INITDIALOG && IsFilterDialog(window)) {
        std::lock_guard lock(g_moments.mutex);
        if (g_moments.dialogs > 0 && PlanOf(g_moments.dialogs) == EAnswerWhen::kStopped && !g_moments.stopped)
            ++g_moments.missedStops;
        ++g_moments.dialogs;
        g_moments.last = window;
        g_moments.okOff = g_moments.okOnAfterOff = 0;
        g_moments.stopped = false;
        // Taken as soon as the dialog's loop runs, before its first preview can start: Enter at once.
        if (PlanOf(g_moments.dialogs) == EAnswerWhen::kOpen) PostMessageW(window, WM_COMMAND, g_moments.button, 0);
        return;
    }
    if (message != WM_ENABLE || GetDlgCtrlID(window) != IDOK || !IsFilterDialog(GetParent(window))) return;
    std::unique_lock lock(g_moments.mutex);
    if (wparam) {
        g_moments.okOnAfterOff += g_moments.okOff > 0;
        return;
    }
    ++g_moments.okOff;
    const bool stop = g_moments.okOff == 1 && PlanOf(g_moments.dialogs) == EAnswerWhen::kStopped;
    g_moments.stopped = g_moments.stopped || stop;
    lock.unlock();
    // Cancel now, inside the start that turned OK off: its worker has only just begun, where a
    // posted Cancel could come after a small image's preview has ended and close the dialog.
    if (stop) SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

LRESULT CALLBACK OnSentMessage(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lparam);
        Note(m->hwnd, m->message, m->wParam);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

CDialogMoments::CDialogMoments(std::vector<EAnswerWhen> plan, int button) {
    std::lock_guard lock(g_moments.mutex);
    g_moments.plan = std::move(plan);
    g_moments.button = button;
    g_moments.hook = SetWindowsHookExW(WH_CALLWNDPROC, OnSentMessage, nullptr, GetCurrentThreadId());
}

CDialogMoments::~CDialogMoments() {
    std::lock_guard lock(g_moments.mutex);
    if (g_moments.hook) UnhookWindowsHookEx(g_moments.hook);
    g_moments.hook = nullptr;
}

bool CDialogMoments::Due(HWND dialog) const {
    std::lock_guard lock(g_moments.mutex);
    if (g_moments.dialogs == 0 || dialog != g_moments.last) return false;
    switch (PlanOf(g_moments.dialogs)) {
        case EAnswerWhen::kOpen: return false;  // answered by the hook
        case EAnswerWhen::kPreview: return g_moments.okOnAfterOff > 0;
        case EAnswerWhen::kStopped: return g_moments.stopped && g_moments.okOnAfterOff > 0;
    }
    return true;
}

int CDialogMoments::MissedStops() const {
    std::lock_guard lock(g_moments.mutex);
    const bool last = g_moments.dialogs > 0 && PlanOf(g_moments.dialogs) == EAnswerWhen::kStopped && !g_moments.stopped;
    return g_moments.missedStops + (last ? 1 : 0);
}

}  // namespace dialogmoments
