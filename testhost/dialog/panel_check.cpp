#include "testhost/dialog/panel_check.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "plugin/win32/panel_resource_ids.h"
#include "testhost/command_line.h"
#include "testhost/dialog/panel_typing.h"
#include "testhost/drive/screen_shot.h"
#include "testhost/drive/window_probe.h"
#include "testhost/filter_host.h"
#include "testhost/image_file.h"

namespace panelcheck {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The main dialog's controls the checks use.
constexpr int kView = 3002;
constexpr int kToolHint = 1002;
constexpr int kPanelPlace = 1005;
constexpr int kPresetCombo = 1006;
constexpr int kSavePreset = 1007;
constexpr int kDeletePreset = 1008;
constexpr int kPreferences = 1027;
constexpr UINT kStartPreviewMessage = 0x402;  // the view's request for a preview, to the panel
constexpr int kHelp = 32651;
constexpr int kPresetName = 1010;  // the Save Preset dialog's edit
constexpr UINT kToolbarChildId = 0xE800;
constexpr int kZoomText = 1001;
constexpr int kZoomTool = 32776;
constexpr int kPanTool = 32778;

constexpr wchar_t kZoomHint[] = L"Click to zoom in. Right-click to zoom out. Use mouse wheel to zoom.";
constexpr wchar_t kPanHint[] = L"Click and drag to scroll image in desired direction. Click image to see original.";
constexpr wchar_t kPresetNameText[] = L"panel check";
constexpr wchar_t kHelpProgId[] = L"VelmoraHelpCheck";

// The skinned slider's track, from the client's left edge: where the thumb's centre is at the
// minimum and how far before the right edge it is at the maximum.
constexpr int kTrackFirst = 5;
constexpr int kTrackLastInset = 7;

constexpr uint32_t Key(const char (&code)[5]) {
    return uint32_t(code[0]) << 24 | uint32_t(code[1]) << 16 | uint32_t(code[2]) << 8 | uint32_t(code[3]);
}

// ---- what the hooks on the dialog's thread note

enum class EEvent { kDialogInit, kToolHintSet, kOkDisabled, kOkEnabled, kPanelChange };

struct Event {
    int run;
    EEvent kind;
    int control;  // the control that told the panel of a change
    Clock::time_point at;
};

std::mutex g_eventsMutex;
std::vector<Event> g_events;
std::atomic<int> g_run{0};

bool IsFilterDialog(HWND window) { return window && GetDlgItem(window, kView) != nullptr; }

void Note(HWND window, UINT message, WPARAM wparam) {
    EEvent kind;
    int control = 0;
    if (message == WM_INITDIALOG && IsFilterDialog(window)) {
        kind = EEvent::kDialogInit;
    } else if (message == WM_SETTEXT && GetDlgCtrlID(window) == kToolHint && IsFilterDialog(GetParent(window))) {
        kind = EEvent::kToolHintSet;
    } else if (message == WM_ENABLE && GetDlgCtrlID(window) == IDOK && IsFilterDialog(GetParent(window))) {
        kind = wparam ? EEvent::kOkEnabled : EEvent::kOkDisabled;
    } else if (message == WM_COMMAND && HIWORD(wparam) == 0 && LOWORD(wparam) >= IDC_PANEL_BLENDING_EDIT &&
               LOWORD(wparam) <= IDC_PANEL_SOFTEN && GetDlgCtrlID(window) == kPanelPlace) {
        kind = EEvent::kPanelChange;
        control = LOWORD(wparam);
    } else {
        return;
    }
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.push_back({g_run.load(), kind, control, Clock::now()});
}

LRESULT CALLBACK OnSentMessage(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(lparam);
        Note(m->hwnd, m->message, m->wParam);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK OnPostedMessage(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && wparam == PM_REMOVE) {
        const auto* m = reinterpret_cast<const MSG*>(lparam);
        Note(m->hwnd, m->message, m->wParam);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The hooks on the calling thread, for as long as the object lives.
class CEventHooks {
public:
    CEventHooks()
        : sent_(SetWindowsHookExW(WH_CALLWNDPROC, OnSentMessage, nullptr, GetCurrentThreadId())),
          posted_(SetWindowsHookExW(WH_GETMESSAGE, OnPostedMessage, nullptr, GetCurrentThreadId())) {}
    ~CEventHooks() {
        if (sent_) UnhookWindowsHookEx(sent_);
        if (posted_) UnhookWindowsHookEx(posted_);
    }
    CEventHooks(const CEventHooks&) = delete;
    CEventHooks& operator=(const CEventHooks&) = delete;
    bool Installed() const { return sent_ && posted_; }

private:
    HHOOK sent_;
    HHOOK posted_;
};

// The events of one run noted so far.
std::vector<Event> EventsOf(int run) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    std::vector<Event> events;
    for (const Event& e : g_events)
        if (e.run == run) events.push_back(e);
    return events;
}

// The index of the first event of `kind` at or after `from` (and for a change, of `control`), or -1.
int FindEvent(const std::vector<Event>& events, std::size_t from, EEvent kind, int control = 0) {
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == kind && (control == 0 || events[i].control == control)) return static_cast<int>(i);
    return -1;
}

// ---- the shell's "open" for .html, recorded

// While it lives, opening an .html file runs this host with --record-open, which writes the path
// it was given to `record`. Wine's shell reads the classes root only (not the current user's
// classes), so the association goes there; what .html meant before is put back afterwards.
class CHtmlOpenRecorder {
public:
    explicit CHtmlOpenRecorder(const std::filesystem::path& record) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring command = L"\"" + std::wstring(self) + L"\" --record-open \"" + record.wstring() + L"\" \"%1\"";
        wchar_t old[256] = {};
        DWORD bytes = sizeof(old) - sizeof(wchar_t);
        hadOld_ = RegGetValueW(HKEY_CLASSES_ROOT, L".html", nullptr, RRF_RT_REG_SZ, nullptr, old, &bytes) == ERROR_SUCCESS;
        old_ = old;
        // Left by a check that did not finish: not what .html meant before.
        if (old_ == kHelpProgId) hadOld_ = false;
        ok_ = Set(L".html", kHelpProgId) && Set(ClassKey().c_str(), command.c_str());
    }
    ~CHtmlOpenRecorder() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kHelpProgId);
        RegDeleteKeyValueW(HKEY_CLASSES_ROOT, L".html", nullptr);
        if (hadOld_) Set(L".html", old_.c_str());
        else RegDeleteTreeW(HKEY_CLASSES_ROOT, L".html");
    }
    CHtmlOpenRecorder(const CHtmlOpenRecorder&) = delete;
    CHtmlOpenRecorder& operator=(const CHtmlOpenRecorder&) = delete;
    bool Registered() const { return ok_; }

private:
    static std::wstring ClassKey() { return std::wstring(kHelpProgId) + L"\\shell\\open\\command"; }
    static bool Set(const wchar_t* key, const wchar_t* value) {
        const DWORD bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
        return RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, value, bytes) == ERROR_SUCCESS;
    }
    bool hadOld_ = false;
    std::wstring old_;
    bool ok_ = false;
};

// ---- the watcher

class CPanelWatcher {
public:
    CPanelWatcher(std::filesystem::path shots, std::filesystem::path module)
        : shots_(std::move(shots)), module_(std::move(module)) {}

    int failures() const { return failures_; }

    // Waits for the dialog of run `run`, after the last one has gone; false (and a failure) when
    // none opens.
    bool Open(int run, const char* name) {
        run_ = run;
        scenario_ = name;
        if (dialog_) drive::WaitUntil([&] { return !IsWindow(dialog_); }, 20000);
        dialog_ = nullptr;
        if (!drive::WaitUntil([&] { return (dialog_ = FindDialog()) != nullptr; }, 20000)) {
            Fail("the dialog did not open");
            return false;
        }
        panel_ = GetDlgItem(dialog_, kPanelPlace);
        if (!panel_) Fail("the dialog has no settings panel");
        return panel_ != nullptr;
    }

    // Ends the dialog with `button` once OK can be pressed.
    void End(int button) {
        if (!dialog_ || !IsWindow(dialog_)) return;
        drive::WaitUntil([&] { return IsWindowEnabled(Ok()) != FALSE; }, 20000);
        PostMessageW(dialog_, WM_COMMAND, button, 0);
    }

    // The first preview: the panel's timer starts it about 200 ms after the panel initialised, not
    // at once, and it does come and end. The panel arms its timer right after it shows the tool hint
    // (the last thing it does before), so the delay is measured from there: the rest of the
    // dialog's initialisation, however slow, cannot hide a preview that starts at once. Then the
    // tool hint follows the tool, the panel's controls show their tooltips when the cursor rests on
    // them, and Help opens the page beside the module.
    void Opening() {
        const bool started = drive::WaitUntil([&] { return FindEvent(EventsOf(run_), 0, EEvent::kOkDisabled) >= 0; });
        Expect(started, "the first preview starts by itself");
        const std::vector<Event> events = EventsOf(run_);
        const int init = FindEvent(events, 0, EEvent::kDialogInit);
        const int hint = FindEvent(events, init >= 0 ? init : 0, EEvent::kToolHintSet);
        const int first = FindEvent(events, 0, EEvent::kOkDisabled);
        if (init >= 0 && hint >= 0 && first > hint) {
            const auto delay = std::chrono::duration_cast<milliseconds>(events[first].at - events[hint].at);
            const auto whole = std::chrono::duration_cast<milliseconds>(events[first].at - events[init].at);
            Expect(delay >= milliseconds(180), "the first preview waits for the panel's 200 ms timer (it started " +
                                                   std::to_string(delay.count()) + " ms after the panel initialised, " +
                                                   std::to_string(whole.count()) + " ms after the dialog)");
        } else {
            Fail("the dialog's initialisation, the panel's tool hint and then the first preview were not seen in order");
        }
        Expect(AwaitOkBack(first >= 0 ? first : 0), "the first preview ends (OK enabled again)");
        Expect(SelectedEntry() == 0 && EntryText(0) == L"Default",
               "the presets box opens showing \"Default\" on the first run in the load");

        ToolHint();
        ToolTips();
        Help();
    }

    // A slider dragged and its edit following, a typed value committing after its delay with a
    // preview after it, and the check boxes enabling their groups, seen on the screen too.
    void Controls() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        CheckBoxes();
        DragStrength();
        TypeBlending();
    }

    // The pattern resized by a handle, then saved with a preset; the button's picture is kept for
    // the run that loads the preset.
    void SavePresetWithPattern() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const std::string resized = ResizePattern(dialog_);
        Expect(resized.empty(), "the pattern is resized by its handle and previewed" +
                                    (resized.empty() ? std::string() : " (" + resized + ")"));
        savedPattern_ = SettledShot(Control(IDC_PANEL_PATTERN));
        Expect(!savedPattern_.Empty(), "the pattern button is on the screen");
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kSavePreset, BN_CLICKED), 0);
        HWND save = nullptr;
        if (!drive::WaitUntil([&] { return (save = FindSavePreset()) != nullptr; })) return Fail("the Save Preset dialog did not open");
        SetDlgItemTextW(save, kPresetName, kPresetNameText);
        PostMessageW(save, WM_COMMAND, IDOK, 0);
        Expect(drive::WaitUntil([&] { return std::filesystem::exists(PresetFile()); }) &&
                   drive::WaitUntil([&] { return !IsWindow(save); }),
               "the preset is saved");
        Expect(drive::WaitUntil([&] { return PresetIndex() >= 0; }), "the presets list shows it");
    }

    // A later run: it opens with the preset the run before saved, in the presets box and in the
    // pattern button; "Default" goes back to the automatic pattern; choosing the preset shows its
    // pattern again as the run that saved it did, and OK during the preset's preview closes on the
    // finished result.
    void LoadPresetWithPattern() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const int index = PresetIndex();
        if (index < 0) return Fail("the presets list does not show the saved preset");
        Expect(SelectedEntry() == index, "the presets box opens showing the preset the run before saved");
        Expect(ShowsSavedPattern(), "and the pattern button opens showing its pattern");
        const drive::Shot defaultPattern = ChooseDefault();
        ChoosePreset(index);
        drive::Shot loaded;
        const bool shown = !savedPattern_.Empty() && drive::WaitUntil([&] {
            loaded = SettledShot(Control(IDC_PANEL_PATTERN));
            return SameSize(loaded, savedPattern_) && Difference(loaded, savedPattern_) < 1.0;
        });
        Save(loaded, "preset-loaded-pattern");
        Expect(shown, "the pattern button shows the preset's pattern as the run that saved it did");
        Expect(!SameSize(loaded, defaultPattern) || Difference(loaded, defaultPattern) > 2.0,
               "and no longer the default pattern");

        // Chosen again, the preset's preview leaves OK enabled; OK pressed at once, while that
        // preview runs, is not lost: the dialog closes on the finished result.
        ChoosePreset(index);
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Ok()));
        Expect(drive::WaitUntil([&] { return !IsWindow(dialog_); }, 30000),
               "OK pressed during the preset's preview closes the dialog when the result is done");
    }

    // The run after: the preset chosen in the run before is still the one shown, in the box and in
    // the pattern button; "Default" then goes back to the automatic pattern, and OK writes a
    // default run's bytes (checked after the runs).
    void KeepPresetThenDefault() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const int index = PresetIndex();
        Expect(index >= 0 && SelectedEntry() == index, "the presets box opens showing the preset chosen in the run before");
        Expect(ShowsSavedPattern(), "and the pattern button opens showing its pattern");
        ChooseDefault();
    }

    // A preset with the impulse-noise box on and a speckle size, chosen in a dialog that opened
    // with the box off and size 3: the group is switched on and shows the size that then runs (the
    // odd one for an even stored size; the bytes are checked after the runs).
    void ChooseSpecklePreset(const std::wstring& name) {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const HWND edit = Control(IDC_PANEL_SPECKLE_EDIT);
        Expect(!IsWindowEnabled(edit) && drive::Text(edit) == L"3", "the dialog opens with the speckle size off at 3");
        const LRESULT index = SendDlgItemMessageW(dialog_, kPresetCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(name.c_str()));
        if (index == CB_ERR) return Fail("the presets list does not show " + Utf8(name));
        ChoosePreset(static_cast<int>(index));
        Expect(drive::WaitUntil([&] { return IsWindowEnabled(edit) && drive::Text(edit) == L"5"; }, 3000) &&
                   IsWindowEnabled(Control(IDC_PANEL_SPECKLE_SLIDER)),
               "choosing " + Utf8(name) + " switches the speckle size on and shows 5 (the edit shows \"" +
                   Utf8(drive::Text(edit)) + "\")");
    }

    // The number boxes from the keyboard, every key posted through the dialog's loop as a user's
    // are: Up, Down, Page Up and Page Down step the strength the way spin boxes do; "-" typed into
    // a box reaches it, where on another control it zooms; an emptied box waits, and Tab puts its
    // value back; Alt+O selects the blending box's text, so a typed digit replaces it; "80" typed
    // with a pause after the "8" commits 80, never 8; and Enter (the keypad's) in a box commits the
    // typed strength and ends the dialog with OK, after the final pass.
    void Keys() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const HWND strength = Control(IDC_PANEL_STRENGTH_EDIT), blending = Control(IDC_PANEL_BLENDING_EDIT);
        FocusControl(strength);
        Expect(FocusedWindow() == strength, "the strength box takes the focus");
        struct Step {
            UINT key;
            const wchar_t* text;
        };
        for (const Step& step : {Step{VK_UP, L"51"}, Step{VK_DOWN, L"50"}, Step{VK_DOWN, L"49"}, Step{VK_PRIOR, L"59"},
                                 Step{VK_NEXT, L"49"}}) {
            PostKey(strength, step.key);
            const bool stepped = drive::WaitUntil([&] { return drive::Text(strength) == step.text; }, 2000);
            Expect(stepped, KeyName(step.key) + " in the strength box gives " + Utf8(step.text) + " (it shows " +
                                Utf8(drive::Text(strength)) + ")");
        }
        Expect(AwaitOkBack(0) && drive::WaitUntil([&] { return IsWindowEnabled(Ok()) != FALSE; }, 20000),
               "the steps' previews end");

        // "-" and "+" in a box are the box's; on the slider they zoom.
        const HWND zoom = GetDlgItem(dialog_, kZoomText);
        const std::wstring zoomBefore = drive::Text(zoom);
        SendMessageW(strength, EM_SETSEL, 0, -1);
        PostChar(strength, L'-');
        const bool signTyped = drive::WaitUntil([&] { return drive::Text(strength) == L"-"; }, 2000);
        Expect(signTyped, "\"-\" typed into the strength box arrives there (it shows " + Utf8(drive::Text(strength)) + ")");
        Expect(drive::Text(zoom) == zoomBefore, "\"-\" typed into a box does not zoom (the zoom went from " +
                                                   Utf8(zoomBefore) + " to " + Utf8(drive::Text(zoom)) + ")");
        // The box refuses "+"; the Backspace after it shows when both have been handled.
        PostChar(strength, L'+');
        PostChar(strength, kBackspaceChar);
        drive::WaitUntil([&] { return drive::Text(strength).empty(); }, 2000);
        Expect(drive::Text(zoom) == zoomBefore, "nor does \"+\" (the zoom went from " + Utf8(zoomBefore) + " to " +
                                                   Utf8(drive::Text(zoom)) + ")");
        const HWND slider = Control(IDC_PANEL_STRENGTH_SLIDER);
        FocusControl(slider);
        Expect(drive::Text(strength) == L"49", "the box left empty gets its value back (it shows " +
                                                  Utf8(drive::Text(strength)) + ")");
        PostChar(slider, L'-');
        Expect(drive::WaitUntil([&] { return drive::Text(zoom) != zoomBefore; }, 2000),
               "\"-\" on the slider zooms out");
        PostChar(slider, L'+');
        Expect(drive::WaitUntil([&] { return drive::Text(zoom) == zoomBefore; }, 2000), "and \"+\" zooms back in");

        // An emptied box is not committed by a pause; Tab puts its value back.
        FocusControl(strength);
        std::size_t from = EventsOf(run_).size();
        PostChar(strength, kBackspaceChar);  // the focus given by the dialog selected the text
        Expect(drive::WaitUntil([&] { return drive::Text(strength).empty(); }, 2000), "Backspace empties the box");
        Expect(!AwaitChange(from, IDC_PANEL_STRENGTH_EDIT, IDC_PANEL_STRENGTH_SLIDER, 900),
               "a pause does not commit the emptied box");
        PostKey(strength, VK_TAB);
        Expect(drive::WaitUntil([&] { return FocusedWindow() != strength; }, 2000), "Tab moves on");
        Expect(drive::Text(strength) == L"49", "the emptied box left by Tab shows its value again (it shows " +
                                                  Utf8(drive::Text(strength)) + ")");
        Expect(!AwaitChange(from, IDC_PANEL_STRENGTH_EDIT, IDC_PANEL_STRENGTH_SLIDER, 300),
               "and the setting did not change on the way");

        // Alt+O (the label "&Original/Processed:") selects the blending box's text.
        FocusControl(strength);
        SendMessageW(strength, EM_SETSEL, 2, 2);
        PostMessageW(strength, WM_SYSCHAR, L'o', kAltDown);
        Expect(drive::WaitUntil([&] { return FocusedWindow() == blending; }, 2000), "Alt+O moves to the blending box");
        PostChar(blending, L'7');
        const bool replaced = drive::WaitUntil([&] { return drive::Text(blending) == L"7"; }, 2000);
        Expect(replaced, "a digit typed after Alt+O replaces the box's text (it shows " + Utf8(drive::Text(blending)) + ")");

        // "80" typed slowly: the "8" waits for the next digit.
        PostChar(blending, kBackspaceChar);
        from = EventsOf(run_).size();
        PostChar(blending, L'8');
        Expect(!AwaitChange(from, IDC_PANEL_BLENDING_EDIT, IDC_PANEL_BLENDING_SLIDER, 900),
               "a pause after \"8\" does not commit 8 (it may still become 80)");
        PostChar(blending, L'0');
        Expect(AwaitChange(from, IDC_PANEL_BLENDING_EDIT, IDC_PANEL_BLENDING_SLIDER, 5000), "\"80\" commits");
        Expect(AwaitPreviewAfter(from) && AwaitOkBack(from), "and its preview runs");

        // Enter (the keypad's) in a box commits what was typed and presses OK.
        FocusControl(strength);
        PostChar(strength, L'7');
        PostChar(strength, L'3');
        PostMessageW(strength, WM_KEYDOWN, VK_RETURN, kKeypadEnter);
        Expect(drive::WaitUntil([&] { return !IsWindow(dialog_); }, 30000), "Enter in the strength box ends the dialog");
    }

    // Esc in a box being typed into cancels the dialog. While a preview runs, Esc stops it and
    // leaves the dialog open (the view may ask for one at any time), so a second Esc may be needed.
    void EscapeFromABox() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        const HWND strength = Control(IDC_PANEL_STRENGTH_EDIT);
        FocusControl(strength);
        PostChar(strength, L'7');
        bool ended = false;
        for (int press = 0; press < 2 && !ended; ++press) {
            drive::WaitUntil([&] { return IsWindowEnabled(Ok()) != FALSE; }, 20000);
            PostKey(strength, VK_ESCAPE);
            ended = drive::WaitUntil([&] { return !IsWindow(dialog_); }, 5000);
        }
        Expect(ended, "Esc in the strength box ends the dialog");
    }

    void RemovePreset() const {
        std::error_code error;
        std::filesystem::remove(PresetFile(), error);
    }


    // The keyboard as a user meets it, with real keys: the focus opens on the first setting (the
    // strength) and is there again after the first preview; Tab runs through the panel's settings,
    // then the presets row, OK, Cancel, Help and the preferences button, and Shift+Tab the same way
    // back; the presets row's controls show their tooltips; the Save button draws its focus when
    // tabbed to, and Space there opens Save Preset over the middle of the dialog, which Escape
    // closes; a preview that starts while OK has the focus (and disables it) leaves the focus on the
    // first setting; Space on the first setting, right after opening, later and after panning the
    // view, leaves the dialog open; and Enter on the slider below it ends it with OK (the run's
    // result and bytes are checked at the end).
    void FocusAndKeys() {
        const HWND first = Control(IDC_PANEL_STRENGTH_EDIT);
        HWND focus = nullptr;
        const bool opened = drive::WaitUntil([&] { return InFirstSetting(focus = FocusOf(dialog_)); });
        Expect(opened, "the focus opens on the first setting (it is on " + Describe(focus) + ")");
        drive::WaitUntil([&] { return GetForegroundWindow() == dialog_; }, 2000);
        drive::RealKey(VK_SPACE);
        if (!StaysOpen()) return Fail("Space right after the dialog opened ended it");
        Expect(true, "Space right after the dialog opens leaves it open");
        Expect(AwaitFirstPreview(), "the first preview ends");
        focus = FocusOf(dialog_);
        Expect(InFirstSetting(focus), "the focus is on the first setting after the first preview (it is on " +
                                          Describe(focus) + ")");

        const std::vector<std::string> forward = TabWalk(first, false);
        std::vector<std::string> back = TabWalk(first, true);
        std::string listed;
        for (const std::string& stop : forward) listed += (listed.empty() ? "" : " ") + stop;
        const std::vector<std::string> wanted = {
            "panel:" + std::to_string(IDC_PANEL_STRENGTH_EDIT), "panel:" + std::to_string(IDC_PANEL_STRENGTH_SLIDER),
            "panel:" + std::to_string(IDC_PANEL_BLENDING_EDIT), "panel:" + std::to_string(IDC_PANEL_BLENDING_SLIDER),
            "panel:" + std::to_string(IDC_PANEL_IMPULSE_NOISE), "panel:" + std::to_string(IDC_PANEL_FINE_DETAILS),
            "dialog:" + std::to_string(kPresetCombo),          "dialog:" + std::to_string(kSavePreset),
            "dialog:" + std::to_string(kDeletePreset),         "dialog:" + std::to_string(IDOK),
            "dialog:" + std::to_string(IDCANCEL),              "dialog:" + std::to_string(kHelp),
            "dialog:" + std::to_string(kPreferences),          "panel:" + std::to_string(IDC_PANEL_PATTERN)};
        Expect(forward == wanted, "Tab runs through the settings from the top, then the presets row, OK, Cancel, Help "
                                  "and the preferences, then the pattern above the first setting (" + listed + ")");
        if (!back.empty()) std::rotate(back.begin(), back.begin() + 1, back.end());
        std::reverse(back.begin(), back.end());
        Expect(back == forward, "Shift+Tab runs the same stops the other way");

        ToolTip(GetDlgItem(dialog_, kPresetCombo), kPresetCombo, "the presets box");
        ToolTip(GetDlgItem(dialog_, kSavePreset), kSavePreset, "the Save button");
        ToolTip(GetDlgItem(dialog_, kDeletePreset), kDeletePreset, "the Delete button");

        // Tabbed to with real keys, the Save button shows its focus.
        const HWND save = GetDlgItem(dialog_, kSavePreset);
        drive::Hover(dialog_, {4, 4});
        const drive::Shot unfocused = SettledShot(save);
        const bool reached = TabTo(save);
        Expect(reached, "Tab reaches the Save button (the focus is on " + Describe(FocusOf(dialog_)) + ")");
        if (reached) {
            drive::Shot focused;
            const bool drawn = drive::WaitUntil([&] {
                focused = SettledShot(save);
                return SameSize(unfocused, focused) && Difference(unfocused, focused) > 1.0;
            }, 3000);
            Save(focused, "save-focused");
            Expect(drawn, "the Save button draws its focus when tabbed to");
            drive::RealKey(VK_SPACE);
            HWND named = nullptr;
            Expect(drive::WaitUntil([&] { return (named = FindSavePreset()) != nullptr; }),
                   "Space on the focused Save button opens Save Preset");
            if (named) {
                const RECT outer = drive::RectIn(dialog_, nullptr), inner = drive::RectIn(named, nullptr);
                const POINT a = drive::Centre(outer), b = drive::Centre(inner);
                Expect(std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1,
                       "Save Preset opens centred on the dialog (centres " + std::to_string(a.x) + "," +
                           std::to_string(a.y) + " and " + std::to_string(b.x) + "," + std::to_string(b.y) + ")");
                drive::WaitUntil([&] { return GetForegroundWindow() == named; }, 2000);
                drive::RealKey(VK_ESCAPE);
                Expect(drive::WaitUntil([&] { return !IsWindow(named); }), "Escape closes Save Preset");
                if (IsWindow(named)) PostMessageW(named, WM_COMMAND, IDCANCEL, 0);
            }
        }

        // A preview that starts while OK has the focus disables OK: the focus goes to the first
        // setting, not on to Cancel, where Space would end the dialog.
        drive::WaitUntil([&] { return GetForegroundWindow() == dialog_; }, 2000);
        if (TabTo(Ok())) {
            const std::size_t from = EventsOf(run_).size();
            PostMessageW(panel_, kStartPreviewMessage, 0, 0);
            Expect(AwaitPreviewAfter(from) && AwaitOkBack(from), "a preview asked for while OK has the focus runs");
            focus = FocusOf(dialog_);
            Expect(InFirstSetting(focus), "and leaves the focus on the first setting (it is on " + Describe(focus) + ")");
        } else {
            Fail("Tab does not reach OK");
        }

        // Back on the first setting, Space does not end the dialog; nor after panning the view.
        const bool home = TabTo(first);
        Expect(home, "Tab comes round to the first setting again");
        drive::RealKey(VK_SPACE);
        Expect(StaysOpen(), "Space on the first setting leaves the dialog open");
        const HWND view = GetDlgItem(dialog_, kView);
        RECT client{};
        GetClientRect(view, &client);
        const POINT centre = drive::Centre(client);
        drive::RealMove(view, centre);
        drive::RealButton(true);
        for (int i = 1; i <= 8; ++i) drive::RealMove(view, {centre.x - 4 * i, centre.y - 3 * i});
        drive::RealButton(false);
        // The cursor goes off the dialog: the later runs' dialogs open at the same place, and a
        // cursor resting over them would take part in their posted drags and zooms.
        drive::RealMove(GetDesktopWindow(), POINT{0, 0});
        drive::WaitUntil([&] { return GetCapture() == nullptr && IsWindowEnabled(Ok()); }, 5000);
        focus = FocusOf(dialog_);
        Expect(!IsCancel(focus), "after panning the focus is not on Cancel (it is on " + Describe(focus) + ")");
        drive::RealKey(VK_SPACE);
        Expect(StaysOpen(), "Space after panning the view leaves the dialog open");

        // Enter, from the setting after it (a slider, which takes every other key), is OK.
        drive::WaitUntil([&] { return IsWindowEnabled(Ok()) != FALSE; }, 20000);
        const HWND slider = Control(IDC_PANEL_STRENGTH_SLIDER);
        Expect(TabTo(slider), "Tab goes on to the strength slider");
        drive::RealKey(VK_RETURN);
        Expect(drive::WaitUntil([&] { return !IsWindow(dialog_); }, 30000), "Enter on the slider ends the dialog");
    }

    // Escape, from the strength slider (which takes every other key), is Cancel: the run answers
    // -128 (checked at the end).
    void EscapeFromTheSlider() {
        Expect(AwaitFirstPreview(), "the first preview ends");
        Expect(TabTo(Control(IDC_PANEL_STRENGTH_SLIDER)), "Tab goes on to the strength slider");
        // While a preview runs, Esc stops it and leaves the dialog open (the view may ask for one at
        // any time), so a second Esc may be needed.
        bool ended = false;
        for (int press = 0; press < 2 && !ended; ++press) {
            drive::WaitUntil([&] { return IsWindowEnabled(Ok()) != FALSE; }, 20000);
            drive::RealKey(VK_ESCAPE);
            ended = drive::WaitUntil([&] { return !IsWindow(dialog_); }, 5000);
        }
        Expect(ended, "Escape on the slider ends the dialog");
    }

    // The presets row refusing what it cannot take, in a dialog that opened on the default settings
    // with no preset used: the box shows "Default"; the dropped list shows at least eight rows and
    // is wider than the box; the Save Preset dialog refuses "Default" and a 300-character name, each
    // with a message, and stays open with the name as typed; damaged presets are refused with a
    // message naming the file, and the settings stay as they were.
    void PresetRefusals(const std::vector<std::wstring>& damaged) {
        Expect(AwaitFirstPreview(), "the first preview ends");
        Expect(SelectedEntry() == 0 && EntryText(0) == L"Default",
               "the presets box opens showing \"Default\" when no preset was used");
        DroppedList();

        HWND save = nullptr;
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kSavePreset, BN_CLICKED), 0);
        if (!drive::WaitUntil([&] { return (save = FindSavePreset()) != nullptr; })) return Fail("the Save Preset dialog did not open");
        const std::wstring tooLong(300, L'n');
        for (const std::wstring& name : {std::wstring(L"default"), tooLong}) {
            const std::string shown = name.size() > 20 ? "a 300-character name" : "\"" + Utf8(name) + "\"";
            SetDlgItemTextW(save, kPresetName, name.c_str());
            PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            const std::wstring message = AnswerMessageBox();
            const std::wstring reason = name.size() > 20 ? L"too long" : L"\"Default\"";
            Expect(message.find(reason) != std::wstring::npos,
                   "Save Preset refuses " + shown + " with a message (\"" + Utf8(message) + "\")");
            Expect(IsWindow(save) && IsWindowVisible(save) && drive::Text(GetDlgItem(save, kPresetName)) == name,
                   "and stays open with the name as typed");
        }
        std::error_code error;
        const std::filesystem::path folder = module_.parent_path() / L"Presets";
        Expect(!std::filesystem::exists(folder / L"default.preset", error), "no preset named Default is written");
        PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        Expect(drive::WaitUntil([&] { return !IsWindow(save); }), "Cancel closes the Save Preset dialog");

        const HWND strength = Control(IDC_PANEL_STRENGTH_EDIT), blending = Control(IDC_PANEL_BLENDING_EDIT);
        for (const std::wstring& name : damaged) {
            const LRESULT index = SendDlgItemMessageW(dialog_, kPresetCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(name.c_str()));
            if (index == CB_ERR) {
                Fail("the presets list does not show " + Utf8(name));
                continue;
            }
            ChoosePreset(static_cast<int>(index));
            const std::wstring message = AnswerMessageBox();
            Expect(message.rfind(L"Can't load the selected preset", 0) == 0 &&
                       message.find((folder / (name + L".preset")).wstring()) != std::wstring::npos,
                   "choosing the damaged " + Utf8(name) + " is refused with a message naming its file (\"" +
                       Utf8(message) + "\")");
            Expect(drive::Text(strength) == L"50" && drive::Text(blending) == L"50",
                   "the settings stay as they were (strength " + Utf8(drive::Text(strength)) + ", blending " +
                       Utf8(drive::Text(blending)) + ")");
            Expect(drive::WaitUntil([&] { return SelectedEntry() == 0; }, 3000), "the box shows \"Default\" again");
        }
    }

private:
    // ---- the keys run's parts

    static HWND FocusOf(HWND window) {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
    }
    bool InFirstSetting(HWND focus) const {
        const HWND first = Control(IDC_PANEL_STRENGTH_EDIT);
        return focus && first && (focus == first || IsChild(first, focus));
    }
    bool IsCancel(HWND focus) const { return focus && focus == GetDlgItem(dialog_, IDCANCEL); }
    // "panel:ID" or "dialog:ID" of the control the window belongs to.
    std::string Describe(HWND window) const {
        if (!window) return "nothing";
        for (HWND w = window; w; w = GetParent(w)) {
            const HWND parent = GetParent(w);
            if (parent == panel_) return "panel:" + std::to_string(GetDlgCtrlID(w));
            if (parent == dialog_) return "dialog:" + std::to_string(GetDlgCtrlID(w));
        }
        return "another window";
    }
    // The tab stops from `start` round to it again, as the dialog manager steps through them.
    std::vector<std::string> TabWalk(HWND start, bool previous) const {
        std::vector<std::string> stops;
        HWND at = start;
        for (int i = 0; i < 40 && at; ++i) {
            stops.push_back(Describe(at));
            at = GetNextDlgTabItem(dialog_, at, previous ? TRUE : FALSE);
            if (at == start) break;
        }
        return stops;
    }
    // Real Tab presses until the focus is in `target`; false when a round of stops does not reach it.
    bool TabTo(HWND target) const {
        const auto there = [&] {
            const HWND focus = FocusOf(dialog_);
            return focus && (focus == target || IsChild(target, focus));
        };
        for (int i = 0; i < 20 && !there(); ++i) {
            const HWND before = FocusOf(dialog_);
            drive::RealKey(VK_TAB);
            drive::WaitUntil([&] { return FocusOf(dialog_) != before; }, 2000);
        }
        return there();
    }
    // Still open a while after a key, however quickly the dialog would have ended on it.
    bool StaysOpen() const {
        return !drive::WaitUntil([&] { return !IsWindow(dialog_) || !IsWindowVisible(dialog_); }, 800);
    }

    // ---- the opening run's parts

    void ToolHint() {
        const HWND hint = GetDlgItem(dialog_, kToolHint);
        Expect(drive::Text(hint) == kPanHint, "the tool hint shows the pan tool's text at start (\"" +
                                                  Utf8(drive::Text(hint)) + "\")");
        ClickTool(kZoomTool);
        Expect(drive::WaitUntil([&] { return drive::Text(hint) == kZoomHint; }, 2000),
               "the zoom tool's text after switching to it (\"" + Utf8(drive::Text(hint)) + "\")");
        ClickTool(kPanTool);
        Expect(drive::WaitUntil([&] { return drive::Text(hint) == kPanHint; }, 2000),
               "the pan tool's text after switching back (\"" + Utf8(drive::Text(hint)) + "\")");
    }

    void ClickTool(int command) {
        const HWND toolbar = GetDlgItem(dialog_, kToolbarChildId);
        RECT button{};
        const LRESULT index = toolbar ? SendMessageW(toolbar, TB_COMMANDTOINDEX, command, 0) : -1;
        if (index < 0 || !SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&button)))
            return Fail("the toolbar has no button " + std::to_string(command));
        drive::Click(toolbar, drive::Centre(button));
    }

    // Resting the cursor on a control of the panel shows its tooltip with the control's string
    // (the radios' tooltips are checked where they are enabled: a disabled control shows none).
    void ToolTips() {
        struct Tip {
            int control;
            const char* name;
        };
        constexpr Tip kTips[] = {
            {IDC_PANEL_STRENGTH_SLIDER, "the strength slider"},
            {IDC_PANEL_STRENGTH_EDIT, "the strength edit"},
            {IDC_PANEL_IMPULSE_NOISE, "the impulse-noise box"},
            {IDC_PANEL_PATTERN, "the pattern button"},
        };
        for (const Tip& tip : kTips) ToolTip(tip.control, tip.name);
    }

    void ToolTip(int id, const std::string& name) { ToolTip(Control(id), id, name); }
    void ToolTip(HWND control, int id, const std::string& name) {
        const HMODULE module = GetModuleHandleW(module_.filename().wstring().c_str());
        const std::wstring wanted = ModuleString(module, id);
        if (wanted.empty()) return Fail(name + " has no tooltip string in the module");
        RECT client{};
        GetClientRect(control, &client);
        // Off the pattern button's handles, where a press would do something.
        const POINT rest{client.right / 3, client.bottom / 2};
        drive::Hover(control, rest);
        drive::Hover(control, {rest.x + 1, rest.y});
        std::wstring shown;
        const bool showed = drive::WaitUntil([&] {
            shown = VisibleTipText();
            return shown == wanted;
        }, 4000);
        Expect(showed, name + "'s tooltip shows its string when the cursor rests on it (shown: \"" + Utf8(shown) + "\")");
        if (showed && id == IDC_PANEL_STRENGTH_SLIDER) Save(drive::Capture(dialog_), "tooltip");
        drive::Hover(dialog_, {4, 4});
        drive::WaitUntil([&] { return VisibleTipText().empty(); }, 4000);
    }

    // Help asks the shell to open Help\velmora.html beside the module, and the page is there.
    void Help() {
        const std::filesystem::path record = shots_ / L"help-opened.txt";
        std::error_code error;
        std::filesystem::remove(record, error);
        const std::filesystem::path page = module_.parent_path() / L"Help" / L"velmora.html";
        Expect(std::filesystem::is_regular_file(page), "the help page is shipped beside the module");
        CHtmlOpenRecorder recorder(record);
        if (!recorder.Registered()) return Fail("cannot register the open command for .html");
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kHelp, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, kHelp)));
        std::string opened;
        const bool asked = drive::WaitUntil([&] {
            std::ifstream in(record, std::ios::binary);
            std::getline(in, opened);
            return !opened.empty();
        }, 15000);
        Expect(asked, "Help asks the shell to open an .html page");
        if (!asked) return;
        const std::filesystem::path openedPath(std::u8string(opened.begin(), opened.end()));
        Expect(std::filesystem::equivalent(openedPath, page, error),
               "the page opened is Help\\velmora.html beside the module (opened: " + opened + ")");
    }

    // ---- the controls run's parts

    // Each box enables its group: on the screen the group's controls change when it is enabled and
    // look as they did at first when it is disabled again.
    void CheckBoxes() {
        struct Box {
            int box;
            int members[2];
            const char* name;
        };
        constexpr Box kBoxes[] = {
            {IDC_PANEL_IMPULSE_NOISE, {IDC_PANEL_SPECKLE_SLIDER, IDC_PANEL_SPECKLE_EDIT}, "remove impulse noise"},
            {IDC_PANEL_FINE_DETAILS, {IDC_PANEL_SHARPEN, IDC_PANEL_SOFTEN}, "adjust fine details"},
        };
        for (const Box& box : kBoxes) {
            const std::string name = std::string("the ") + box.name + " box";
            drive::Shot disabled[2], enabled[2], again[2];
            for (int i = 0; i < 2; ++i) {
                Expect(!IsWindowEnabled(Control(box.members[i])), name + "'s group starts disabled");
                disabled[i] = SettledShot(Control(box.members[i]));
            }
            const std::size_t from = EventsOf(run_).size();
            drive::Key(Control(box.box), VK_SPACE);
            Expect(drive::WaitUntil([&] { return IsWindowEnabled(Control(box.members[0])) && IsWindowEnabled(Control(box.members[1])); }, 2000),
                   name + " enables its group");
            // The screen follows once the panel's thread has painted: polled, never a fixed wait.
            for (int i = 0; i < 2; ++i) {
                const bool changed = drive::WaitUntil([&] {
                    enabled[i] = SettledShot(Control(box.members[i]));
                    return SameSize(disabled[i], enabled[i]) && Difference(disabled[i], enabled[i]) > 1.0;
                }, 3000);
                Expect(changed, name + ": member " + std::to_string(i + 1) + " looks different when enabled");
            }
            Save(enabled[0], std::string(box.name) + "-enabled");
            Expect(AwaitPreviewAfter(from), name + " starts a preview after the panel's timer");
            if (box.box == IDC_PANEL_FINE_DETAILS) ToolTip(IDC_PANEL_SHARPEN, "the Sharpen button");
            drive::Key(Control(box.box), VK_SPACE);
            Expect(drive::WaitUntil([&] { return !IsWindowEnabled(Control(box.members[0])) && !IsWindowEnabled(Control(box.members[1])); }, 2000),
                   name + " disables its group again");
            for (int i = 0; i < 2; ++i) {
                const bool back = drive::WaitUntil([&] {
                    again[i] = SettledShot(Control(box.members[i]));
                    return SameSize(disabled[i], again[i]) && Difference(disabled[i], again[i]) < 0.5;
                }, 3000);
                Expect(back, name + ": member " + std::to_string(i + 1) + " looks disabled again as at first");
            }
            Save(again[0], std::string(box.name) + "-disabled");
            Expect(AwaitOkBack(from), name + ": the preview ends");
        }
    }

    // The strength slider's thumb dragged from 50 to 80: the edit follows, and a preview comes after.
    void DragStrength() {
        const HWND slider = Control(IDC_PANEL_STRENGTH_SLIDER), edit = Control(IDC_PANEL_STRENGTH_EDIT);
        Expect(drive::Text(edit) == L"50", "the strength opens at 50");
        RECT client{};
        GetClientRect(slider, &client);
        const auto thumb = [&](int value) {
            return POINT{kTrackFirst + (client.right - kTrackLastInset - kTrackFirst) * value / 100, client.bottom / 2};
        };
        const std::size_t from = EventsOf(run_).size();
        drive::Drag(slider, thumb(50), thumb(80));
        int shown = -1;
        const bool follows = drive::WaitUntil([&] {
            shown = _wtoi(drive::Text(edit).c_str());
            return shown >= 77 && shown <= 83;
        }, 2000);
        Expect(follows, "the strength edit follows the dragged slider (it shows " + std::to_string(shown) + ")");
        dragged_ = shown;
        Expect(AwaitPreviewAfter(from) && AwaitOkBack(from), "the drag's preview starts and ends");
    }

    // A typed blending value commits after the edit's delay; only then the panel's timer starts its
    // preview, with OK disabled while it runs; the slider's thumb has moved.
    void TypeBlending() {
        const HWND edit = Control(IDC_PANEL_BLENDING_EDIT), slider = Control(IDC_PANEL_BLENDING_SLIDER);
        const drive::Shot before = SettledShot(slider);
        const std::size_t from = EventsOf(run_).size();
        SendMessageW(edit, EM_SETSEL, 0, -1);
        drive::Type(edit, L"25");
        // The keys were sent, so the edit has handled the last one by now.
        const Clock::time_point typed = Clock::now();
        const bool committed = drive::WaitUntil([&] {
            const std::vector<Event> events = EventsOf(run_);
            return FindEvent(events, from, EEvent::kPanelChange, IDC_PANEL_BLENDING_EDIT) >= 0 ||
                   FindEvent(events, from, EEvent::kPanelChange, IDC_PANEL_BLENDING_SLIDER) >= 0;
        });
        Expect(committed, "the typed value commits");
        Expect(AwaitPreviewAfter(from) && AwaitOkBack(from), "a preview starts and ends after the typed value");
        const std::vector<Event> events = EventsOf(run_);
        const int commit = FindEvent(events, from, EEvent::kPanelChange);
        const int off = FindEvent(events, from, EEvent::kOkDisabled);
        if (commit >= 0) {
            const auto wait = std::chrono::duration_cast<milliseconds>(events[commit].at - typed);
            Expect(wait >= milliseconds(400), "the typed value commits after the edit's delay, not at a key (" +
                                                  std::to_string(wait.count()) + " ms after the last key)");
        }
        Expect(commit >= 0 && off > commit, "the preview starts only after the typed value committed");
        if (commit >= 0 && off > commit) {
            const auto delay = std::chrono::duration_cast<milliseconds>(events[off].at - events[commit].at);
            Expect(delay >= milliseconds(180), "and after the panel's timer (" + std::to_string(delay.count()) +
                                                   " ms after the commit)");
        }
        Expect(drive::WaitUntil([&] {
                   const drive::Shot after = SettledShot(slider);
                   return SameSize(before, after) && Difference(before, after) > 0.5;
               }, 3000),
               "the blending slider's thumb moved to the typed value");
        Expect(drive::Text(edit) == L"25", "the edit keeps the typed value");
    }

    // ---- helpers

    static constexpr wchar_t kBackspaceChar = 8;
    static constexpr LPARAM kAltDown = 1 | (1 << 29);
    static constexpr LPARAM kKeypadEnter = 1 | (1 << 24);  // the extended key: the keypad's Enter

    // The focus given by the dialog, as Tab gives it (the text of a box is selected).
    void FocusControl(HWND control) {
        SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        drive::WaitUntil([&] { return FocusedWindow() == control; }, 2000);
    }
    HWND FocusedWindow() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(dialog_, nullptr), &info) ? info.hwndFocus : nullptr;
    }
    // Posted, so that the key goes through the dialog's loop (accelerators, dialog keys) as a
    // user's does.
    static void PostKey(HWND window, UINT key) {
        PostMessageW(window, WM_KEYDOWN, key, 1);
        PostMessageW(window, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    }
    static void PostChar(HWND window, wchar_t character) { PostMessageW(window, WM_CHAR, character, 1); }
    static std::string KeyName(UINT key) {
        switch (key) {
            case VK_UP: return "Up";
            case VK_DOWN: return "Down";
            case VK_PRIOR: return "Page Up";
            case VK_NEXT: return "Page Down";
            default: return std::to_string(key);
        }
    }
    // Whether the panel heard of a change of the group (its box or its slider) after event `from`
    // within `ms`.
    bool AwaitChange(std::size_t from, int box, int slider, int ms) {
        return drive::WaitUntil([&] {
            const std::vector<Event> events = EventsOf(run_);
            return FindEvent(events, from, EEvent::kPanelChange, box) >= 0 ||
                   FindEvent(events, from, EEvent::kPanelChange, slider) >= 0;
        }, ms);
    }

    bool AwaitFirstPreview() {
        return drive::WaitUntil([&] { return FindEvent(EventsOf(run_), 0, EEvent::kOkDisabled) >= 0; }) &&
               AwaitOkBack(0);
    }
    // OK goes off (a preview starts) after event `from`.
    bool AwaitPreviewAfter(std::size_t from) {
        return drive::WaitUntil([&] { return FindEvent(EventsOf(run_), from, EEvent::kOkDisabled) >= 0; });
    }
    // OK comes back after the first time it went off at or after event `from`.
    bool AwaitOkBack(std::size_t from) {
        return drive::WaitUntil([&] {
            const std::vector<Event> events = EventsOf(run_);
            const int off = FindEvent(events, from, EEvent::kOkDisabled);
            return off >= 0 && FindEvent(events, static_cast<std::size_t>(off), EEvent::kOkEnabled) >= 0 &&
                   IsWindowEnabled(Ok());
        }, 30000);
    }

    // The control as the screen shows it once two captures in a row agree.
    static drive::Shot SettledShot(HWND control) {
        RECT client{};
        GetClientRect(control, &client);
        drive::Shot shot;
        drive::WaitUntil([&] {
            drive::Shot next = drive::CaptureClientRect(control, client);
            const bool same = SameSize(shot, next) && !next.Empty() &&
                              Difference(shot, next) == 0.0;
            shot = std::move(next);
            return same;
        }, 3000);
        return shot;
    }
    static double Difference(const drive::Shot& a, const drive::Shot& b) {
        return drive::MeanDifference(a, b, RECT{0, 0, a.width, a.height});
    }
    static bool SameSize(const drive::Shot& a, const drive::Shot& b) {
        return !a.Empty() && a.width == b.width && a.height == b.height;
    }

    static std::wstring ModuleString(HMODULE module, int id) {
        const wchar_t* text = nullptr;
        const int length = module ? LoadStringW(module, static_cast<UINT>(id), reinterpret_cast<wchar_t*>(&text), 0) : 0;
        return length > 0 && text ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
    }

    static HWND FindDialog() { return drive::FindOwnWindowWhere(IsFilterDialog); }
    // A message box of the module's (a dialog with a text but no name box); its text once it is
    // answered with OK, empty when none showed.
    static std::wstring AnswerMessageBox() {
        HWND box = nullptr;
        const auto isMessageBox = [](HWND window) {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            return std::wstring(name) == L"#32770" && GetDlgItem(window, 0xFFFF) && !GetDlgItem(window, kPresetName) &&
                   !IsFilterDialog(window);
        };
        if (!drive::WaitUntil([&] { return (box = drive::FindOwnWindowWhere(isMessageBox)) != nullptr; })) return {};
        const std::wstring text = drive::Text(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        drive::WaitUntil([&] { return !IsWindow(box); });
        return text;
    }
    std::wstring EntryText(int index) const {
        const HWND combo = GetDlgItem(dialog_, kPresetCombo);
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
        if (length == CB_ERR) return {};
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    // The dropped list of the presets box, opened and measured on the screen, then closed.
    void DroppedList() {
        const HWND combo = GetDlgItem(dialog_, kPresetCombo);
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (!GetComboBoxInfo(combo, &info) || !info.hwndList) return Fail("the presets box has no list");
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        const int rowHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        const bool shown = drive::WaitUntil([&] { return IsWindowVisible(info.hwndList) != FALSE; }, 3000);
        RECT list{}, box{};
        GetWindowRect(info.hwndList, &list);
        GetWindowRect(combo, &box);
        if (shown) {
            RedrawWindow(info.hwndList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            Save(SettledShot(info.hwndList), "dropped-list");
        }
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        const int height = list.bottom - list.top, width = list.right - list.left;
        Expect(shown && count >= 9 && rowHeight > 0 && height >= 8 * rowHeight,
               "the dropped list shows at least eight of its " + std::to_string(count) + " rows (" +
                   std::to_string(height) + " px high, rows of " + std::to_string(rowHeight) + " px)");
        Expect(width > 77 && width > box.right - box.left,
               "the dropped list is wider than the box (" + std::to_string(width) + " px, the box " +
                   std::to_string(box.right - box.left) + " px)");
    }
    static HWND FindSavePreset() {
        return drive::FindOwnWindowWhere(
            [](HWND window) { return GetDlgItem(window, kPresetName) && !IsFilterDialog(window); });
    }
    // The text of the tooltip on the screen; empty when none shows.
    static std::wstring VisibleTipText() {
        const HWND tip = drive::FindOwnWindowOfClass(L"tooltips_class32");
        return tip ? drive::Text(tip) : std::wstring();
    }

    int SelectedEntry() const {
        return static_cast<int>(SendDlgItemMessageW(dialog_, kPresetCombo, CB_GETCURSEL, 0, 0));
    }
    // The pattern button shows the pattern saved with the preset, as the run that saved it did.
    bool ShowsSavedPattern() {
        return !savedPattern_.Empty() && drive::WaitUntil([&] {
            const drive::Shot shown = SettledShot(Control(IDC_PANEL_PATTERN));
            return SameSize(shown, savedPattern_) && Difference(shown, savedPattern_) < 1.0;
        });
    }
    // "Default" chosen: the pattern button no longer shows the preset's pattern. Its picture then.
    drive::Shot ChooseDefault() {
        ChoosePreset(0);
        drive::Shot shown;
        const bool automatic = drive::WaitUntil([&] {
            shown = SettledShot(Control(IDC_PANEL_PATTERN));
            return !SameSize(shown, savedPattern_) || Difference(shown, savedPattern_) > 2.0;
        });
        Save(shown, "default-pattern");
        Expect(automatic, "\"Default\" shows the automatic pattern instead of the preset's");
        return shown;
    }

    void ChoosePreset(int index) {
        const HWND combo = GetDlgItem(dialog_, kPresetCombo);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kPresetCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    int PresetIndex() const {
        const LRESULT index = SendDlgItemMessageW(dialog_, kPresetCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(kPresetNameText));
        return index == CB_ERR ? -1 : static_cast<int>(index);
    }
    std::filesystem::path PresetFile() const {
        return module_.parent_path() / L"Presets" / (std::wstring(kPresetNameText) + L".preset");
    }

    HWND Ok() const { return GetDlgItem(dialog_, IDOK); }
    HWND Control(int id) const { return GetDlgItem(panel_, id); }

    void Save(const drive::Shot& shot, const std::string& name) {
        if (!shot.Empty() && !drive::SavePng(shot, shots_ / ("panel-" + scenario_ + "-" + name + ".png")))
            Fail("cannot save a screenshot");
    }
    void Fail(const std::string& what) {
        std::fprintf(stderr, "panel check: %s: FAILED: %s\n", scenario_.c_str(), what.c_str());
        ++failures_;
    }
    void Expect(bool holds, const std::string& what) {
        if (holds) std::fprintf(stderr, "panel check: %s: %s\n", scenario_.c_str(), what.c_str());
        else Fail(what);
    }

public:
    int dragged_ = -1;  // the strength the drag left in the edit

private:
    std::filesystem::path shots_;
    std::filesystem::path module_;
    std::string scenario_;
    int run_ = 0;
    HWND dialog_ = nullptr;
    HWND panel_ = nullptr;
    drive::Shot savedPattern_;
    int failures_ = 0;
};

// One dialog run: what the watcher does and how it ends the dialog.
struct Scenario {
    const char* name;
    std::function<void(CPanelWatcher&)> steps;
    int answer;
};

ScriptValues DefaultSettings() {
    return {{Key("keyS"), {false, 50}}, {Key("keyB"), {false, 50}}, {Key("keyA"), {true, 0}},
            {Key("keyM"), {false, 0}},  {Key("keyR"), {true, 0}},   {Key("keyC"), {false, 3}}};
}

}  // namespace

int PanelCheckMain(const std::vector<std::wstring>& args, const std::filesystem::path& modulePath) {
    if (args.size() != 3) {
        std::fprintf(stderr, "testhost: usage: testhost --panel-check IMAGE FOLDER\n");
        return 1;
    }
    TestImage source;
    std::string error;
    if (!ReadImageFile(args[1], source, error)) {
        std::fprintf(stderr, "panel check: %s: %s\n", Utf8(args[1]).c_str(), error.c_str());
        return 1;
    }
    const std::filesystem::path shots = args[2];
    std::error_code made;
    std::filesystem::create_directories(shots, made);
    if (made) {
        std::fprintf(stderr, "panel check: cannot make the folder for the screenshots\n");
        return 1;
    }
    HMODULE module = LoadLibraryW(modulePath.wstring().c_str());
    auto entry = module ? reinterpret_cast<FilterEntry>(reinterpret_cast<void*>(GetProcAddress(module, "ENTRYPOINT")))
                        : nullptr;
    if (!entry) {
        std::fprintf(stderr, "panel check: cannot load the filter from %s\n", Utf8(modulePath.wstring()).c_str());
        if (module) FreeLibrary(module);
        return 2;
    }

    CPanelWatcher watcher(shots, modulePath);
    watcher.RemovePreset();
    // Presets as a user may have them: the impulse-noise box on, size 5, and an old one with the even
    // size 4; no noise sample, so that they run on the automatic pattern.
    const std::filesystem::path presets = modulePath.parent_path() / L"Presets";
    const std::wstring speckles5 = L"panel check speckles 5", speckles4 = L"panel check speckles 4";
    const auto specklePreset = [&](const std::wstring& name) { return presets / (name + L".preset"); };
    const auto removeSpecklePresets = [&] {
        std::error_code error;
        for (const std::wstring& name : {speckles5, speckles4}) std::filesystem::remove(specklePreset(name), error);
    };
    {
        std::error_code made;
        std::filesystem::create_directories(presets, made);
        for (const auto& [name, size] : {std::pair{speckles5, 5}, std::pair{speckles4, 4}}) {
            std::ofstream file(specklePreset(name), std::ios::binary);
            file << "Velmora\n\tStrength : 50\n\tBlending : 50\n\tAdjustFineDetails : False\n\tFineDetailsMode : 0\n"
                    "\tRemoveImpulseNoise : True\n\tSpeckleSize : "
                 << size << "\n";
        }
    }
    // Presets the refusals check chooses, and enough others to fill the dropped list.
    const std::wstring damagedRange = L"panel check damaged range", damagedSample = L"panel check damaged sample";
    const std::vector<std::wstring> listed = {L"panel check list 1", L"panel check list 2", L"panel check list 3",
                                              L"A rather long preset name to see in the list"};
    {
        std::ofstream(specklePreset(damagedRange), std::ios::binary) << "Velmora\n\tStrength : 20\n\tBlending : 500\n";
        std::ofstream(specklePreset(damagedSample), std::ios::binary)
            << "Velmora\n\tNoiseSampleIterator :  Width=21 Height=21 Format=5 Bits: 1 2 3\n\tStrength : 20\n";
        for (const std::wstring& name : listed)
            std::ofstream(specklePreset(name), std::ios::binary) << "Velmora\n\tStrength : 50\n";
    }
    const auto removeListedPresets = [&] {
        std::error_code error;
        for (const std::wstring& name : listed) std::filesystem::remove(specklePreset(name), error);
        for (const std::wstring& name : {damagedRange, damagedSample}) std::filesystem::remove(specklePreset(name), error);
    };
    const Scenario scenarios[] = {
        {"opening", [](CPanelWatcher& w) { w.Opening(); }, IDOK},
        {"focus-keys", [](CPanelWatcher& w) { w.FocusAndKeys(); }, IDOK},
        {"controls", [](CPanelWatcher& w) { w.Controls(); }, IDOK},
        // Before the presets, so that the pattern is still the default one that a run without
        // the dialog cuts too.
        {"keys", [](CPanelWatcher& w) { w.Keys(); }, IDOK},
        {"escape", [](CPanelWatcher& w) { w.EscapeFromABox(); }, IDCANCEL},
        {"preset-refusals", [&](CPanelWatcher& w) { w.PresetRefusals({damagedRange, damagedSample}); }, IDCANCEL},
        {"preset-saved", [](CPanelWatcher& w) { w.SavePresetWithPattern(); }, IDOK},
        {"preset-loaded", [](CPanelWatcher& w) { w.LoadPresetWithPattern(); }, IDOK},
        {"preset-kept", [](CPanelWatcher& w) { w.KeepPresetThenDefault(); }, IDOK},
        {"speckles-5", [&](CPanelWatcher& w) { w.ChooseSpecklePreset(speckles5); }, IDOK},
        {"speckles-4", [&](CPanelWatcher& w) { w.ChooseSpecklePreset(speckles4); }, IDOK},
        {"focus-escape", [](CPanelWatcher& w) { w.EscapeFromTheSlider(); }, IDCANCEL},
    };
    const auto run = [&](std::string_view name) {
        for (int i = 0; i < static_cast<int>(std::size(scenarios)); ++i)
            if (name == scenarios[i].name) return i;
        return 0;
    };
    constexpr int kRuns = static_cast<int>(std::size(scenarios));
    struct Outcome {
        HostRun run;
        TestImage image;
    };
    std::vector<Outcome> outcomes(kRuns);
    TestImage withoutDialog;
    HostRun plainRun;
    int failures = 0;
    {
        CEventHooks hooks;
        if (!hooks.Installed()) {
            std::fprintf(stderr, "panel check: FAILED: the message hooks cannot be installed\n");
            ++failures;
        }
        std::thread thread([&] {
            for (int i = 0; i < kRuns; ++i) {
                if (watcher.Open(i + 1, scenarios[i].name)) scenarios[i].steps(watcher);
                watcher.End(scenarios[i].answer);
            }
        });
        intptr_t dataSlot = 0;
        HostOptions options;
        options.playInfo = 1;
        for (int i = 0; i < kRuns; ++i) {
            g_run = i + 1;
            outcomes[i].image = source;
            outcomes[i].run = RunFilter(entry, dataSlot, outcomes[i].image, nullptr, DefaultSettings(), options);
            // The settings that Enter ended the keys run with, run again at once without the
            // dialog, as a host's "repeat the last filter" does.
            if (i == run("keys")) {
                withoutDialog = source;
                plainRun = RunFilter(entry, dataSlot, withoutDialog, nullptr, outcomes[i].run.recorded, HostOptions{});
            }
        }
        thread.join();
    }
    // The run without the dialog, in the same load, that the speckle presets must have given.
    TestImage speckled = source;
    ScriptValues speckleSettings = DefaultSettings();
    speckleSettings[Key("keyR")].value = 1;
    speckleSettings[Key("keyC")].value = 5;
    {
        intptr_t dataSlot = 0;
        RunFilter(entry, dataSlot, speckled, nullptr, speckleSettings, HostOptions{});
    }
    failures += watcher.failures();
    watcher.RemovePreset();
    removeSpecklePresets();
    removeListedPresets();
    FreeLibrary(module);

    auto report = [&](const char* scenario, bool holds, const std::string& what) {
        std::fprintf(stderr, "panel check: %s: %s%s\n", scenario, holds ? "" : "FAILED: ", what.c_str());
        failures += holds ? 0 : 1;
    };
    constexpr int16_t kUserCanceled = -128;
    for (int i = 0; i < kRuns; ++i) {
        if (scenarios[i].answer == IDCANCEL) {
            report(scenarios[i].name, outcomes[i].run.result == kUserCanceled,
                   "the dialog was cancelled (the filter answered " + std::to_string(outcomes[i].run.result) + ")");
            continue;
        }
        report(scenarios[i].name, outcomes[i].run.result == 0,
               "OK writes the result (the filter answered " + std::to_string(outcomes[i].run.result) + ")");
    }
    const ScriptValues& recorded = outcomes[run("controls")].run.recorded;
    report("focus-keys", outcomes[run("focus-keys")].image.samples == outcomes[run("opening")].image.samples,
           "Enter writes the bytes that OK wrote for the same settings");
    const auto value = [&](const char (&key)[5]) {
        const auto it = recorded.find(Key(key));
        return it == recorded.end() ? -1 : it->second.value;
    };
    report("controls", value("keyS") == watcher.dragged_ && value("keyB") == 25,
           "the dragged strength and the typed blending are what the filter records (strength " +
               std::to_string(value("keyS")) + ", blending " + std::to_string(value("keyB")) + ")");
    const TestImage& defaultPattern = outcomes[run("opening")].image;
    const TestImage& saved = outcomes[run("preset-saved")].image;
    const TestImage& loaded = outcomes[run("preset-loaded")].image;
    report("preset-saved", saved.samples != defaultPattern.samples,
           "the resized pattern gives another result than the default pattern");
    report("preset-loaded", loaded.samples == saved.samples,
           "OK after loading the preset writes the bytes that the run which saved it wrote");
    report("preset-kept", outcomes[run("preset-kept")].image.samples == defaultPattern.samples,
           "OK after \"Default\" writes the bytes of a run on the defaults and the automatic pattern");
    for (const char* name : {"speckles-5", "speckles-4"})
        report(name, outcomes[run(name)].image.samples == speckled.samples,
               "OK writes what a run without the dialog gives with speckle size 5");
    // The keys run ended by Enter: the typed strength and the slowly typed blending, and the bytes
    // that the same settings give without the dialog.
    const HostRun& keysRun = outcomes[run("keys")].run;
    const auto keyed = [&](const char (&key)[5]) {
        const auto it = keysRun.recorded.find(Key(key));
        return it == keysRun.recorded.end() ? -1 : it->second.value;
    };
    report("keys", keyed("keyS") == 73 && keyed("keyB") == 80,
           "Enter records the strength typed before it and the blending typed slowly (strength " +
               std::to_string(keyed("keyS")) + ", blending " + std::to_string(keyed("keyB")) + ")");
    report("keys", plainRun.result == 0 && withoutDialog.samples == outcomes[run("keys")].image.samples,
           "the result of Enter is the bytes of the same settings without the dialog");
    std::fprintf(stderr, "panel check: %s\n", failures == 0 ? "all steps held" : "some steps failed");
    return failures == 0 ? 0 : 6;
}

int RecordOpenMain(const std::vector<std::wstring>& args) {
    if (args.size() != 3) return 1;
    std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
    out << Utf8(args[2]) << "\n";
    return out ? 0 : 1;
}

}  // namespace panelcheck
