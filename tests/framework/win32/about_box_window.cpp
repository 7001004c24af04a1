// The about box under Wine: the lines it takes from this program's version block (the module's
// own, linked in here too), shown centred, unclipped, in the box on the screen's work area, and its
// ends: a real click on a line, a click in the box, and Escape.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/dialogs/about_box.h"
#include "framework/dialogs/win32/about_dialog.h"
#include "testhost/drive/window_probe.h"

namespace {

// The about box has no caption to find it by: the dialog of this process with static 1014.
HWND FindAboutBox() {
    HWND found = nullptr;
    drive::WaitUntil([&] {
        found = drive::FindOwnWindowOfClass(L"#32770");
        return found && GetDlgItem(found, kAboutFirstLine);
    });
    return found && GetDlgItem(found, kAboutFirstLine) ? found : nullptr;
}

TEST(AboutBox, TheLinesComeFromTheModulesVersionBlock) {
    const AboutLines lines = ModuleAboutLines();
    EXPECT_EQ(lines[0], u"Velmora Version 1.0");
    EXPECT_EQ(lines[1], u"Copyright \u00A9 2026 Brimfold");
    EXPECT_EQ(lines[2], u"Brimfold Software");
    EXPECT_EQ(lines[3], u"Reduces noise and keeps fine detail");
}

enum class EEnd { RealClickOnALine, ClickInTheBox, Escape };

TEST(AboutBox, ShowsTheLinesCentredAndEndsOnAClickOrEscape) {
    const AboutLines lines = ModuleAboutLines();
    for (const EEnd end : {EEnd::RealClickOnALine, EEnd::ClickInTheBox, EEnd::Escape}) {
        std::vector<std::string> failures;
        bool gone = false;
        std::thread watcher([&] {
            HWND box = FindAboutBox();
            if (!box) return failures.push_back("the box never showed");
            for (int i = 0; i < 4; ++i) {
                HWND line = GetDlgItem(box, kAboutFirstLine + i);
                const std::wstring text = drive::Text(line);
                if (std::u16string(text.begin(), text.end()) != lines[std::size_t(i)])
                    failures.push_back("line " + std::to_string(i + 1));
                if ((GetWindowLongPtrW(line, GWL_STYLE) & SS_TYPEMASK) != SS_CENTER)
                    failures.push_back("line " + std::to_string(i + 1) + " centred");
                // In the font the box has here, whichever the system substituted for its own.
                HDC dc = GetDC(line);
                HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(line, WM_GETFONT, 0, 0)));
                SIZE extent{};
                GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
                SelectObject(dc, before);
                ReleaseDC(line, dc);
                RECT client{};
                GetClientRect(line, &client);
                if (extent.cx > client.right) failures.push_back("line " + std::to_string(i + 1) + " fits its static");
            }
            RECT work{}, window{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            GetWindowRect(box, &window);
            const POINT centre = drive::Centre(window), middle = drive::Centre(work);
            if (std::abs(centre.x - middle.x) > 2 || std::abs(centre.y - middle.y) > 2)
                failures.push_back("centred on the work area");
            switch (end) {
                case EEnd::RealClickOnALine: {
                    HWND line = GetDlgItem(box, kAboutFirstLine + 1);
                    drive::RealMove(line, drive::Centre(drive::RectIn(line, line)));
                    drive::RealButton(true);
                    drive::RealButton(false);
                    break;
                }
                case EEnd::ClickInTheBox:
                    PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                    PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                    break;
                case EEnd::Escape:
                    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
                    break;
            }
            gone = drive::WaitUntil([&] { return !IsWindow(box); });
            if (!gone) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        ShowAboutBox();
        watcher.join();
        for (const std::string& failure : failures) ADD_FAILURE() << int(end) << ": " << failure;
        EXPECT_TRUE(gone) << int(end) << ": the box ended";
    }
}

}  // namespace
