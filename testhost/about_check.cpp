#include "testhost/about_check.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "testhost/drive/window_probe.h"
#include "testhost/filter_host.h"

namespace about {

namespace {

constexpr int16_t kSelectorAbout = 0;
constexpr int kFirstLine = 1014;
constexpr int kCloseHint = 1018;

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) narrow += c < 128 ? char(c) : '?';
    return narrow;
}

// The module's box has no caption: the dialog of this process with the first line's static.
HWND FindBox() {
    HWND found = nullptr;
    drive::WaitUntil([&] {
        found = drive::FindOwnWindowOfClass(L"#32770");
        return found && GetDlgItem(found, kFirstLine);
    });
    return found && GetDlgItem(found, kFirstLine) ? found : nullptr;
}

}  // namespace

int AboutMain(const std::filesystem::path& modulePath) {
    HMODULE module = LoadLibraryW(modulePath.wstring().c_str());
    if (!module) {
        std::printf("about: cannot load %s\n", Narrow(modulePath.wstring()).c_str());
        return 2;
    }
    auto entry = reinterpret_cast<FilterEntry>(reinterpret_cast<void*>(GetProcAddress(module, "ENTRYPOINT")));
    if (!entry) {
        FreeLibrary(module);
        std::printf("about: no ENTRYPOINT\n");
        return 2;
    }
    int failures = 0;
    const auto check = [&](bool ok, const char* what) {
        std::printf("about: %s%s\n", ok ? "" : "FAILED: ", what);
        failures += ok ? 0 : 1;
    };

    std::array<std::wstring, 4> lines;
    std::wstring hint;
    bool shown = false, closed = false, ownerless = false, hintInside = false;
    std::thread watcher([&] {
        HWND box = FindBox();
        if (!(shown = box != nullptr)) return;
        ownerless = GetWindow(box, GW_OWNER) == nullptr;
        for (int i = 0; i < 4; ++i) lines[std::size_t(i)] = drive::Text(GetDlgItem(box, kFirstLine + i));
        const HWND hintLine = GetDlgItem(box, kCloseHint);
        hint = drive::Text(hintLine);
        RECT client{}, below{};
        GetClientRect(box, &client);
        below = drive::RectIn(hintLine, box);
        const RECT last = drive::RectIn(GetDlgItem(box, kFirstLine + 3), box);
        hintInside = hintLine && IsWindowVisible(hintLine) && below.top >= last.bottom && below.bottom <= client.bottom;
        PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        closed = drive::WaitUntil([&] { return !IsWindow(box); });
        if (!closed) PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The About record is a short one the filter never reads; the data slot is the host's.
    std::vector<uint8_t> record(256, 0);
    intptr_t data = 0;
    int16_t result = -1;
    entry(kSelectorAbout, record.data(), &data, &result);
    watcher.join();

    for (std::size_t i = 0; i < lines.size(); ++i) std::printf("about: line %zu: %s\n", i + 1, Narrow(lines[i]).c_str());
    check(shown, "the box showed");
    check(ownerless, "over no owner window");
    check(lines[0].rfind(L"Velmora Version ", 0) == 0, "line 1 is the product name and version");
    check(lines[1].rfind(L"Copyright ", 0) == 0 && lines[1].ends_with(L"Brimfold"),
          "line 2 is the copyright and the company");
    check(lines[2] == L"Brimfold Software", "line 3 is the trademarks");
    check(!lines[3].empty() && lines[3] != L"Plugin description", "line 4 is the comments");
    check(hint.find(L"lick") != std::wstring::npos && hint.find(L"close") != std::wstring::npos,
          "a line says that a click closes it");
    check(hintInside, "that line shows under the four lines, inside the box");
    check(closed, "a click closed it");
    check(result == 0, "About answered 0");
    check(drive::FindOwnWindowOfClass(L"#32770") == nullptr, "no window left behind");
    FreeLibrary(module);
    return failures == 0 ? 0 : 3;
}

}  // namespace about
