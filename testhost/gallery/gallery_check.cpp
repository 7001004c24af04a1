#include "testhost/gallery/gallery_check.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "testhost/drive/screen_shot.h"
#include "testhost/drive/window_probe.h"
#include "testhost/gallery/gallery_dialog.h"
#include "testhost/gallery/gallery_ids.h"

namespace gallery {

namespace {

// The built-in slider art keeps the thumb's centre between 5 pixels from the left edge and 7 from
// the right one.
constexpr int kTrackFirst = 5;
constexpr int kTrackLastInset = 7;

class CWatcher {
public:
    explicit CWatcher(std::filesystem::path shots) : shots_(std::move(shots)) {}

    void Run() {
        dialog_ = nullptr;
        if (!drive::WaitUntil([&] { return (dialog_ = drive::FindOwnWindow(L"Velmora control gallery")) != nullptr; },
                              10000)) {
            Fail("the gallery did not open");
            return;
        }
        // The first paint has come when the slider's track shows.
        Expect(drive::WaitUntil([&] {
                   const HWND slider = Item(IDC_GALLERY_SLIDER);
                   return slider && InkPixels(drive::Capture(dialog_), InShot(slider)) > 20;
               }),
               "the gallery is painted");
        Shoot("0-opened");
        SliderDrag();
        TypedValue();
        OddPair();
        CheckBox();
        ButtonTooltip();
        NumberPopup();
        PostMessageW(dialog_, WM_COMMAND, IDOK, 0);
    }

    int failures() const { return failures_; }

private:
    LRESULT Query(EQuery what, LPARAM argument = 0) const {
        return SendMessageW(dialog_, WM_GALLERY_QUERY, what, argument);
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    void Fail(const std::string& what) {
        std::fprintf(stderr, "gallery: FAILED: %s\n", what.c_str());
        ++failures_;
    }
    void Pass(const std::string& what) { std::fprintf(stderr, "gallery: %s\n", what.c_str()); }
    void Expect(bool holds, const std::string& what) { holds ? Pass(what) : Fail(what); }

    drive::Shot Shoot(const char* name) {
        drive::Shot shot = drive::Capture(dialog_);
        if (!drive::SavePng(shot, shots_ / (std::string("gallery-") + name + ".png"))) Fail("cannot save a screenshot");
        return shot;
    }
    // The item's rectangle in the coordinates of a screenshot of the whole dialog.
    RECT InShot(HWND item) const {
        RECT rect{}, dialog{};
        GetWindowRect(item, &rect);
        GetWindowRect(dialog_, &dialog);
        OffsetRect(&rect, -dialog.left, -dialog.top);
        return rect;
    }
    static int ThumbX(HWND slider, double value, double minimum, double maximum) {
        RECT client{};
        GetClientRect(slider, &client);
        const int last = client.right - kTrackLastInset;
        return kTrackFirst + static_cast<int>((last - kTrackFirst) * (value - minimum) / (maximum - minimum));
    }

    // Dragging the thumb moves the value, the paired edit follows at once, and the thumb's region
    // of the screen changes.
    void SliderDrag() {
        const HWND slider = Item(IDC_GALLERY_SLIDER), edit = Item(IDC_GALLERY_EDIT);
        if (!slider || !edit) return Fail("the slider group was not made");
        const drive::Shot before = drive::Capture(dialog_);
        RECT client{};
        GetClientRect(slider, &client);
        const int y = client.bottom / 2;
        drive::Drag(slider, {ThumbX(slider, 50, 0, 100), y}, {ThumbX(slider, 80, 0, 100), y});
        const bool moved = drive::WaitUntil([&] { return Query(keQueryValue) == 8000; }, 2000);
        Expect(moved, "dragging the slider from 50 to 80 sets 80 (value " +
                          std::to_string(Query(keQueryValue) / 100) + ")");
        Expect(drive::WaitUntil([&] { return drive::Text(edit) == L"80"; }, 2000),
               "the edit follows the slider (it shows \"" + Narrow(drive::Text(edit)) + "\")");
        const drive::Shot after = Shoot("1-slider-dragged");
        Expect(drive::MeanDifference(before, after, InShot(slider)) > 0.5, "the thumb is drawn at its new place");
        Expect(Query(keQueryCommands, IDC_GALLERY_EDIT) > 0 && Query(keQueryCommands, IDC_GALLERY_SLIDER) > 0,
               "the dialog hears of the change from both members");
    }

    // A typed value is only a proposal until its commit, about 500 ms after the last key; then the
    // slider takes it.
    void TypedValue() {
        const HWND edit = Item(IDC_GALLERY_EDIT);
        const drive::Shot before = drive::Capture(dialog_);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        drive::Type(edit, L"25");
        Expect(Query(keQueryValue) == 8000, "typing does not change the value before the commit");
        Expect(drive::WaitUntil([&] { return Query(keQueryValue) == 2500; }, 3000),
               "the typed 25 commits after its delay");
        const RECT slider = InShot(Item(IDC_GALLERY_SLIDER));
        Expect(drive::WaitUntil([&] { return drive::MeanDifference(before, drive::Capture(dialog_), slider) > 0.5; }),
               "the slider's thumb follows the typed value");
        Shoot("2-typed-value");
    }

    // The odd-only pair: a typed "20" stays as typed until the commit makes it 21, and keys step by 2.
    void OddPair() {
        const HWND edit = Item(IDC_GALLERY_ODD_EDIT), slider = Item(IDC_GALLERY_ODD_SLIDER);
        if (!edit || !slider) return Fail("the odd group was not made");
        drive::Hover(edit, {2, 2});  // hover ticks must not reformat what is being typed
        SendMessageW(edit, EM_SETSEL, 0, -1);
        drive::Type(edit, L"2");
        // Several hover ticks (10 ms apart) pass before the check.
        drive::WaitUntil([] { return false; }, 60);
        Expect(drive::Text(edit) == L"2", "a typed \"2\" is not rounded while the cursor rests on the edit");
        drive::Type(edit, L"0");
        Expect(drive::WaitUntil([&] { return Query(keQueryOddValue) == 2100; }, 3000),
               "a typed 20 commits as 21 in the odd pair");
        drive::Key(slider, VK_LEFT);
        Expect(Query(keQueryOddValue) == 1900, "the left arrow on the odd slider steps to 19");
    }

    // A click released over the check box toggles it and tells the dialog; Space toggles it back.
    void CheckBox() {
        const HWND check = Item(IDC_GALLERY_CHECK);
        if (!check) return Fail("the check box was not made");
        const drive::Shot before = drive::Capture(dialog_);
        const LRESULT commands = Query(keQueryCommands, IDC_GALLERY_CHECK);
        RECT client{};
        GetClientRect(check, &client);
        drive::Click(check, {8, client.bottom / 2});
        Expect(Query(keQueryChecked) == 1, "a click checks the check box");
        Expect(Query(keQueryCommands, IDC_GALLERY_CHECK) == commands + 1, "the click is reported once");
        // The mark is dark art inside the box, clear of the box's frame.
        RECT mark = InShot(check);
        mark.left += 4;
        mark.right = mark.left + 8;
        mark.top = (mark.top + mark.bottom) / 2 - 4;
        mark.bottom = mark.top + 8;
        Expect(InkPixels(before, mark) == 0, "an unchecked box shows no mark");
        Expect(drive::WaitUntil([&] { return InkPixels(drive::Capture(dialog_), mark) > 6; }),
               "the check mark is drawn");
        Shoot("3-checked");
        drive::Key(check, VK_SPACE);
        Expect(Query(keQueryChecked) == 0, "Space unchecks it");
        Expect(drive::WaitUntil([&] { return InkPixels(drive::Capture(dialog_), mark) == 0; }),
               "the mark goes again");
    }

    // Resting the cursor on the image button shows its tooltip, in the tooltip colours, about half a
    // second later; a click is reported; the tooltip goes when the cursor leaves.
    void ButtonTooltip() {
        const HWND button = Item(IDC_GALLERY_BUTTON);
        if (!button) return Fail("the image button was not made");
        RECT client{};
        GetClientRect(button, &client);
        Expect(client.right == 24 && client.bottom == 24, "the image button is sized to its 20 x 20 picture and margins");
        const drive::Shot resting = drive::Capture(dialog_);
        drive::Hover(button, drive::Centre(client));
        HWND tip = nullptr;
        Expect(drive::WaitUntil([&] { return (tip = drive::FindOwnWindowOfClass(L"VelmoraToolTipWnd")) != nullptr; }, 3000),
               "the tooltip shows while the cursor rests on the button");
        if (tip) {
            Expect(drive::Text(tip).empty() || drive::Text(tip) == L"CToolTipWnd", "the tooltip window is the button's");
            RECT tipRect{};
            GetClientRect(tip, &tipRect);
            const drive::Shot shot = drive::CaptureClientRect(tip, tipRect);
            const int area = tipRect.right * tipRect.bottom;
            Expect(area > 0 && drive::CountNear(shot, {0, 0, shot.width, shot.height},
                                                drive::FromColorRef(GetSysColor(COLOR_INFOBK))) > area / 2,
                   "the tooltip is filled with the tooltip colour");
            RECT tipWindow{}, buttonWindow{};
            GetWindowRect(tip, &tipWindow);
            GetWindowRect(button, &buttonWindow);
            Expect(tipWindow.left >= buttonWindow.left && tipWindow.top >= buttonWindow.top,
                   "the tooltip appears below and right of the cursor");
        }
        const drive::Shot hovered = Shoot("4-button-tooltip");
        Expect(drive::MeanDifference(resting, hovered, InShot(button)) > 0.5, "a hovered button draws its picture brighter");
        const LRESULT clicks = Query(keQueryButtonClicks);
        drive::Click(button, drive::Centre(client));
        Expect(drive::WaitUntil([&] { return Query(keQueryButtonClicks) == clicks + 1; }, 2000), "a click is reported");
        drive::Hover(dialog_, {4, 4});
        Expect(drive::WaitUntil([&] { return drive::FindOwnWindowOfClass(L"VelmoraToolTipWnd") == nullptr; }, 3000),
               "the tooltip goes when the cursor leaves");
    }

    // Pressing the number edit's drop button opens a slider popup under it; dragging along it sets
    // the value, and letting go closes it.
    void NumberPopup() {
        const HWND number = Item(IDC_GALLERY_NUMBER);
        const HWND drop = number ? GetDlgItem(number, 1031) : nullptr;
        if (!drop) return Fail("the number edit and its drop button were not made");
        Expect(Query(keQueryNumber) == 1600, "the number edit starts at 16");
        RECT client{};
        GetClientRect(drop, &client);
        drive::RealMove(drop, drive::Centre(client));
        drive::WaitUntil([&] {
            POINT p{};
            GetCursorPos(&p);
            return WindowFromPoint(p) == drop;
        });
        drive::RealButton(true);
        HWND popup = nullptr;
        const bool opened = drive::WaitUntil([&] { return (popup = FindPopup()) != nullptr; }, 3000);
        Expect(opened, "pressing the drop button opens the popup slider");
        if (opened) {
            RECT popupRect{}, numberRect{};
            GetWindowRect(popup, &popupRect);
            GetWindowRect(number, &numberRect);
            Expect(popupRect.top >= numberRect.bottom, "the popup opens under the control");
            // The popup's track and thumb are drawn in the 3-D shadow colours.
            Expect(drive::WaitUntil([&] {
                       const drive::Shot shot = drive::Capture(popup);
                       return InkPixels(shot, {0, 0, shot.width, shot.height}) > 10;
                   }),
                   "the popup draws its track and thumb");
            Shoot("5-number-popup");
            if (!drive::SavePng(drive::Capture(popup), shots_ / "gallery-5-popup.png")) Fail("cannot save a screenshot");
            RECT inside{};
            GetClientRect(popup, &inside);
            drive::RealMove(popup, {inside.right - 4, inside.bottom / 2});
            Expect(drive::WaitUntil([&] { return Query(keQueryNumber) == 3200; }, 3000),
                   "dragging to the popup's right end sets the maximum (value " +
                       std::to_string(Query(keQueryNumber) / 100) + ")");
            Expect(drive::Text(GetDlgItem(number, 1029)) == L"32", "the edit shows the dragged value");
        }
        drive::RealButton(false);
        Expect(drive::WaitUntil([&] { return FindPopup() == nullptr; }, 3000), "letting go closes the popup");
    }

    // The number edit's popup: a visible, captionless popup window of this process.
    static HWND FindPopup() {
        HWND found = nullptr;
        EnumWindows(OnPopupCandidate, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // A named function, not a lambda: 32-bit builds need the callback's own calling convention.
    static BOOL CALLBACK OnPopupCandidate(HWND window, LPARAM param) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::wstring(name) == L"Static" &&
            (style & WS_POPUP)) {
            *reinterpret_cast<HWND*>(param) = window;
            return FALSE;
        }
        return TRUE;
    }

    // Pixels of the art's ink: its dark grey lines and its blue accents (at least one channel low),
    // not the light fills and gradients.
    static int InkPixels(const drive::Shot& shot, const RECT& region) {
        int count = 0;
        for (LONG y = std::max(0L, region.top); y < std::min<LONG>(shot.height, region.bottom); ++y)
            for (LONG x = std::max(0L, region.left); x < std::min<LONG>(shot.width, region.right); ++x) {
                const uint32_t p = shot.At(x, y);
                count += std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) < 120;
            }
        return count;
    }

    static std::string Narrow(const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out += c < 128 ? char(c) : '?';
        return out;
    }

    std::filesystem::path shots_;
    HWND dialog_ = nullptr;
    int failures_ = 0;
};

}  // namespace

int GalleryMain(const std::vector<std::wstring>& args) {
    if (args.size() == 1) {
        RunGallery(nullptr);
        return 0;
    }
    if (args.size() == 3 && args[1] == L"--check") return CheckGallery(args[2]);
    std::fprintf(stderr, "testhost: usage: testhost --gallery [--check FOLDER]\n");
    return 1;
}

int CheckGallery(const std::filesystem::path& shots) {
    std::error_code error;
    std::filesystem::create_directories(shots, error);
    if (error) {
        std::fprintf(stderr, "gallery: cannot make the folder for the screenshots\n");
        return 1;
    }
    CWatcher watcher(shots);
    std::thread thread([&] { watcher.Run(); });
    const int code = RunGallery(nullptr);
    thread.join();
    if (code != IDOK) std::fprintf(stderr, "gallery: FAILED: the gallery ended with %d\n", code);
    return watcher.failures() == 0 && code == IDOK ? 0 : 6;
}

}  // namespace gallery
