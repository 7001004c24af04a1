#include "testhost/dialog/dialog_check.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "controls/win32/image_view.h"
#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/dialog_text.h"
#include "framework/dialogs/tool_view_commands.h"
#include "framework/dialogs/win32/filter_dialog_run.h"
#include "framework/dialogs/win32/settings_panel.h"
#include "framework/dialogs/win32/tool_view.h"
#include "imagecore/startup/core_startup.h"
#include "testhost/dialog/check_images.h"
#include "testhost/dialog/slow_command.h"
#include "testhost/drive/screen_shot.h"
#include "testhost/drive/window_probe.h"

namespace dialogcheck {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sent to the check's panel from the watcher; answered on the dialog's thread.
constexpr UINT WM_CHECK_QUERY = WM_APP + 41;
enum EQuery : WPARAM {
    keQueryLevel = 1,      // the command's Level parameter
    keQueryFinalPending,   // 1 while the final pass is pending
    keQueryDisplayMode,    // the view's display mode
    keQueryImageToClient,  // lParam an image point (x, y words): the view's client point
    keQueryClientToImage,  // lParam a client point of the view (x, y words): the image point under it
};

// The framework's empty panel, which also notes when it opened and answers the watcher's queries.
class CCheckPanel : public CEmptySettingsPanel {
public:
    std::atomic<Clock::time_point> opened{};

protected:
    bool OnInitDialog() override {
        opened = Clock::now();
        return CEmptySettingsPanel::OnInitDialog();
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_CHECK_QUERY) return Query(wparam, lparam);
        return CEmptySettingsPanel::WindowProc(message, wparam, lparam);
    }

private:
    LRESULT Query(WPARAM what, LPARAM argument) {
        ISettingsPanelOwner* owner = Owner();
        if (!owner) return -1;
        switch (what) {
            case keQueryLevel:
                return owner->GetCommand()
                           ? owner->GetCommand()->Parameters().GetParameter(kLevelParameter)->GetInteger()
                           : -1;
            case keQueryFinalPending: return owner->GetFinalPass().IsPending() ? 1 : 0;
            case keQueryDisplayMode: return owner->GetView() ? owner->GetView()->DisplayMode() : -1;
            case keQueryImageToClient: {
                if (!owner->GetView()) return -1;
                const IntPoint p = owner->GetView()->ImageToClient(IntPoint{LOWORD(argument), HIWORD(argument)});
                return MAKELRESULT(p.x, p.y);
            }
            case keQueryClientToImage: {
                if (!owner->GetView()) return -1;
                const IntPoint p = owner->GetView()->ClientToImage(IntPoint{LOWORD(argument), HIWORD(argument)});
                return MAKELRESULT(p.x, p.y);
            }
            default: return -1;
        }
    }
};

// A product panel whose template the module does not have.
class CMissingPanel : public CSettingsPanel {
public:
    UINT GetDialogId() const override { return 0x7FFF; }
};

struct FindDialog {
    const wchar_t* mustHave = nullptr;  // a caption the window's title starts with, or null
    int item = 0;                       // a control the window must have
    HWND found = nullptr;
};

BOOL CALLBACK OnWindow(HWND window, LPARAM param) {
    auto& find = *reinterpret_cast<FindDialog*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
    if (find.item && !GetDlgItem(window, find.item)) return TRUE;
    if (find.mustHave && drive::Text(window).rfind(find.mustHave, 0) != 0) return TRUE;
    find.found = window;
    return FALSE;
}

HWND FindDialogWith(int item, const wchar_t* title = nullptr) {
    FindDialog find{title, item, nullptr};
    EnumWindows(OnWindow, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// The percentages the zoom table shows, from 1/10 up.
std::vector<std::wstring> TablePercentages() {
    std::vector<std::wstring> texts;
    for (const double zoom : ZoomSteps) texts.push_back(ZoomPercentText(zoom));
    return texts;
}

// A host colour (0x00RRGGBB) moved toward `towards` by `alpha` of 255, per channel.
uint32_t Toward(uint32_t colour, uint32_t towards, int alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int(colour >> shift & 0xFF), t = int(towards >> shift & 0xFF);
        out |= uint32_t(c + (t - c) * alpha / 255) << shift;
    }
    return out;
}

class CWatcher {
public:
    CWatcher(std::filesystem::path shots, CSlowCommand& command, CCheckPanel& panel)
        : shots_(std::move(shots)), command_(command), panel_(panel) {}

    int failures() const { return failures_; }

    // Finds the dialog that the main thread is about to run; false (and a failure) when it does not open.
    bool Open(const char* scenario) {
        scenario_ = scenario;
        dialog_ = nullptr;
        if (!drive::WaitUntil([&] { return (dialog_ = FindDialogWith(keCtlView)) != nullptr; }, 10000)) {
            Fail("the dialog did not open");
            return false;
        }
        view_ = Item(keCtlView);
        return true;
    }

    // First use: centred on the work area at 800 x 600, the preview about 200 ms after it opened, OK
    // disabled while it runs, Cancel during a run only stops it, resizing moves and grows the
    // controls, and Cancel when idle ends the dialog.
    void FirstUse() {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        const RECT rect = WindowRect();
        Expect(rect.right - rect.left == 800 && rect.bottom - rect.top == 600, "it opens at 800 x 600");
        Expect(rect.left == std::max(0L, (area.right - area.left - 800) / 2) + area.left &&
                   rect.top == std::max(0L, (area.bottom - area.top - 600) / 2) + area.top,
               "it opens centred on the work area");
        Expect(drive::Text(Item(keCtlZoomText)) == L"100%", "a large image opens at 100 %");
        Expect(drive::Text(dialog_).ends_with(L" [100%]"), "the title carries the zoom");
        ToolTips();

        Expect(drive::WaitUntil([&] { return command_.Begun() >= 1; }), "a preview starts by itself");
        const auto delay = std::chrono::duration_cast<milliseconds>(command_.LastBegin() - panel_.opened.load());
        Expect(delay >= milliseconds(180), "the first preview waits about 200 ms after opening (" +
                                               std::to_string(delay.count()) + " ms)");
        Expect(drive::WaitUntil([&] { return !IsWindowEnabled(Ok()) && command_.IsWorkerRunning(); }),
               "OK is disabled while the preview runs");
        Expect(drive::WaitUntil([&] { return ProgressPosition() > 0 || !command_.IsWorkerRunning(); }),
               "the progress bar moves");
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }),
               "OK is enabled again when the preview is done");
        Expect(drive::WaitUntil([&] { return ProgressPosition() == 0; }), "the progress bar is cleared at the end");
        Expect(drive::WaitUntil([&] { return ViewShows(Inverted(kLeftColour)); }), "the view shows the preview");
        Shoot("first-preview");

        // Cancel while a run goes stops the run and leaves the dialog open.
        command_.SetRunTime(milliseconds(20000));
        const int begun = command_.Begun(), finished = command_.Finished();
        SendMessageW(Panel(), kMsgStartPreview, 0, 0);
        Expect(drive::WaitUntil([&] { return command_.Begun() > begun; }), "a requested preview starts");
        Expect(!IsWindowEnabled(Ok()), "OK is disabled while it runs");
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        Expect(drive::WaitUntil([&] { return !command_.IsWorkerRunning(); }), "Cancel during a run stops it");
        Expect(drive::WaitUntil([&] { return IsWindowEnabled(Ok()); }) && IsWindowVisible(dialog_) &&
                   command_.Finished() == finished,
               "the dialog stays open, the run unfinished, OK enabled again");
        command_.SetRunTime(milliseconds(150));

        // Resizing by (+100, +60) grows the view by that much and moves the buttons right and the
        // bottom strip down.
        const RECT okBefore = drive::RectIn(Ok(), dialog_), viewBefore = drive::RectIn(view_, dialog_);
        const RECT progressBefore = drive::RectIn(Item(keCtlProgress), dialog_);
        SetWindowPos(dialog_, nullptr, 120, 90, 900, 660, SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT okAfter = drive::RectIn(Ok(), dialog_), viewAfter = drive::RectIn(view_, dialog_);
        const RECT progressAfter = drive::RectIn(Item(keCtlProgress), dialog_);
        Expect(okAfter.left - okBefore.left == 100 && okAfter.top == okBefore.top, "OK moves right with the width");
        Expect(viewAfter.right - viewBefore.right == 100 && viewAfter.bottom - viewBefore.bottom == 60 &&
                   viewAfter.left == viewBefore.left,
               "the view grows with the dialog");
        Expect(progressAfter.top - progressBefore.top == 60, "the progress bar moves down with the height");
        // The dialog cannot be made smaller than it opened.
        SetWindowPos(dialog_, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        const RECT small = WindowRect();
        Expect(small.right - small.left >= 800 && small.bottom - small.top >= 600, "it does not shrink below 800 x 600");
        SetWindowPos(dialog_, nullptr, 120, 90, 900, 660, SWP_NOZORDER | SWP_NOACTIVATE);
        // Minimised, its placement and size are not stored (the next run opens where it was).
        ShowWindow(dialog_, SW_MINIMIZE);
        ShowWindow(dialog_, SW_RESTORE);
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); });

        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // The stored placement; zoom through the table with the keys and the tools; pan shows the
    // original while the button is held; OK over a partly processed image runs the final pass and
    // closes when it ends, and refuses other runs meanwhile.
    void SecondRun() {
        const RECT rect = WindowRect();
        Expect(rect.left == 120 && rect.top == 90 && rect.right - rect.left == 900 && rect.bottom - rect.top == 660,
               "it opens at the placement and size stored by the last run");
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }),
               "the first preview ends");

        ZoomSteps();
        KeyZoomKeepsThePoint();
        ZoomTools();
        Wheel();
        Grip();
        Pan();
        FinalPass();
    }

    // A small image fitted and magnified; OK after a preview of the whole image closes at once.
    void SmallImage() {
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }),
               "the preview of the small image ends");
        const std::wstring zoom = drive::Text(Item(keCtlZoomText));
        Expect(zoom != L"100%" && std::stoi(zoom) > 100, "a small image opens fitted and magnified (" + Narrow(zoom) + ")");
        const int begun = command_.Begun();
        PostMessageW(dialog_, WM_COMMAND, IDOK, 0);
        Expect(drive::WaitUntil([&] { return !IsWindow(dialog_); }), "OK after a whole preview closes");
        Expect(command_.Begun() == begun, "no final pass ran");
    }

    // An image of a few pixels opens at the table's largest step, not at hundreds of times its size,
    // and the keys step down from there and back.
    void TinyImage() {
        Expect(drive::Text(Item(keCtlZoomText)) == L"1000%", "a tiny image opens at 1000 % (" +
                                                                 Narrow(drive::Text(Item(keCtlZoomText))) + ")");
        Expect(drive::Text(dialog_).ends_with(L" [1000%]"), "the title carries 1000 %");
        // In order through the dialog's loop: "+" at the top changes nothing, then "-" steps down.
        PostMessageW(view_, WM_CHAR, L'+', 1);
        PostMessageW(view_, WM_CHAR, L'-', 1);
        Expect(drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) == L"900%"; }),
               "+ stays at 1000 % and - steps to 900 %");
        Char(L'+');
        Expect(drive::Text(Item(keCtlZoomText)) == L"1000%", "+ steps back to 1000 %");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); });
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // Presets: a bad name is refused, save, save again with the overwrite question, Default, load,
    // delete after the question.
    void Presets(const std::filesystem::path& folder) {
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }), "the preview ends");
        Expect(Level() == 42 && PresetEntries() == std::vector<std::wstring>{L"Default"}, "no preset yet, Level 42");

        // A name the store cannot write.
        HWND save = OpenSavePreset();
        SetDlgItemTextW(save, 1010, L"a/b");
        PostMessageW(save, WM_COMMAND, IDOK, 0);
        Expect(AnswerMessageBox(IDOK), "a bad name is refused with a message");
        Expect(IsWindowVisible(save), "the Save Preset dialog stays open after a bad name");
        PostMessageW(save, WM_COMMAND, IDCANCEL, 0);
        drive::WaitUntil([&] { return !IsWindow(save); });

        save = OpenSavePreset();
        SetDlgItemTextW(save, 1010, L"  check  ");
        PostMessageW(save, WM_COMMAND, IDOK, 0);
        Expect(drive::WaitUntil([&] { return std::filesystem::exists(folder / L"check.preset"); }), "the preset is saved");
        Expect(drive::WaitUntil([&] { return PresetEntries() == std::vector<std::wstring>{L"Default", L"check"}; }),
               "the combo lists it");
        save = OpenSavePreset();
        SetDlgItemTextW(save, 1010, L"check");
        PostMessageW(save, WM_COMMAND, IDOK, 0);
        Expect(AnswerMessageBox(IDNO), "saving over it asks first");
        Expect(IsWindowVisible(save), "No keeps the Save Preset dialog open");
        PostMessageW(save, WM_COMMAND, IDOK, 0);
        Expect(AnswerMessageBox(IDYES) && drive::WaitUntil([&] { return !IsWindow(save); }), "Yes overwrites it");

        // Default resets Level and starts a preview.
        int begun = command_.Begun();
        ChoosePreset(0);
        Expect(drive::WaitUntil([&] { return Level() == kLevelDefault; }), "Default resets the parameters");
        Expect(drive::WaitUntil([&] { return command_.Begun() > begun; }), "Default starts a preview");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning(); });
        begun = command_.Begun();
        ChoosePreset(1);
        Expect(drive::WaitUntil([&] { return Level() == 42; }), "the preset loads its parameters");
        Expect(drive::WaitUntil([&] { return command_.Begun() > begun; }), "loading it starts a preview");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning(); });

        // Delete asks; No keeps the file, Yes removes it.
        PostMessageW(dialog_, WM_COMMAND, keCtlDeletePreset, 0);
        Expect(AnswerMessageBox(IDNO) && std::filesystem::exists(folder / L"check.preset"), "No keeps the preset");
        PostMessageW(dialog_, WM_COMMAND, keCtlDeletePreset, 0);
        Expect(AnswerMessageBox(IDYES) &&
                   drive::WaitUntil([&] { return !std::filesystem::exists(folder / L"check.preset"); }),
               "Yes deletes the preset");
        Expect(drive::WaitUntil([&] { return PresetEntries() == std::vector<std::wstring>{L"Default"}; }),
               "the combo no longer lists it");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); });
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // The checkerboard and the overlay follow the preferences dialog: a darker scheme and a black
    // overlay, shown as soon as it closes with OK.
    void Preferences(int32_t width, int32_t height) {
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }), "the preview ends");
        const IntPoint checker{width / 4, height / 4}, overlay{width * 3 / 4, height * 3 / 4};
        Expect(drive::WaitUntil([&] { return PatchShows(checker, {0xFFFFFF, 0xD0CDC3}); }),
               "the transparent area shows the default checkerboard");
        Expect(drive::WaitUntil([&] { return PatchShows(overlay, {Toward(kRightColour, 0xFF0000, 0x80)}); }),
               "the area outside the selection shows the red overlay at half opacity");
        Shoot("before");

        PostMessageW(dialog_, WM_COMMAND, keCtlPreferences, 0);
        HWND preferences = nullptr;
        Expect(drive::WaitUntil([&] { return (preferences = FindDialogWith(1022)) != nullptr; }),
               "the preferences button opens the preferences dialog");
        if (!preferences) return;
        const HWND transparency = PageWith(preferences, 1035), selection = PageWith(preferences, 1030);
        Expect(transparency && selection, "it has the transparency and the selection page");
        if (!transparency || !selection) return;
        const HWND scheme = GetDlgItem(transparency, 1035);
        SendMessageW(scheme, CB_SETCURSEL, 2, 0);  // "Dark Grey"
        SendMessageW(transparency, WM_COMMAND, MAKEWPARAM(1035, CBN_SELCHANGE), reinterpret_cast<LPARAM>(scheme));
        // The swatch opens the colour dialog, whose OK gives black.
        PostMessageW(selection, WM_COMMAND, MAKEWPARAM(1030, STN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(selection, 1030)));
        HWND colours = nullptr;
        Expect(drive::WaitUntil([&] {
                   colours = FindDialogWith(IDOK);
                   return colours && colours != dialog_ && colours != preferences && !GetDlgItem(colours, 1022);
               }),
               "the overlay's swatch opens the colour dialog");
        if (colours) PostMessageW(colours, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        drive::WaitUntil([&] { return !IsWindow(colours); });
        PostMessageW(preferences, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        Expect(drive::WaitUntil([&] { return !IsWindow(preferences); }), "OK closes the preferences dialog");
        Expect(drive::WaitUntil([&] { return PatchShows(checker, {0x808080, 0x404040}); }),
               "the checkerboard takes the scheme's colours");
        Expect(drive::WaitUntil([&] { return PatchShows(overlay, {Toward(kRightColour, 0, 0x80)}); }),
               "the overlay takes the new colour");
        Shoot("after");
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // The next run shows what the last one chose.
    void PreferencesKept(int32_t width, int32_t height) {
        Expect(drive::WaitUntil([&] { return command_.Finished() >= 1 && IsWindowEnabled(Ok()); }), "the preview ends");
        Expect(drive::WaitUntil([&] { return PatchShows(IntPoint{width / 4, height / 4}, {0x808080, 0x404040}); }),
               "the checkerboard's colours persist");
        Expect(drive::WaitUntil([&] {
                   return PatchShows(IntPoint{width * 3 / 4, height * 3 / 4}, {Toward(kRightColour, 0, 0x80)});
               }),
               "the overlay's colour persists");
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // DialogPlacementLeft deleted and DialogWidth stored as text: those two fall back alone, to the
    // centred place and the default width; the height, the checkerboard and the overlay chosen
    // before still show. Cancel then writes nothing (checked after the run).
    void DamagedPreferences(int32_t width, int32_t height, int32_t storedTop, int32_t storedHeight) {
        const RECT area = WorkArea();
        const RECT rect = WindowRect();
        Expect(rect.left == std::max(0L, (area.right - area.left - 800) / 2) + area.left && rect.top == storedTop,
               "the deleted left falls back to the centre, the stored top stays");
        Expect(rect.right - rect.left == 800 && rect.bottom - rect.top == storedHeight,
               "the width stored as text falls back to 800, the stored height stays");
        PreferencesKept(width, height);
    }

    // A place stored in the work area's far corner, where only a strip of the dialog would show: it
    // opens wholly on the work area at its stored size. It has no minimise box but can be maximised
    // and resized; moved, then closed maximised, it keeps the place and size it is restored to.
    void OffScreen() {
        const RECT area = WorkArea();
        const RECT rect = WindowRect();
        Expect(rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom,
               "a place off the work area opens wholly on it");
        Expect(rect.right - rect.left == 800 && rect.bottom - rect.top == 600, "at the stored size");
        // Moved by the user, then maximised: the place it is restored to is the moved one.
        SetWindowPos(dialog_, nullptr, area.left + 200, area.top + 150, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        lastRect_ = WindowRect();
        const LONG_PTR style = GetWindowLongPtrW(dialog_, GWL_STYLE);
        Expect((style & WS_MINIMIZEBOX) == 0 && (style & WS_MAXIMIZEBOX) != 0 && (style & WS_THICKFRAME) != 0,
               "it has a maximise box and a sizing frame, and no minimise box");
        PostMessageW(dialog_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Expect(drive::WaitUntil([&] { return IsZoomed(dialog_) != FALSE; }), "the maximise command maximises it");
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    // Closed maximised, it opens maximised; restored, it takes the size and place it had before.
    void MaximisedAgain(RECT restored) {
        Expect(IsZoomed(dialog_) != FALSE, "closed maximised, it opens maximised");
        PostMessageW(dialog_, WM_SYSCOMMAND, SC_RESTORE, 0);
        Expect(drive::WaitUntil([&] { return IsZoomed(dialog_) == FALSE; }), "the restore command restores it");
        // The style changes before the window moves.
        RECT rect{};
        const bool back = drive::WaitUntil([&] {
            rect = WindowRect();
            return EqualRect(&rect, &restored) != FALSE;
        });
        Expect(back, "restored, it has the size and place it had before (" + std::to_string(rect.left) + ", " +
                         std::to_string(rect.top) + ", " + std::to_string(rect.right - rect.left) + " x " +
                         std::to_string(rect.bottom - rect.top) + ")");
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

    RECT LastWindowRect() const { return lastRect_; }

private:
    static RECT WorkArea() {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return area;
    }

    // The child dialog of `dialog` that holds control `id`.
    static HWND PageWith(HWND dialog, int id) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgItem(child, id)) return child;
        return nullptr;
    }

    // Nearly all of a patch around image point `at` lies near one of `colours`.
    bool PatchShows(IntPoint at, std::initializer_list<uint32_t> colours) const {
        const LRESULT point = Query(keQueryImageToClient, MAKELPARAM(at.x, at.y));
        const int x = static_cast<short>(LOWORD(point)), y = static_cast<short>(HIWORD(point));
        const RECT patch{x - 16, y - 16, x + 16, y + 16};
        const drive::Shot shot = drive::CaptureClientRect(view_, patch);
        if (shot.Empty()) return false;
        const RECT all{0, 0, shot.width, shot.height};
        int matching = 0;
        for (const uint32_t colour : colours) matching += drive::CountNear(shot, all, colour, 6);
        return matching * 10 >= shot.width * shot.height * 9;
    }

    void ZoomSteps() {
        // Down to the table's first step with "-", then up through every step with "+".
        for (int i = 0; i < 30 && drive::Text(Item(keCtlZoomText)) != L"10%"; ++i) Char(L'-');
        std::vector<std::wstring> seen{drive::Text(Item(keCtlZoomText))};
        for (int i = 0; i < 25; ++i) {
            Char(L'+');
            const std::wstring text = drive::Text(Item(keCtlZoomText));
            if (text != seen.back()) seen.push_back(text);
        }
        Expect(seen == TablePercentages(), "+ and - go through all 21 zoom steps (" + std::to_string(seen.size()) + ")");
        Expect(drive::Text(dialog_).ends_with(L" [1000%]"), "the title follows the zoom");
        Shoot("zoom-1000");
        for (int i = 0; i < 30 && drive::Text(Item(keCtlZoomText)) != L"100%"; ++i) Char(L'-');
    }

    // "+" and "-" keep the image point at the view's centre while the cursor is elsewhere, and the
    // one under the cursor while it is over the view.
    void KeyZoomKeepsThePoint() {
        const RECT client = ClientRect(view_);
        const POINT centre = drive::Centre(client);
        MoveCursorTo(Ok(), drive::Centre(ClientRect(Ok())));
        const POINT underCentre = ImagePointUnder(centre);
        Char(L'+');
        Expect(drive::Text(Item(keCtlZoomText)) == L"150%" && Near(ImagePointUnder(drive::Centre(ClientRect(view_))), underCentre),
               "+ with the cursor off the view keeps the centre's image point");

        const POINT cursor = MoveCursorTo(view_, POINT{client.right / 4, client.bottom / 3});
        for (const auto& [key, zoom] : {std::pair{L'+', L"200%"}, std::pair{L'-', L"150%"}}) {
            const POINT under = ImagePointUnder(cursor);
            Char(key);
            Expect(drive::Text(Item(keCtlZoomText)) == zoom && Near(ImagePointUnder(cursor), under),
                   std::string(1, char(key)) + " with the cursor over the view keeps the image point under it");
        }
        Char(L'-');
        Expect(drive::Text(Item(keCtlZoomText)) == L"100%", "and back to 100 %");
        // The steps that follow look at the image's left half in the view's upper left.
        SendMessageW(view_, WM_HSCROLL, SB_LEFT, 0);
        SendMessageW(view_, WM_VSCROLL, SB_TOP, 0);
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); }, 10000);
    }

    // Moves the real cursor over a client point of `window`; the client point it reached.
    POINT MoveCursorTo(HWND window, POINT client) {
        POINT screen = client;
        ClientToScreen(window, &screen);
        drive::RealMove(window, client);
        POINT cursor{};
        drive::WaitUntil([&] { return GetCursorPos(&cursor) && cursor.x == screen.x && cursor.y == screen.y; });
        ScreenToClient(view_, &cursor);
        return cursor;
    }

    POINT ImagePointUnder(POINT client) const {
        const LRESULT point = Query(keQueryClientToImage, MAKELPARAM(client.x, client.y));
        return {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    }
    static bool Near(POINT a, POINT b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

    void ZoomTools() {
        const HWND toolbar = GetDlgItem(dialog_, kToolbarChildId);
        Expect(toolbar != nullptr, "the toolbar is there");
        PostMessageW(dialog_, WM_COMMAND, kToolZoom, 0);
        Expect(drive::WaitUntil([&] {
                   return SendMessageW(toolbar, TB_ISBUTTONCHECKED, kToolZoom, 0) &&
                          !SendMessageW(toolbar, TB_ISBUTTONCHECKED, kToolPan, 0);
               }),
               "the zoom tool's button is checked");
        const POINT centre = drive::Centre(ClientRect(view_));
        drive::Click(view_, centre);
        Expect(drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) == L"150%"; }),
               "a click with the zoom tool zooms in one step");
        SendMessageW(view_, WM_RBUTTONDOWN, 0, MAKELPARAM(centre.x, centre.y));
        SendMessageW(view_, WM_RBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
        Expect(drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) == L"100%"; }),
               "a right click zooms out one step");
        PostMessageW(dialog_, WM_COMMAND, kToolPan, 0);
        Expect(drive::WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONCHECKED, kToolPan, 0) != 0; }),
               "the pan tool's button is checked");
        // The view asks for the newly shown area; wait until it is processed.
        Expect(drive::WaitUntil([&] {
                   return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()) && ViewShows(Inverted(kLeftColour));
               }, 10000),
               "the view shows the preview again");
    }

    // Tooltip texts come from the string table by the tool's id, for a toolbar button and for a
    // control given by its window, as the tooltip controls ask for them.
    void ToolTips() {
        const HWND toolbar = GetDlgItem(dialog_, kToolbarChildId);
        const HWND tips = toolbar ? reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0)) : nullptr;
        auto ask = [&](UINT_PTR id, UINT flags) {
            NMTTDISPINFOW info{};
            info.hdr = NMHDR{tips, id, TTN_GETDISPINFOW};
            info.uFlags = flags;
            SendMessageW(dialog_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
            return std::wstring(info.lpszText ? info.lpszText : L"");
        };
        Expect(tips != nullptr && ask(kToolZoom, 0) == L"Make the image larger or smaller in size." &&
                   ask(kToolPan, 0) == L"Drag the image contents.",
               "the toolbar's buttons have their tooltips");
        Expect(ask(reinterpret_cast<UINT_PTR>(Item(keCtlPreferences)), TTF_IDISHWND) == L"Set program preferences",
               "a control's tooltip is found by its id");
    }

    // The wheel over the view zooms it whichever control has the focus: the dialog's loop hands it on.
    void Wheel() {
        const POINT centre = drive::Centre(ClientRect(view_));
        drive::RealMove(view_, centre);
        POINT screen = centre;
        ClientToScreen(view_, &screen);
        Expect(drive::WaitUntil([&] {
                   POINT cursor{};
                   GetCursorPos(&cursor);
                   return cursor.x == screen.x && cursor.y == screen.y;
               }),
               "the cursor is over the view");
        PostMessageW(Item(IDCANCEL), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        Expect(drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) == L"150%"; }),
               "the wheel over the view zooms in, sent to another control");
        PostMessageW(Item(IDCANCEL), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        Expect(drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) == L"100%"; }), "and out");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); }, 10000);
    }

    // The size grip sits in the bottom-right corner and answers the hit test as that corner.
    void Grip() {
        HWND grip = nullptr;
        for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            if (_wcsicmp(name, L"ScrollBar") == 0 && (GetWindowLongW(child, GWL_STYLE) & SBS_SIZEBOX)) grip = child;
        }
        Expect(grip != nullptr, "the dialog has its size grip");
        if (!grip) return;
        const RECT rect = drive::RectIn(grip, dialog_), client = ClientRect(dialog_);
        Expect(rect.right == client.right && rect.bottom == client.bottom, "the grip is in the bottom-right corner");
        Expect(SendMessageW(grip, WM_NCHITTEST, 0, 0) == HTBOTTOMRIGHT, "it answers the hit test as that corner");
    }

    void Pan() {
        const POINT centre = drive::Centre(ClientRect(view_));
        drive::RealMove(view_, POINT{centre.x / 2, centre.y});
        drive::RealButton(true);
        Expect(drive::WaitUntil([&] { return ViewShows(kLeftColour); }), "pan shows the original while the button is held");
        Shoot("pan-held");
        drive::RealButton(false);
        Expect(drive::WaitUntil([&] { return ViewShows(Inverted(kLeftColour)); }), "and the preview once it is released");
        drive::WaitUntil([&] { return !command_.IsWorkerRunning() && IsWindowEnabled(Ok()); });
    }

    void FinalPass() {
        command_.SetRunTime(milliseconds(1500));
        const int begun = command_.Begun();
        PostMessageW(dialog_, WM_COMMAND, IDOK, 0);
        Expect(drive::WaitUntil([&] { return command_.Begun() > begun; }), "OK over a part preview starts the final pass");
        Expect(Query(keQueryFinalPending) == 1 && IsWindowVisible(dialog_), "the dialog waits for it");
        // Neither a preview request nor a preset choice starts another run meanwhile.
        SendMessageW(Panel(), kMsgStartPreview, 0, 0);
        ChoosePreset(0);
        PostMessageW(dialog_, WM_COMMAND, IDOK, 0);
        Expect(drive::WaitUntil([&] { return !IsWindow(dialog_); }, 10000), "the dialog closes when the pass ends");
        Expect(command_.Begun() == begun + 1, "no other run started during the final pass");
    }

    void Char(wchar_t c) {
        // Through the dialog's loop, where the accelerators are.
        const std::wstring before = drive::Text(Item(keCtlZoomText));
        PostMessageW(view_, WM_CHAR, c, 1);
        drive::WaitUntil([&] { return drive::Text(Item(keCtlZoomText)) != before; }, 1000);
    }

    HWND OpenSavePreset() {
        PostMessageW(dialog_, WM_COMMAND, keCtlSavePreset, 0);
        HWND save = nullptr;
        Expect(drive::WaitUntil([&] { return (save = FindDialogWith(1010, L"Save Preset")) != nullptr; }),
               "the Save Preset dialog opens");
        return save;
    }

    // Answers the next message box with `button` (IDOK, IDYES or IDNO); false when none shows.
    bool AnswerMessageBox(int button) {
        HWND box = nullptr;
        if (!drive::WaitUntil([&] {
                box = FindDialogWith(button);
                return box && box != dialog_ && !GetDlgItem(box, 1010);
            }))
            return false;
        PostMessageW(box, WM_COMMAND, button, 0);
        return drive::WaitUntil([&] { return !IsWindow(box); });
    }

    void ChoosePreset(int index) {
        const HWND combo = Item(keCtlPresetCombo);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(keCtlPresetCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }

    std::vector<std::wstring> PresetEntries() const {
        std::vector<std::wstring> entries;
        const HWND combo = Item(keCtlPresetCombo);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[256] = {};
            if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 255) SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }

    LRESULT Query(EQuery what, LPARAM argument = 0) const { return SendMessageW(Panel(), WM_CHECK_QUERY, what, argument); }
    int Level() const { return static_cast<int>(Query(keQueryLevel)); }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    HWND Ok() const { return Item(IDOK); }
    HWND Panel() const { return Item(keCtlPanel); }
    int ProgressPosition() const { return static_cast<int>(SendMessageW(Item(keCtlProgress), PBM_GETPOS, 0, 0)); }
    RECT WindowRect() const {
        RECT rect{};
        GetWindowRect(dialog_, &rect);
        return rect;
    }
    static RECT ClientRect(HWND window) {
        RECT rect{};
        GetClientRect(window, &rect);
        return rect;
    }

    // Most of a patch in the view's upper left quarter lies near `colour`.
    bool ViewShows(uint32_t colour) const {
        const RECT client = ClientRect(view_);
        const RECT patch{client.right / 8, client.bottom / 8, client.right / 4, client.bottom / 4};
        const drive::Shot shot = drive::CaptureClientRect(view_, patch);
        if (shot.Empty()) return false;
        const RECT all{0, 0, shot.width, shot.height};
        return drive::CountNear(shot, all, colour, 12) * 10 >= shot.width * shot.height * 9;
    }

    void Shoot(const std::string& name) {
        if (!drive::SavePng(drive::Capture(dialog_), shots_ / ("dialog-" + scenario_ + "-" + name + ".png")))
            Fail("cannot save a screenshot");
    }
    void Fail(const std::string& what) {
        std::fprintf(stderr, "dialog check: %s: FAILED: %s\n", scenario_.c_str(), what.c_str());
        ++failures_;
    }
    void Pass(const std::string& what) { std::fprintf(stderr, "dialog check: %s: %s\n", scenario_.c_str(), what.c_str()); }
    void Expect(bool holds, const std::string& what) { holds ? Pass(what) : Fail(what); }

    std::filesystem::path shots_;
    CSlowCommand& command_;
    CCheckPanel& panel_;
    std::string scenario_;
    HWND dialog_ = nullptr;
    HWND view_ = nullptr;
    int failures_ = 0;
    RECT lastRect_{};
};

void ForgetPreferences() {
    const std::wstring key = L"Software\\Brimfold\\" + std::wstring(L"VelmoraDialogCheck");
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

constexpr wchar_t kPreferencesKey[] = L"Software\\Brimfold\\VelmoraDialogCheck";

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const StoredValue&) const = default;
};

// The value `name` of the check's preferences, nothing when it is missing.
std::optional<StoredValue> ReadPreference(const wchar_t* name) {
    StoredValue value;
    value.bytes.resize(256);
    DWORD size = static_cast<DWORD>(value.bytes.size());
    if (RegGetValueW(HKEY_CURRENT_USER, kPreferencesKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    return value;
}

std::optional<DWORD> ReadPreferenceDword(const wchar_t* name) {
    const std::optional<StoredValue> value = ReadPreference(name);
    if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) return std::nullopt;
    DWORD number = 0;
    std::memcpy(&number, value->bytes.data(), sizeof number);
    return number;
}

void WritePreference(const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kPreferencesKey, name, type, bytes, size);
}

void WritePreferenceDword(const wchar_t* name, DWORD value) { WritePreference(name, REG_DWORD, &value, sizeof value); }

void DeletePreference(const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kPreferencesKey, name); }

// Every value of the check's preferences by name.
std::map<std::wstring, StoredValue> ReadAllPreferences() {
    std::map<std::wstring, StoredValue> all;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreferencesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (std::optional<StoredValue> value = ReadPreference(name)) all[name] = *value;
    }
    RegCloseKey(key);
    return all;
}

// One dialog run: the image, the command's run time and Level, what the watcher does, and how the
// dialog must end.
struct Scenario {
    const char* name;
    int32_t width, height;
    bool transparency;
    int runMs;
    int level;
    std::function<void(CWatcher&)> steps;
    int expectedEnd;
    bool processedEverywhere;  // the working image is the final result at both far corners afterwards
    std::function<void()> before = {};  // on the main thread, before the dialog opens
    // On the main thread once the dialog object is gone (its preferences saved).
    std::function<void(const std::function<void(bool, const std::string&)>& report)> after = {};
};

}  // namespace

int CheckDialog(const std::filesystem::path& shots) {
    std::error_code error;
    std::filesystem::create_directories(shots, error);
    const std::filesystem::path presets = shots / L"Presets";
    std::filesystem::remove_all(presets, error);
    std::filesystem::create_directories(presets, error);
    if (error) {
        std::fprintf(stderr, "dialog check: cannot make the folder for the screenshots\n");
        return 1;
    }
    // As the module does on its first host call: the renderers use the image core's tables.
    if (ImageCoreStartup() != 0) {
        std::fprintf(stderr, "dialog check: the image core does not start\n");
        return 1;
    }
    ForgetPreferences();
    CPresetStore store(presets, [](std::wstring_view text) {
        std::fprintf(stderr, "dialog check: preset message: %s\n", Narrow(std::wstring(text)).c_str());
    });

    constexpr int32_t kSmallWidth = 320, kSmallHeight = 200;
    // Carried between scenarios by their steps on either thread (each thread has ended before the
    // next scenario reads them).
    int32_t storedTop = 0, storedHeight = 0;
    std::map<std::wstring, StoredValue> damaged;
    RECT watcherRect{}, restored{};
    // In this order: each run opens with the preferences the one before it stored.
    const Scenario scenarios[] = {
        {"first-use", 1600, 1200, false, 600, kLevelDefault, [](CWatcher& w) { w.FirstUse(); }, IDCANCEL, false},
        {"second-run", 1600, 1200, false, 150, kLevelDefault, [](CWatcher& w) { w.SecondRun(); }, IDOK, true},
        {"small-image", 240, 160, false, 100, kLevelDefault, [](CWatcher& w) { w.SmallImage(); }, IDOK, true},
        {"one-pixel", 1, 1, false, 100, kLevelDefault, [](CWatcher& w) { w.TinyImage(); }, IDCANCEL, false},
        {"two-by-three", 2, 3, false, 100, kLevelDefault, [](CWatcher& w) { w.TinyImage(); }, IDCANCEL, false},
        {"presets", 400, 300, false, 100, 42, [&](CWatcher& w) { w.Presets(presets); }, IDCANCEL, false},
        {"preferences", kSmallWidth, kSmallHeight, true, 100, kLevelDefault,
         [](CWatcher& w) { w.Preferences(kSmallWidth, kSmallHeight); }, IDCANCEL, false},
        {"preferences-kept", kSmallWidth, kSmallHeight, true, 100, kLevelDefault,
         [](CWatcher& w) { w.PreferencesKept(kSmallWidth, kSmallHeight); }, IDCANCEL, false},
        {"damaged-preferences", kSmallWidth, kSmallHeight, true, 100, kLevelDefault,
         [&](CWatcher& w) { w.DamagedPreferences(kSmallWidth, kSmallHeight, storedTop, storedHeight); }, IDCANCEL,
         false,
         [&] {
             storedTop = static_cast<int32_t>(ReadPreferenceDword(L"DialogPlacementTop").value_or(0));
             storedHeight = static_cast<int32_t>(ReadPreferenceDword(L"DialogHeight").value_or(0));
             DeletePreference(L"DialogPlacementLeft");
             const wchar_t text[] = L"900";
             WritePreference(L"DialogWidth", REG_SZ, text, sizeof text);
             damaged = ReadAllPreferences();
         },
         [&](const auto& report) {
             report(ReadAllPreferences() == damaged,
                    "a Cancel that changed nothing leaves every value as it was, the deleted one missing and the "
                    "damaged one as text");
         }},
        {"off-screen", 400, 300, false, 100, kLevelDefault, [](CWatcher& w) { w.OffScreen(); }, IDCANCEL, false,
         [] {
             RECT area{};
             SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
             WritePreferenceDword(L"DialogPlacementLeft", static_cast<DWORD>(area.right - 50));
             WritePreferenceDword(L"DialogPlacementTop", static_cast<DWORD>(area.bottom - 20));
             WritePreferenceDword(L"DialogWidth", 800);
             WritePreferenceDword(L"DialogHeight", 600);
         },
         [&](const auto& report) {
             restored = watcherRect;
             const bool restoredKept =
                 ReadPreferenceDword(L"DialogPlacementLeft") == DWORD(restored.left) &&
                 ReadPreferenceDword(L"DialogPlacementTop") == DWORD(restored.top) &&
                 ReadPreferenceDword(L"DialogWidth") == DWORD(800) && ReadPreferenceDword(L"DialogHeight") == DWORD(600);
             auto shown = [](const wchar_t* name) {
                 const std::optional<DWORD> value = ReadPreferenceDword(name);
                 return value ? std::to_string(static_cast<int32_t>(*value)) : std::string("none");
             };
             report(restoredKept, "closed maximised, the size and place it is restored to are stored (" +
                                      shown(L"DialogPlacementLeft") + ", " + shown(L"DialogPlacementTop") + ", " +
                                      shown(L"DialogWidth") + " x " + shown(L"DialogHeight") + ")");
             report(ReadPreferenceDword(L"DialogMaximized") == DWORD(1), "and that it was maximised");
         }},
        {"maximised-again", 400, 300, false, 100, kLevelDefault, [&](CWatcher& w) { w.MaximisedAgain(restored); },
         IDCANCEL, false, {},
         [](const auto& report) {
             report(ReadPreferenceDword(L"DialogMaximized") == DWORD(0), "closed restored, it is stored as not maximised");
         }},
    };
    int failures = 0;
    for (const Scenario& scenario : scenarios) {
        auto report = [&](bool holds, const std::string& what) {
            std::fprintf(stderr, "dialog check: %s: %s%s\n", scenario.name, holds ? "" : "FAILED: ", what.c_str());
            failures += holds ? 0 : 1;
        };
        CCheckImages images;
        if (!images.Make(scenario.width, scenario.height, scenario.transparency)) {
            report(false, "the image set cannot be made");
            continue;
        }
        CSlowCommand command;
        command.SetRunTime(milliseconds(scenario.runMs));
        command.Parameters().GetParameter(kLevelParameter)->SetInteger(scenario.level);
        CCheckPanel panel;
        CWatcher watcher(shots, command, panel);
        if (scenario.before) scenario.before();
        std::thread thread([&] {
            if (watcher.Open(scenario.name)) scenario.steps(watcher);
        });
        FilterDialogRun run;
        run.command = &command;
        run.images = &images.Set();
        run.panel = &panel;
        run.presets = &store;
        const int end = RunFilterDialog(run);
        thread.join();
        failures += watcher.failures();
        watcherRect = watcher.LastWindowRect();
        report(end == scenario.expectedEnd, "the dialog ended with " + std::to_string(end));
        if (scenario.after) scenario.after(report);
        report(!command.IsWorkerRunning(), "no worker outlives the dialog");
        if (scenario.processedEverywhere) {
            report(images.WorkingPixel(0, 0) == Inverted(kLeftColour) &&
                       images.WorkingPixel(scenario.width - 1, scenario.height - 1) == Inverted(kRightColour),
                   "the working image is the final result everywhere");
        }
    }
    // A dialog whose initialisation fails (no such view, a panel whose template is missing) closes
    // at once instead of running half-built.
    for (const bool badView : {true, false}) {
        CCheckImages images;
        images.Make(100, 100);
        CSlowCommand command;
        CMissingPanel panel;
        FilterDialogRun run;
        run.command = &command;
        run.images = &images.Set();
        run.presets = &store;
        if (badView) run.viewClass = "NoSuchView";
        else run.panel = &panel;
        // A dialog that runs after all is cancelled, so that the check fails rather than waits.
        std::atomic<bool> ended{false};
        std::thread guard([&] {
            HWND shown = nullptr;
            if (drive::WaitUntil([&] { return ended || (shown = FindDialogWith(keCtlView)) != nullptr; }, 3000) && shown)
                PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
        });
        const int end = RunFilterDialog(run);
        ended = true;
        guard.join();
        const bool gone = FindDialogWith(keCtlOk) == nullptr && FindDialogWith(keCtlView) == nullptr;
        const bool holds = end == kFilterDialogInitFailed && gone && !command.IsWorkerRunning() && command.Begun() == 0;
        std::fprintf(stderr, "dialog check: init-failure: %s%s: the dialog closes at once (%d), leaves no window, runs nothing\n",
                     holds ? "" : "FAILED: ", badView ? "no such view" : "no panel template", end);
        failures += holds ? 0 : 1;
    }
    ForgetPreferences();
    ImageCoreShutdown();
    std::fprintf(stderr, "dialog check: %s\n", failures == 0 ? "all steps held" : "some steps failed");
    return failures == 0 ? 0 : 6;
}

int DialogMain(const std::vector<std::wstring>& args) {
    if (args.size() == 3 && args[1] == L"--check") return CheckDialog(args[2]);
    if (args.size() != 1) {
        std::fprintf(stderr, "testhost: usage: testhost --filter-dialog [--check FOLDER]\n");
        return 1;
    }
    if (ImageCoreStartup() != 0) return 1;
    CCheckImages images;
    if (!images.Make(1200, 800, true)) return 1;
    CSlowCommand command;
    command.SetRunTime(milliseconds(800));
    CEmptySettingsPanel panel;
    FilterDialogRun run;
    run.command = &command;
    run.images = &images.Set();
    run.panel = &panel;
    const int end = RunFilterDialog(run);
    std::printf("the dialog ended with %d\n", end);
    return 0;
}

}  // namespace dialogcheck
