#include "testhost/dialog/pattern_popup_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "plugin/panel/pattern_geometry.h"
#include "plugin/win32/panel_resource_ids.h"
#include "testhost/dialog/panel_typing.h"
#include "testhost/drive/screen_shot.h"
#include "testhost/drive/window_probe.h"

namespace {

constexpr int kPanelPlace = 1005;  // the main dialog's panel, by its place's id
// The push-button face's frame: two pixels on every side.
constexpr int kFaceEdge = 2;
// The mean difference per channel below which the button's face is the same.
constexpr double kFaceTolerance = 2.0;
// How far a marker line must lie from the grey 128 around it.
constexpr int kMarkerContrast = 64;

void RealKey(UINT virtualKey) {
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(virtualKey);
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// The cursor comes to the point and, once the window there has seen it come, a press and a
// release at once: a quick click, or a touchpad's tap. The image buttons take the mouse while the
// cursor is over them, which shows that they have seen it.
void QuickClick(HWND window, POINT client) {
    drive::RealMove(window, client);
    drive::WaitUntil([&] { return MouseCaptureOf(window) == window; }, 1000);
    drive::RealButton(true);
    drive::RealButton(false);
}

// A shot of the window's client area once two in a row agree and `ready` accepts it; the last
// shot when that does not come within five seconds.
drive::Shot SettledShot(HWND window, const std::function<bool(const drive::Shot&)>& ready) {
    RECT client{};
    GetClientRect(window, &client);
    drive::Shot last = drive::CaptureClientRect(window, client);
    drive::Shot shot;
    drive::WaitUntil([&] {
        shot = drive::CaptureClientRect(window, client);
        const bool same = !shot.Empty() && shot.width == last.width && shot.height == last.height &&
                          drive::MeanDifference(shot, last, RECT{0, 0, shot.width, shot.height}) == 0.0;
        last = shot;
        return same && ready(shot);
    });
    return shot;
}

// The button's face around the pattern: strips along its four edges, outside the largest frame's
// handles, where a pressed or hot face shows and the pattern does not.
double FaceDifference(const drive::Shot& a, const drive::Shot& b) {
    if (a.Empty() || a.width != b.width || a.height != b.height) return 255.0;
    const int w = a.width, h = a.height;
    const RECT strips[] = {{0, 0, w, kFaceEdge}, {0, h - kFaceEdge, w, h}, {0, 0, kFaceEdge, h}, {w - kFaceEdge, 0, w, h}};
    double worst = 0;
    for (const RECT& strip : strips) worst = std::max(worst, drive::MeanDifference(a, b, strip));
    return worst;
}

bool Grey(uint32_t colour, int& level) {
    const int r = int(colour >> 16 & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour & 0xFF);
    level = (r + g + b) / 3;
    return std::abs(r - g) < 8 && std::abs(g - b) < 8;
}

// The pixels of `shot` that `keep` accepts form the whole outline of their bounding box: a line
// on each of its four edges. False when there are none.
bool FormsOutline(const drive::Shot& shot, const std::function<bool(int)>& keep) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            int level = 0;
            if (!Grey(shot.At(x, y), level) || !keep(level)) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return false;
    const auto kept = [&](int x, int y) {
        int level = 0;
        return Grey(shot.At(x, y), level) && keep(level);
    };
    for (int x = left; x <= right; ++x)
        if (!kept(x, top) || !kept(x, bottom)) return false;
    for (int y = top; y <= bottom; ++y)
        if (!kept(left, y) || !kept(right, y)) return false;
    return true;
}

class CPopupCheck {
public:
    CPopupCheck(HWND dialog, EPatternPopupCheck check) : dialog_(dialog), check_(check) {}

    std::string Run() {
        const HWND panel = GetDlgItem(dialog_, kPanelPlace);
        button_ = panel ? GetDlgItem(panel, IDC_PANEL_PATTERN) : nullptr;
        ok_ = GetDlgItem(dialog_, IDOK);
        if (!button_ || !ok_) return "the dialog has no pattern button or no OK; ";
        CheckButtonSize();

        RECT client{};
        GetClientRect(button_, &client);
        const POINT centre{client.right / 2, client.bottom / 2};
        RestCursor();
        // The button drawn with its pattern: its centre no longer the face's colour.
        const drive::Shot before = SettledShot(button_, [](const drive::Shot& shot) {
            return shot.At(shot.width / 2, shot.height / 2) != shot.At(1, shot.height / 2);
        });

        // Under Wine about one injected click in thirty-odd never reaches the button (nor any window
        // of the dialog's); a second one is given, and said, before the check gives up.
        QuickClick(button_, centre);
        HWND popup = nullptr;
        const auto opened = [&] { return (popup = FindPatternPopup(dialog_)) != nullptr; };
        if (!drive::WaitUntil(opened, 2000)) {
            std::fprintf(stderr, "note: the first quick click on the pattern button opened nothing; clicking again\n");
            QuickClick(button_, centre);
            if (!drive::WaitUntil(opened, 2000))
                return failures_ + "a quick click on the pattern button opened no popup; ";
        }
        // Open it stays, with the mouse, until a click: the release of the opening click must not end it.
        if (drive::WaitUntil([&] { return !IsWindowVisible(popup); }, 1000))
            return failures_ + "the popup a quick click opened closed by itself; ";
        Expect(MouseCaptureOf(popup) == popup, "the open popup holds the mouse");

        switch (check_) {
            case EPatternPopupCheck::kOutside: ClickOutside(popup); break;
            case EPatternPopupCheck::kEscape: Escape(popup); break;
            case EPatternPopupCheck::kInside: ClickInside(popup); break;
            case EPatternPopupCheck::kMarker:
                CheckMarker(popup);
                Escape(popup);
                break;
            case EPatternPopupCheck::kNone: break;
        }
        if (IsWindow(popup)) {
            // Still open: a click where OK is ends it, so that the run can end and report.
            RECT client{};
            GetClientRect(ok_, &client);
            QuickClick(ok_, drive::Centre(client));
            drive::WaitUntil([&] { return !IsWindow(popup); });
            return failures_;
        }

        // The cursor leaves the button (the popup closed over it, or the click was elsewhere): its
        // face must go back to rest, which a button that lost the mouse to the popup never sees.
        RestCursor();
        const drive::Shot after =
            SettledShot(button_, [&](const drive::Shot& shot) { return FaceDifference(before, shot) < kFaceTolerance; });
        const double face = FaceDifference(before, after);
        Expect(face < kFaceTolerance, "the pattern button is at rest after the popup (its face differs by " +
                                          std::to_string(face) + ")");
        return failures_;
    }

private:
    void Expect(bool held, const std::string& what) {
        if (!held) failures_ += what + "; ";
    }

    // The largest frame, 80 pixels, centred, with its 8-pixel handles half outside it, inside the face.
    void CheckButtonSize() {
        RECT client{};
        GetClientRect(button_, &client);
        const int needed = kMaxPatternExtent + kPatternHandleSize + 2 * kFaceEdge;
        Expect(client.right >= needed && client.bottom >= needed,
               "the pattern button (" + std::to_string(client.right) + " x " + std::to_string(client.bottom) +
                   ") holds the largest pattern with its handles (" + std::to_string(needed) + " each way)");
    }

    // The cursor off the button and the popup, on the dialog's own face left of OK, so that shots
    // see no hover.
    void RestCursor() {
        const RECT okRect = drive::RectIn(ok_, dialog_);
        drive::RealMove(dialog_, POINT{okRect.left - 8, okRect.top + 2});
    }

    // The dialog must stay open: what closed the popup must not reach it.
    void ExpectDialogStays(const std::string& after) {
        Expect(!drive::WaitUntil([&] { return !IsWindowVisible(dialog_); }, 700),
               "the dialog stays open after " + after);
    }

    void ClickOutside(HWND popup) {
        RECT okScreen{}, popupScreen{};
        GetWindowRect(ok_, &okScreen);
        GetWindowRect(popup, &popupScreen);
        RECT overlap{};
        if (IntersectRect(&overlap, &okScreen, &popupScreen)) {
            Expect(false, "the popup covers OK; the click outside needs another place");
            return Escape(popup);
        }
        RECT client{};
        GetClientRect(ok_, &client);
        drive::RealMove(ok_, drive::Centre(client));
        drive::RealButton(true);
        // Closed on the release, so that neither half of the click reaches OK.
        Expect(!drive::WaitUntil([&] { return !IsWindow(popup); }, 300), "the popup waits for the click's release");
        drive::RealButton(false);
        Expect(drive::WaitUntil([&] { return !IsWindow(popup); }), "a click outside the popup closes it");
        ExpectDialogStays("a click outside the popup on OK");
    }

    void Escape(HWND popup) {
        RealKey(VK_ESCAPE);
        Expect(drive::WaitUntil([&] { return !IsWindow(popup); }), "Esc closes the popup");
        ExpectDialogStays("Esc in the popup");
    }

    void ClickInside(HWND popup) {
        drive::RealMove(popup, POINT{1, 1});
        drive::RealButton(true);
        drive::RealButton(false);
        Expect(drive::WaitUntil([&] { return !IsWindow(popup); }), "a click inside the popup closes it");
        failures_ += AwaitPreview(ok_, "a click inside the popup moved the pattern");
    }

    // On a flat grey 128 image everything but the marker is grey 128: the marker's dark and its light
    // line must each draw a whole outline at least 64 levels from it.
    void CheckMarker(HWND popup) {
        drive::WaitUntil([&] { return GetUpdateRect(popup, nullptr, FALSE) == FALSE; }, 2000);
        RECT client{};
        GetClientRect(popup, &client);
        const drive::Shot shot = drive::CaptureClientRect(popup, client);
        if (shot.Empty()) return Expect(false, "the popup could be captured");
        const RECT whole{0, 0, shot.width, shot.height};
        Expect(drive::CountNear(shot, whole, 0x808080, 2) > shot.width * shot.height / 2,
               "the popup shows the flat grey 128 image");
        Expect(FormsOutline(shot, [](int level) { return level <= 128 - kMarkerContrast; }),
               "the marker has a dark outline at least 64 levels below the grey around it");
        Expect(FormsOutline(shot, [](int level) { return level >= 128 + kMarkerContrast; }),
               "the marker has a light outline at least 64 levels above the grey around it");
    }

    HWND dialog_;
    EPatternPopupCheck check_;
    HWND button_ = nullptr;
    HWND ok_ = nullptr;
    std::string failures_;
};

}  // namespace

std::string CheckPatternPopup(HWND dialog, EPatternPopupCheck check) { return CPopupCheck(dialog, check).Run(); }
