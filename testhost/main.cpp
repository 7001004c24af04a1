// testhost: filters an image file through a filter module the way an editor does, prints the
// host's result and the time taken, and writes the result.
//   testhost IN OUT [options]   (the options, their ranges and defaults: command_line.cpp)
//   testhost --gallery [--check FOLDER]   the control gallery
//   testhost --filter-dialog [--check FOLDER]   the framework's dialog with a slow command of its own
//   testhost --about   the module's about box
//   testhost --panel-check IMAGE FOLDER   the filter's dialog driven end to end (panel_check.h)
// The settings not given go to the filter at their defaults, so that a run is repeatable whatever
// the module's stored settings are. Message boxes the module shows are answered with OK and
// printed. --dialog and --no-descriptors open the filter's dialog, which waits for a person unless
// --answer ends it (after screenshots of it with --shoot). --passthrough runs a filter of the host's
// own that copies its input (the floor of any filter's cost); --memory prints the filter's peak
// memory beyond the host's planes. --cycles N
// loads the module, runs it once and unloads it, N times in this one process, as editors that unload
// a filter after every run do, and checks what must hold across the cycles (see RunCycles). Exit
// codes: 0 filtered, 1 usage or file error, 2 the module cannot be loaded, 3 the filter answered an
// error, 4 the result differs from --expect, 5 the cycles (or, with --check-gdi, the dialogs) left
// something behind, 6 the dialog's panel did not show or do what --type-settings checks, or
// --time-previews could not time them, or a first preview --answer-when was to stop did not start,
// 7 the module holds more than --max-held allows once its runs have ended. --same-input filters the
// image as read in every run of --runs; --answer-when says when each run's dialog is answered.
//   testhost --about: the About call into the module beside the host (about_check.h).
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <utility>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testhost/about_check.h"
#include "testhost/command_line.h"
#include "testhost/dialog/dialog_check.h"
#include "testhost/dialog/dialog_moments.h"
#include "testhost/dialog/dialog_shots.h"
#include "testhost/dialog/panel_check.h"
#include "testhost/dialog/panel_typing.h"
#include "testhost/dialog/preview_timing.h"
#include "testhost/drive/window_probe.h"
#include "testhost/filter_host.h"
#include "testhost/gallery/gallery_check.h"
#include "testhost/image_file.h"

namespace {

// A path for messages, as it was typed.
std::string Shown(const std::filesystem::path& path) { return Utf8(path.wstring()); }

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "testhost: %s\n", message.c_str());
    return code;
}

// The main filter dialog is the dialog with the view's control.
constexpr int kFilterDialogView = 3002;

// The message boxes answered so far.
std::atomic<int> g_messagesAnswered{0};

// Answers the module's message boxes with OK and prints them, so that no run waits for a user.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() : thread_([this] { Watch(); }) {}
    ~MessageBoxWatcher() {
        stop_ = true;
        thread_.join();
    }

private:
    static BOOL CALLBACK OnWindow(HWND window, LPARAM) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t className[32] = {};
        GetClassNameW(window, className, 32);
        if (process != GetCurrentProcessId() || std::wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window))
            return TRUE;
        // The filter's own dialog is answered by DialogAnswerer, or by a person.
        if (GetDlgItem(window, kFilterDialogView)) return TRUE;
        // A message box has its text; the pattern's location popup has no control at all.
        if (!GetDlgItem(window, 0xFFFF)) return TRUE;
        wchar_t caption[256] = {}, text[1024] = {};
        GetWindowTextW(window, caption, 256);
        GetDlgItemTextW(window, 0xFFFF, text, 1024);
        std::fprintf(stderr, "message box: %s: %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        // Answered once it has gone (a box still shown is found again on the next look).
        for (int tries = 0; tries < 250 && IsWindow(window); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++g_messagesAnswered;
        return TRUE;
    }
    void Watch() {
        while (!stop_) {
            EnumWindows(OnWindow, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Ends the filter's dialog as a user would, with OK or with Cancel, as soon as OK is enabled. The
// dialog may open more than once (--runs): each is answered. With settings to type, the first
// dialog is checked to show `shown` and set to `wanted` first (and with waitPreview answered only
// once OK has gone off for their preview and come back).
struct DialogTyping {
    ScriptValues shown;
    ScriptValues wanted;
    bool type = true;
    bool waitPreview = false;
    bool resizePattern = false;
    bool movePattern = false;
    std::filesystem::path shoot;  // screenshots of the dialog, taken before anything is typed
    EPatternPopupCheck patternPopup = EPatternPopupCheck::kNone;
};

class DialogAnswerer {
public:
    explicit DialogAnswerer(int button, std::optional<DialogTyping> typing = std::nullopt,
                            const dialogmoments::CDialogMoments* moments = nullptr, bool afterMessage = false)
        : button_(button),
          typing_(std::move(typing)),
          moments_(moments),
          afterMessage_(afterMessage),
          thread_([this] { Watch(); }) {}
    ~DialogAnswerer() {
        stop_ = true;
        thread_.join();
    }
    // What the typing found wrong; empty when all held. Read after the runs.
    std::string Failures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }
    // The bitmaps the answered dialogs' pictures showed, since the last call.
    std::vector<HGDIOBJ> TakePictures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(pictures_, {});
    }

private:
    void Watch() {
        HWND answered = nullptr;
        while (!stop_) {
            const HWND dialog = drive::FindOwnWindowWhere(
                [](HWND window) { return GetDlgItem(window, kFilterDialogView) != nullptr; });
            const HWND ok = dialog ? GetDlgItem(dialog, IDOK) : nullptr;
            // OK before a preview has covered the image runs the final pass first, as for a user.
            const bool messageShown = !afterMessage_ || g_messagesAnswered > messagesBefore_;
            if (dialog && dialog != answered && ok && IsWindowEnabled(ok) && (!moments_ || moments_->Due(dialog)) &&
                messageShown) {
                if (typing_ && !answered) Type(dialog, ok);
                RecordPictures(dialog);
                PostMessageW(dialog, WM_COMMAND, button_, 0);
                answered = dialog;
                messagesBefore_ = g_messagesAnswered;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Type(HWND dialog, HWND ok) {
        std::string failures = typing_->shoot.empty() ? std::string() : ShootDialog(dialog, typing_->shoot);
        failures += typing_->type ? TypeSettings(dialog, typing_->shown, typing_->wanted) : std::string();
        // The typed numbers commit after their delay, then the panel's timer starts their preview.
        if (typing_->waitPreview) failures += AwaitPreview(ok, "the settings were typed");
        if (typing_->resizePattern) failures += ResizePattern(dialog);
        if (typing_->movePattern) failures += MovePattern(dialog);
        if (typing_->patternPopup != EPatternPopupCheck::kNone) failures += CheckPatternPopup(dialog, typing_->patternPopup);
        std::lock_guard<std::mutex> lock(mutex_);
        failures_ = failures;
    }

    static BOOL CALLBACK OnChild(HWND child, LPARAM found) {
        wchar_t className[16] = {};
        GetClassNameW(child, className, 16);
        if (_wcsicmp(className, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) {
            if (const auto image = reinterpret_cast<HGDIOBJ>(SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0)))
                reinterpret_cast<std::vector<HGDIOBJ>*>(found)->push_back(image);
        }
        return TRUE;
    }
    void RecordPictures(HWND dialog) {
        std::vector<HGDIOBJ> found;
        EnumChildWindows(dialog, OnChild, reinterpret_cast<LPARAM>(&found));
        std::lock_guard<std::mutex> lock(mutex_);
        pictures_.insert(pictures_.end(), found.begin(), found.end());
    }

    int button_;
    std::optional<DialogTyping> typing_;
    const dialogmoments::CDialogMoments* moments_;  // when each run's dialog is answered; null: at once
    bool afterMessage_;
    int messagesBefore_ = 0;
    std::mutex mutex_;
    std::string failures_;
    std::vector<HGDIOBJ> pictures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::filesystem::path ModuleBesideHost() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / L"Velmora.8bf";
}

// Differences between two images, compared at 8 bits a sample.
long long CountDifferences(const TestImage& a, const TestImage& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return -1;
    auto eight = [](const TestImage& image, std::size_t i) {
        return image.depth == 16 ? (uint32_t(image.samples[i]) + 128) / 257 : image.samples[i];
    };
    long long count = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) count += eight(a, i) != eight(b, i);
    return count;
}

std::size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

// Samples the working set while a run goes on; the largest sample is its peak.
class WorkingSetWatcher {
public:
    WorkingSetWatcher() : before_(WorkingSet()), thread_([this] {
        while (!stop_) {
            peak_ = std::max(peak_.load(), WorkingSet());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }) {}
    ~WorkingSetWatcher() { Stop(); }
    void Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            peak_ = std::max(peak_.load(), WorkingSet());
        }
    }
    std::size_t Growth() const { return peak_ > before_ ? peak_ - before_ : 0; }

private:
    std::size_t before_;
    std::atomic<std::size_t> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Threads of this process, from a system snapshot.
int CountThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM counter) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    *reinterpret_cast<int*>(counter) += process == GetCurrentProcessId();
    return TRUE;
}

// Windows of this process: top-level ones and message-only ones.
int CountWindows() {
    int count = 0;
    EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&count));
    for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        count += process == GetCurrentProcessId();
    }
    return count;
}

// Load, run, unload, `cycles` times, with one data slot kept by the host throughout. What must
// hold: every cycle gives the first cycle's pixels; the module is really gone after each unload;
// the threads and windows of the process are back to what they were before the first load; the
// working set's floor over the last third of the cycles stays less than 6 MB above its floor over
// the first third after the first tenth (the first loads warm the system's own caches). Floors,
// because a leak raises every cycle's working set, while under load Wine keeps the memory of
// threads that have ended for a while and the working set steps up and down by about 1.8 MB a
// thread, several steps at once and for several cycles.
int RunCycles(const Arguments& a, const std::filesystem::path& modulePath, const TestImage& image,
              const TestImage* mask) {
    constexpr double kMaxGrowthMB = 6.0;
    const int threadsBefore = CountThreads(), windowsBefore = CountWindows();
    const int warmCycles = std::max(1, a.cycles / 10);
    intptr_t dataSlot = 0;
    std::vector<uint16_t> first;
    int differing = 0, stillLoaded = 0, threadsLeft = 0, windowsLeft = 0;
    std::vector<std::size_t> workingSets;  // after each cycle from the warm ones on
    for (int cycle = 0; cycle < a.cycles; ++cycle) {
        HMODULE module = LoadLibraryW(modulePath.wstring().c_str());
        if (!module) return Fail(2, "cannot load " + Shown(modulePath));
        auto entry = reinterpret_cast<FilterEntry>(reinterpret_cast<void*>(GetProcAddress(module, "ENTRYPOINT")));
        if (!entry) {
            FreeLibrary(module);
            return Fail(2, Shown(modulePath) + " has no ENTRYPOINT");
        }
        TestImage filtered = image;
        const HostRun run = RunFilter(entry, dataSlot, filtered, mask, a.settings, a.host);
        FreeLibrary(module);
        if (run.result != 0)
            return Fail(3, "cycle " + std::to_string(cycle) + ": the filter answered " + std::to_string(run.result) +
                               " to selector " + std::to_string(run.failedSelector));
        if (cycle == 0) first = filtered.samples;
        differing += filtered.samples != first;
        stillLoaded += GetModuleHandleW(modulePath.filename().wstring().c_str()) != nullptr;
        threadsLeft = std::max(threadsLeft, CountThreads() - threadsBefore);
        windowsLeft = std::max(windowsLeft, CountWindows() - windowsBefore);
        if (cycle + 1 >= warmCycles) workingSets.push_back(WorkingSet());
    }
    const std::size_t third = std::max<std::size_t>(1, workingSets.size() / 3);
    const std::size_t warmWorkingSet = *std::min_element(workingSets.begin(), workingSets.begin() + third);
    const std::size_t lastWorkingSet = *std::min_element(workingSets.end() - third, workingSets.end());
    const double growthMB = (double(lastWorkingSet) - double(warmWorkingSet)) / (1024.0 * 1024.0);
    std::printf("cycles: %d\n", a.cycles);
    std::printf("cycles with other pixels: %d\n", differing);
    std::printf("cycles leaving the module loaded: %d\n", stillLoaded);
    std::printf("threads left: %d\n", threadsLeft);
    std::printf("windows left: %d\n", windowsLeft);
    std::printf("working set growth after cycle %d: %.2f MB\n", warmCycles, growthMB);
    if (differing || stillLoaded || threadsLeft > 0 || windowsLeft > 0 || growthMB >= kMaxGrowthMB)
        return Fail(5, "the load, run, unload cycles left something behind");
    return 0;
}

constexpr int16_t kHostCancelled = -128;

// What the dialogs of one load leave of the process's GDI objects. The bitmaps a dialog's pictures
// showed must be gone once its run has ended (checked before the next dialog can make an object
// under a freed one's handle). The count of GDI objects after the first run, when the dialog's
// classes and the system's caches are made, must not grow over the later runs; where the system
// cannot count them (Wine answers 0), the pictures' check stands alone.
class GdiCheck {
public:
    void AfterRun(const std::vector<HGDIOBJ>& pictures) {
        shown_ += int(pictures.size());
        for (HGDIOBJ picture : pictures) left_ += GetObjectType(picture) != 0;
        counts_.push_back(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    }
    // Prints what was found; true when nothing was left behind.
    bool Report() const {
        std::printf("dialog pictures: %d shown, %d left\n", shown_, left_);
        const bool counted = !counts_.empty() && counts_.front() > 0;
        if (counted) std::printf("GDI objects: %lu after the first run, %lu after the last\n", counts_.front(), counts_.back());
        return shown_ > 0 && left_ == 0 && (!counted || counts_.back() <= counts_.front());
    }

private:
    int shown_ = 0;
    int left_ = 0;
    std::vector<DWORD> counts_;
};

void PrintRecorded(const ScriptValues& values) {
    for (const auto& [key, value] : values)
        std::printf("recorded %c%c%c%c = %d\n", char(key >> 24), char(key >> 16), char(key >> 8), char(key),
                    value.value);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--gallery")
        return gallery::GalleryMain(std::vector<std::wstring>(argv + 1, argv + argc));
    if (argc >= 2 && std::wstring(argv[1]) == L"--filter-dialog")
        return dialogcheck::DialogMain(std::vector<std::wstring>(argv + 1, argv + argc));
    if (argc >= 2 && std::wstring(argv[1]) == L"--about") return about::AboutMain(ModuleBesideHost());
    if (argc >= 2 && std::wstring(argv[1]) == L"--panel-check")
        return panelcheck::PanelCheckMain(std::vector<std::wstring>(argv + 1, argv + argc), ModuleBesideHost());
    if (argc >= 2 && std::wstring(argv[1]) == L"--record-open")
        return panelcheck::RecordOpenMain(std::vector<std::wstring>(argv + 1, argv + argc));
    Arguments a;
    std::string error;
    if (!ParseCommandLine(std::vector<std::wstring>(argv + 1, argv + argc), a, error)) return Fail(1, error);
    TestImage image, mask, expected;
    if (!ReadImageFile(a.in, image, error)) return Fail(1, Shown(a.in) + ": " + error);
    // A result that cannot be written is found before the filter runs.
    if (!CheckImageFileWritable(a.out, image, error)) return Fail(1, Shown(a.out) + ": " + error);
    if (!a.mask.empty()) {
        if (!ReadImageFile(a.mask, mask, error)) return Fail(1, Shown(a.mask) + ": " + error);
        if (mask.width != image.width || mask.height != image.height)
            return Fail(1, "the mask's size differs from the image's");
        if (mask.depth == 16)
            for (auto& v : mask.samples) v = uint16_t((uint32_t(v) + 128) / 257);
    }
    if (!a.expect.empty() && !ReadImageFile(a.expect, expected, error))
        return Fail(1, Shown(a.expect) + ": " + error);

    const std::filesystem::path modulePath = a.module.empty() ? ModuleBesideHost() : a.module;
    if (a.cycles > 0) {
        MessageBoxWatcher watcher;
        std::optional<DialogAnswerer> answerer;
        if (a.answer) answerer.emplace(a.answer);
        return RunCycles(a, modulePath, image, a.mask.empty() ? nullptr : &mask);
    }
    HMODULE module = nullptr;
    FilterEntry entry = PassThroughEntry;
    if (!a.passThrough) {
        module = LoadLibraryW(modulePath.wstring().c_str());
        if (!module) return Fail(2, "cannot load " + Shown(modulePath));
        entry = reinterpret_cast<FilterEntry>(reinterpret_cast<void*>(GetProcAddress(module, "ENTRYPOINT")));
        if (!entry) {
            FreeLibrary(module);
            return Fail(2, Shown(modulePath) + " has no ENTRYPOINT");
        }
    }

    HostRun run;
    intptr_t dataSlot = 0;
    ScriptValues replay = a.settings;
    std::optional<DialogTyping> typing;
    if (a.typeSettings) replay = OtherSettings(a.settings);
    if (a.typeSettings || a.resizePattern || a.movePattern || !a.shoot.empty() ||
        a.patternPopup != EPatternPopupCheck::kNone)
        typing = DialogTyping{replay,          a.settings,    a.typeSettings, a.waitPreview,
                              a.resizePattern, a.movePattern, a.shoot,        a.patternPopup};
    std::string typingFailures, timingFailures;
    GdiCheck gdi;
    std::vector<previewtiming::PreviewTime> previewTimes;
    const auto started = std::chrono::steady_clock::now();
    double filterSeconds = 0;
    std::size_t memoryGrowth = 0;
    double heldBytes = 0;
    int missedStops = 0;
    {
        MessageBoxWatcher watcher;
        // On this thread, which runs the filter's dialogs.
        std::optional<dialogmoments::CDialogMoments> moments;
        if (!a.answerWhen.empty()) moments.emplace(a.answerWhen, a.answer);
        std::optional<DialogAnswerer> answerer;
        std::optional<previewtiming::CPreviewTimer> previewTimer;
        if (a.timePreviews) previewTimer.emplace(a.timePreviews);
        else if (a.answer) answerer.emplace(a.answer, typing, moments ? &*moments : nullptr, a.answerAfterMessage);
        std::optional<TestImage> input;
        if (a.sameInput) input = image;
        const std::size_t heldBefore = WorkingSet();
        WorkingSetWatcher memory;
        for (int i = 0; i < a.runs; ++i) {
            if (input && i > 0) image = *input;
            run = RunFilter(entry, dataSlot, image, a.mask.empty() ? nullptr : &mask, replay, a.host);
            filterSeconds += run.filterSeconds;
            if (a.checkGdi) gdi.AfterRun(answerer ? answerer->TakePictures() : std::vector<HGDIOBJ>{});
            if (run.result != 0 && !(a.checkGdi && run.result == kHostCancelled)) break;
            if (a.replay && run.wroteDescriptor) replay = run.recorded;
        }
        memory.Stop();
        memoryGrowth = memory.Growth();
        // What the module still holds while the host is idle, the module loaded.
        heldBytes = double(WorkingSet()) - double(heldBefore);
        if (moments) missedStops = moments->MissedStops();
        if (answerer) typingFailures = answerer->Failures();
        if (previewTimer) {
            previewTimes = previewTimer->Times();
            timingFailures = previewTimer->Failures();
        }
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    if (module) FreeLibrary(module);

    std::printf("result: %d\n", run.result);
    std::printf("time: %.0f ms\n", elapsed.count());
    std::printf("filter time: %.0f ms\n", filterSeconds * 1000);
    const double imageBytes = double(image.width) * image.height * image.channels;
    if (a.memory) {
        const double beyond = double(memoryGrowth) - double(run.hostBufferBytes);
        std::printf("memory: peak growth %.1f MB, host planes %.1f MB, beyond them %.1f MB = %.2f images\n",
                    memoryGrowth / 1e6, run.hostBufferBytes / 1e6, beyond / 1e6, beyond / imageBytes);
    }
    if (a.memory || a.maxHeld >= 0)
        std::printf("memory held after the runs: %.1f MB = %.2f images\n", heldBytes / 1e6, heldBytes / imageBytes);
    if (a.printRecorded) PrintRecorded(run.recorded);
    if (!previewTimes.empty()) std::printf("%s", previewtiming::Report(previewTimes).c_str());
    if (!timingFailures.empty()) return Fail(6, "the dialog's preview timing: " + timingFailures);
    if (!typingFailures.empty()) return Fail(6, "the dialog's panel: " + typingFailures);
    if (missedStops) return Fail(6, std::to_string(missedStops) + " dialogs whose first preview was to be stopped showed none");
    if (a.checkGdi && !gdi.Report()) return Fail(5, "the dialogs left GDI objects behind");
    if (run.result != 0) return Fail(3, "the filter answered " + std::to_string(run.result) + " to selector " +
                                            std::to_string(run.failedSelector));
    if (!WriteImageFile(a.out, image, error)) return Fail(1, Shown(a.out) + ": " + error);
    if (a.maxHeld >= 0 && heldBytes > imageBytes * a.maxHeld / 100.0)
        return Fail(7, "the module holds " + std::to_string(int(heldBytes / 1e6)) + " MB after its runs, more than " +
                           std::to_string(a.maxHeld) + " % of the image's " + std::to_string(int(imageBytes / 1e6)) + " MB");
    if (!a.expect.empty()) {
        const long long differences = CountDifferences(image, expected);
        if (differences != 0) return Fail(4, "the result differs from the expected image in " +
                                                 std::to_string(differences) + " samples");
    }
    return 0;
}
