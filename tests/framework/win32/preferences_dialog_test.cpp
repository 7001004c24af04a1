// The preferences dialog run modally under Wine, driven from a watcher thread through its controls'
// own messages: the pages it lists and shows, what each page loads from the preference set, the
// scheme, reset and colour dialog of the transparency page, the previews they draw, and what OK
// and Cancel leave in the set and in the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/win32/preferences_dialog.h"
#include "testhost/drive/window_probe.h"

namespace {

constexpr char kSetName[] = "VelmoraPreferencesTest";

// What the watcher saw, checked on the test's thread.
struct Notes {
    std::vector<std::string> failures;
    void Check(bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
    }
};

CParameterSet MakePreferences() {
    CParameterSet set(kSetName);
    CreatePreferenceParameters(set, IntRect{0, 0, 1280, 1024}, {800, 600});
    return set;
}

void SetPreferences(CParameterSet& set, uint32_t checker1, uint32_t checker2, int32_t size, uint32_t matte) {
    set.GetParameter(kePrefCheckerMatte1)->SetColor(checker1);
    set.GetParameter(kePrefCheckerMatte2)->SetColor(checker2);
    set.GetParameter(kePrefCheckerSize)->SetInteger(size);
    set.GetParameter(kePrefSelectionMatte)->SetColor(matte);
}

struct Stored {
    uint32_t checker1, checker2, matte;
    int32_t size;
    friend bool operator==(const Stored&, const Stored&) = default;
};
Stored Read(const CParameterSet& set) {
    return {set.GetParameter(kePrefCheckerMatte1)->GetColor(), set.GetParameter(kePrefCheckerMatte2)->GetColor(),
            set.GetParameter(kePrefSelectionMatte)->GetColor(), set.GetParameter(kePrefCheckerSize)->GetInteger()};
}
Stored ReadRegistry() {
    CParameterSet set = MakePreferences();
    EXPECT_EQ(set.LoadFromRegistry(), 0);
    return Read(set);
}

// The dialog's child dialogs (its pages), in creation order.
std::vector<HWND> Pages(HWND dialog) {
    std::vector<HWND> pages;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"#32770") pages.push_back(child);
    }
    return pages;
}

// The page that holds control `id`.
HWND PageWith(HWND dialog, int id) {
    for (HWND page : Pages(dialog))
        if (GetDlgItem(page, id)) return page;
    return nullptr;
}

void Command(HWND target, int id, int code, bool post = false) {
    const WPARAM wparam = MAKEWPARAM(id, code);
    const LPARAM lparam = reinterpret_cast<LPARAM>(GetDlgItem(target, id));
    if (post)
        PostMessageW(target, WM_COMMAND, wparam, lparam);
    else
        SendMessageW(target, WM_COMMAND, wparam, lparam);
}

std::wstring ItemText(HWND page, int id) {
    // A number edit's text is its inner edit's.
    HWND item = GetDlgItem(page, id);
    HWND inner = item ? GetWindow(item, GW_CHILD) : nullptr;
    for (HWND child = inner; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) == L"Edit") return drive::Text(child);
    }
    return item ? drive::Text(item) : L"";
}

COLORREF PixelOf(HWND window, POINT at) {
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, at.x, at.y) & 0xFFFFFF;
    ReleaseDC(window, dc);
    return colour;
}

// Runs `dialog` (a modal run that answers IDOK or another code) on this thread while `watch`
// drives it from another; the dialog's result.
int RunDriven(const std::function<int()>& dialog, const std::function<void(HWND dialog, Notes&)>& watch,
              Notes& notes) {
    std::thread watcher([&] {
        HWND dialog = nullptr;
        if (!drive::WaitUntil([&] { return (dialog = drive::FindOwnWindow(L"Preferences")) != nullptr; })) {
            notes.failures.push_back("the dialog never showed");
            return;
        }
        watch(dialog, notes);
        // Whatever the watcher left open ends here, so a failed run cannot hang the test.
        if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    const int result = dialog();
    watcher.join();
    return result;
}

int RunDriven(CParameterSet& set, const std::function<void(HWND dialog, Notes&)>& watch, Notes& notes) {
    return RunDriven([&] { return ShowPreferencesDialog(nullptr, set) ? IDOK : IDCANCEL; }, watch, notes);
}

TEST(PreferencesDialog, ListsBothPagesLoadsTheSetAndOkStoresWhatThePagesHold) {
    CParameterSet set = MakePreferences();
    SetPreferences(set, 0xC0C0C0, 0x808080, 8, 0x800000FF);
    Notes notes;
    const int result = RunDriven(set, [](HWND dialog, Notes& n) {
        HWND list = GetDlgItem(dialog, kPreferencesPageList);
        n.Check(SendMessageW(list, LB_GETCOUNT, 0, 0) == 2, "two pages listed");
        wchar_t title[32] = {};
        SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(title));
        n.Check(std::wstring(title) == L"Transparency", "the transparency page first");
        n.Check(!IsWindowEnabled(GetDlgItem(dialog, kPreferencesHelp)), "Help disabled");
        HWND transparency = PageWith(dialog, CPrefTransparencyDlg::kScheme);
        HWND selection = PageWith(dialog, CPrefSelectionDlg::kSwatch);
        n.Check(transparency && selection, "both pages made");
        if (!transparency || !selection) return;
        n.Check(IsWindowVisible(transparency) && !IsWindowVisible(selection), "page 0 shown alone");
        // The page lies over the placeholder.
        const RECT placeholder = drive::RectIn(GetDlgItem(dialog, kPreferencesPlaceholder), dialog);
        const RECT page = drive::RectIn(transparency, dialog);
        n.Check(page.left == placeholder.left && page.top == placeholder.top, "the page at the placeholder");
        n.Check(page.right <= placeholder.right && page.bottom <= placeholder.bottom, "the placeholder holds it");

        HWND scheme = GetDlgItem(transparency, CPrefTransparencyDlg::kScheme);
        n.Check(SendMessageW(scheme, CB_GETCOUNT, 0, 0) == 3, "three schemes");
        n.Check(SendMessageW(scheme, CB_GETCURSEL, 0, 0) == 1, "0xC0C0C0 and 0x808080 are Medium Grey");
        n.Check(ItemText(transparency, CPrefTransparencyDlg::kGridSize) == L"8", "grid size 8");

        // The preview's first cells, colour 1 then colour 2, 8 pixels wide.
        const RECT preview = drive::RectIn(GetDlgItem(transparency, CPrefTransparencyDlg::kPreview), transparency);
        UpdateWindow(transparency);
        n.Check(PixelOf(transparency, {preview.left + 3, preview.top + 3}) == 0xC0C0C0, "cell 0 in colour 1");
        n.Check(PixelOf(transparency, {preview.left + 11, preview.top + 3}) == 0x808080, "cell 1 in colour 2");
        n.Check(PixelOf(transparency, {preview.left + 3, preview.top + 11}) == 0x808080, "the next row starts in colour 2");

        // Dark Grey chosen.
        SendMessageW(scheme, CB_SETCURSEL, 2, 0);
        Command(transparency, CPrefTransparencyDlg::kScheme, CBN_SELCHANGE);
        UpdateWindow(transparency);
        n.Check(PixelOf(transparency, {preview.left + 3, preview.top + 3}) == 0x808080, "the preview follows the scheme");

        // The selection page: red at 50 %, its preview mixed over grey.
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        Command(dialog, kPreferencesPageList, LBN_SELCHANGE);
        n.Check(!IsWindowVisible(transparency) && IsWindowVisible(selection), "page 1 shown alone");
        n.Check(ItemText(selection, CPrefSelectionDlg::kOpacity) == L"50", "0x80 is 50 %");
        const RECT sample = drive::RectIn(GetDlgItem(selection, CPrefSelectionDlg::kPreview), selection);
        UpdateWindow(selection);
        const POINT centre = drive::Centre(sample);
        n.Check(PixelOf(selection, centre) == SelectionPreviewColour({0x0000FF, 50}), "the inner square mixed");
        n.Check(PixelOf(selection, {sample.left + 2, sample.top + 2}) == kSelectionPreviewBackground, "the ring grey");
        n.Check(PixelOf(selection, {sample.left, sample.top}) == 0, "the outline black");
        const RECT swatch = drive::RectIn(GetDlgItem(selection, CPrefSelectionDlg::kSwatch), selection);
        n.Check(PixelOf(selection, drive::Centre(swatch)) == 0x0000FF, "the swatch red");

        Command(dialog, IDOK, BN_CLICKED, true);
    }, notes);
    for (const std::string& failure : notes.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(result, IDOK);
    const Stored want{0x808080, 0x404040, 0x800000FF, 8};
    EXPECT_EQ(Read(set), want) << "the scheme stored, 50 % stored as 0x80 again";
    EXPECT_EQ(ReadRegistry(), want) << "and saved";
    const ZoomedAlphaStyle style = ViewStyleFromPreferences(set);
    EXPECT_EQ(style.checker1, 0x808080u);
    EXPECT_EQ(style.checker2, 0x404040u);
    EXPECT_EQ(style.overlay, 0x800000FFu);
    EXPECT_EQ(style.cellSize, 8);
}

// Reset and the colour dialog change the page; Cancel then stores nothing, OK all of it.
TEST(PreferencesDialog, ResetAndTheColourDialogChangeThePageAndCancelKeepsTheSet) {
    struct Case {
        int end;
        bool stored;
    };
    for (const Case c : {Case{IDCANCEL, false}, Case{IDOK, true}}) {
        CParameterSet set = MakePreferences();
        SetPreferences(set, 0xFFFFFF, 0xC0C0C0, 20, 0xFF00FF00);
        ASSERT_EQ(set.SaveToRegistry(), 0);
        const Stored before = Read(set);
        Notes notes;
        const int result = RunDriven(set, [&](HWND dialog, Notes& n) {
            HWND transparency = PageWith(dialog, CPrefTransparencyDlg::kScheme);
            HWND selection = PageWith(dialog, CPrefSelectionDlg::kSwatch);
            if (!transparency || !selection) return n.Check(false, "pages");
            HWND scheme = GetDlgItem(transparency, CPrefTransparencyDlg::kScheme);
            n.Check(SendMessageW(scheme, CB_GETCURSEL, 0, 0) == 0, "Light Grey");
            n.Check(ItemText(selection, CPrefSelectionDlg::kOpacity) == L"100", "0xFF is 100 %");

            Command(transparency, CPrefTransparencyDlg::kReset, BN_CLICKED);
            n.Check(SendMessageW(scheme, CB_GETCURSEL, 0, 0) == CB_ERR, "the defaults match no scheme");
            n.Check(ItemText(transparency, CPrefTransparencyDlg::kGridSize) == L"16", "the default grid size");

            // A click on colour 2's swatch opens the colour dialog; its OK gives black.
            Command(transparency, CPrefTransparencyDlg::kSwatch2, STN_CLICKED, true);
            HWND colours = nullptr;
            n.Check(drive::WaitUntil([&] {
                        colours = drive::FindOwnWindowOfClass(L"#32770");
                        return colours && colours != dialog && GetDlgItem(colours, IDOK) &&
                               !GetDlgItem(colours, kPreferencesPageList);
                    }),
                    "the colour dialog opened");
            if (colours) PostMessageW(colours, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            n.Check(drive::WaitUntil([&] { return !IsWindow(colours); }), "the colour dialog closed");

            Command(selection, CPrefSelectionDlg::kReset, BN_CLICKED);
            n.Check(ItemText(selection, CPrefSelectionDlg::kOpacity) == L"50", "the default opacity");
            Command(dialog, c.end, BN_CLICKED, true);
        }, notes);
        for (const std::string& failure : notes.failures) ADD_FAILURE() << c.end << ": " << failure;
        EXPECT_EQ(result, c.end);
        const Stored changed{0xFFFFFF, 0x000000, 0x800000FF, 16};
        EXPECT_EQ(Read(set), c.stored ? changed : before) << c.end;
        EXPECT_EQ(ReadRegistry(), c.stored ? changed : before) << c.end;
    }
}

// A page of the test's own, larger than the placeholder (or, with another template, one that
// cannot be made); it counts its Apply calls.
class CLargePage final : public CPreferencesChildDlg {
public:
    explicit CLargePage(UINT templateId = 9114, int* applied = nullptr) : templateId_(templateId), applied_(applied) {}
    UINT GetTemplateId() const override { return templateId_; }
    void Apply() override {
        if (applied_) ++*applied_;
    }

private:
    UINT templateId_;
    int* applied_;
};

// A page that cannot be made ends the dialog before it shows, and nothing is applied.
TEST(PreferencesDialog, APageThatCannotBeMadeClosesTheDialog) {
    int applied = 0;
    CParameterSet set = MakePreferences();
    CPreferencesDlg dialog;
    dialog.AddPage(L"Large", std::make_unique<CLargePage>(9114, &applied));
    dialog.AddPage(L"Missing", std::make_unique<CLargePage>(9999, &applied));
    dialog.SetParameterSet(&set);
    // Should it run half-built after all, the watcher cancels it, so the test fails rather than hangs.
    bool shown = false;
    std::atomic<bool> ended{false};
    std::thread watcher([&] {
        HWND open = nullptr;
        shown = drive::WaitUntil([&] { return ended || (open = drive::FindOwnWindow(L"Preferences")) != nullptr; }) &&
                open != nullptr;
        if (open) PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    ended = true;
    watcher.join();
    EXPECT_FALSE(shown) << "the dialog never shows";
    EXPECT_EQ(applied, 0);
}

// The dialog grows to hold its largest page, once for all of them: two large pages grow it as much
// as one does.
TEST(PreferencesDialog, TheDialogGrowsOnceToItsLargestPage) {
    struct Measured {
        SIZE dialog{};
        SIZE placeholder{};
        SIZE page{};
    };
    const auto measure = [](int largePages) {
        Measured measured;
        Notes notes;
        CParameterSet set = MakePreferences();
        RunDriven(
            [&] {
                CPreferencesDlg dialog;
                dialog.AddPage(L"Selection", CreatePreferencePage(kSelectionPageId));
                for (int i = 0; i < largePages; ++i) dialog.AddPage(L"Large", std::make_unique<CLargePage>());
                dialog.SetParameterSet(&set);
                return dialog.DoModal(nullptr);
            },
            [&](HWND dialog, Notes&) {
                RECT r{};
                GetWindowRect(dialog, &r);
                measured.dialog = {r.right - r.left, r.bottom - r.top};
                GetWindowRect(GetDlgItem(dialog, kPreferencesPlaceholder), &r);
                measured.placeholder = {r.right - r.left, r.bottom - r.top};
                const std::vector<HWND> pages = Pages(dialog);
                if (!pages.empty()) GetWindowRect(pages.back(), &r);
                measured.page = {r.right - r.left, r.bottom - r.top};
            },
            notes);
        for (const std::string& failure : notes.failures) ADD_FAILURE() << failure;
        return measured;
    };
    const Measured none = measure(0), one = measure(1), two = measure(2);
    ASSERT_GT(one.page.cx, one.placeholder.cx);
    ASSERT_GT(one.page.cy, one.placeholder.cy);
    EXPECT_EQ(one.dialog.cx - none.dialog.cx, one.page.cx - one.placeholder.cx);
    EXPECT_EQ(one.dialog.cy - none.dialog.cy, one.page.cy - one.placeholder.cy);
    EXPECT_EQ(two.dialog.cx, one.dialog.cx) << "grown once, not once a page";
    EXPECT_EQ(two.dialog.cy, one.dialog.cy);
}

TEST(PreferencesDialog, PagesComeFromTheirTemplateIds) {
    EXPECT_NE(dynamic_cast<CPrefSelectionDlg*>(CreatePreferencePage(113).get()), nullptr);
    EXPECT_NE(dynamic_cast<CPrefTransparencyDlg*>(CreatePreferencePage(114).get()), nullptr);
    EXPECT_EQ(CreatePreferencePage(112), nullptr);
    CPreferencesDlg dialog;
    for (int i = 0; i < 40; ++i) dialog.AddPage(L"page", CreatePreferencePage(113));
    dialog.AddPage(L"none", nullptr);
    EXPECT_EQ(dialog.PageCount(), kMaxPreferencePages);
}

}  // namespace
