#include "testhost/dialog/dialog_shots.h"

#include "testhost/dialog/panel_typing.h"
#include "testhost/drive/screen_shot.h"
#include "testhost/drive/window_probe.h"

namespace {

// Resizes the dialog, waits for the preview its new view starts (if it starts one) and for the
// screen under it to stop changing, then saves what the screen shows.
std::string ShootAt(HWND dialog, SIZE size, const std::filesystem::path& path) {
    const HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) return "the dialog has no OK button; ";
    RECT now{};
    GetWindowRect(dialog, &now);
    if (now.right - now.left != size.cx || now.bottom - now.top != size.cy) {
        SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // A new view may start a preview; when one starts, it must end.
        if (drive::WaitUntil([&] { return !IsWindowEnabled(ok); }, 1000) &&
            !drive::WaitUntil([&] { return IsWindowEnabled(ok) != FALSE; }, 20000))
            return "the preview after the resize did not end; ";
    }
    drive::Shot shot;
    const bool settled = drive::WaitUntil([&] {
        drive::Shot next = drive::Capture(dialog);
        const bool same = !shot.Empty() && next.width == shot.width && next.height == shot.height &&
                          drive::MeanDifference(shot, next, RECT{0, 0, next.width, next.height}) == 0.0;
        shot = std::move(next);
        return same;
    });
    if (shot.Empty()) return "the dialog could not be captured; ";
    if (!settled) return "the dialog kept changing on the screen; ";
    if (!drive::SavePng(shot, path)) return "cannot write " + path.string() + "; ";
    return {};
}

}  // namespace

std::string ShootDialog(HWND dialog, const std::filesystem::path& folder) {
    const HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) return "the dialog has no OK button; ";
    // The first preview comes from the panel's timer soon after the dialog opens.
    std::string failures = AwaitPreview(ok, "the dialog opened");
    if (!failures.empty()) return failures;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    failures += ShootAt(dialog, SIZE{800, 600}, folder / L"dialog.png");
    RECT before{};
    GetWindowRect(dialog, &before);
    // Asked for a size far below any it accepts, the dialog keeps its minimum.
    failures += ShootAt(dialog, SIZE{320, 240}, folder / L"dialog-minimum.png");
    MINMAXINFO limits{};
    SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT small{};
    GetWindowRect(dialog, &small);
    if (small.right - small.left < limits.ptMinTrackSize.x || small.bottom - small.top < limits.ptMinTrackSize.y)
        failures += "the dialog went below its minimum; ";
    // Back to where it was, so that the place and size the dialog keeps for next time stay as they were.
    SetWindowPos(dialog, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return failures;
}
