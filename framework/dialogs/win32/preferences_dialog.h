// The preferences dialog (template 112): a list of pages on the left, the chosen page on the right
// in place of the placeholder, and OK, which has every page write its values into the main
// dialog's preference set and save the set. Cancel writes nothing. The two pages edit the
// checkerboard (template 114) and the selection overlay (template 113); their values, defaults and
// previews are the plain logic of preference_pages.h. The dialog owns its pages and sizes itself
// once, to the largest of them. The preference set must outlive the dialog.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/win32/edit_num.h"
#include "framework/dialogs/preference_pages.h"
#include "framework/parameters/parameter_set.h"
#include "ui/dialog.h"

inline constexpr UINT kPreferencesTemplate = 112;
inline constexpr int kPreferencesPageList = 1022;
inline constexpr int kPreferencesHelp = 1023;
inline constexpr int kPreferencesPlaceholder = 1025;

// The base of every page: a child dialog placed over the parent's placeholder.
class CPreferencesChildDlg : public ui::CDialog {
public:
    virtual UINT GetTemplateId() const = 0;
    // Writes the page's values into the preference parameters and saves the whole set.
    virtual void Apply() = 0;

    void SetParameterSet(CParameterSet* preferences) { preferences_ = preferences; }
    // Creates the page as a child of `parent` at the top-left corner of the item `placeholder`
    // plus `offset` (none: (0, 0)), keeping its own size, and shows it. The parent is not resized
    // here: its owner sizes it once for all its pages.
    bool CreateInParent(HWND parent, int placeholder, int32_t userWord, const POINT* offset = nullptr);
    int32_t UserWord() const { return userWord_; }

protected:
    // A page handles its own controls only: IDOK and IDCANCEL belong to the dialog around it.
    bool OnCommand(UINT, UINT, HWND) override { return false; }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Draws what the page shows beside its controls (swatches, preview).
    virtual void Paint(HDC) {}
    // The client rectangle of item `id`, less `inset` pixels on each side.
    IntRect ItemRect(int id, int inset) const;
    // The platform's colour dialog, starting from black; the chosen colour, or nothing on Cancel.
    // The custom colours the user makes in it last as long as the page.
    std::optional<uint32_t> ChooseColour();

    CParameterSet* preferences_ = nullptr;

private:
    int32_t userWord_ = 0;
    std::array<COLORREF, 16> customColours_{};
};

// The selection page: the overlay's colour (swatch 1030) and opacity (number edit 1028).
class CPrefSelectionDlg final : public CPreferencesChildDlg {
public:
    static constexpr UINT kTemplate = kSelectionPageId;
    static constexpr int kSwatch = 1030;
    static constexpr int kOpacity = 1028;
    static constexpr int kPreview = 1032;
    static constexpr int kReset = 1029;

    UINT GetTemplateId() const override { return kTemplate; }
    void Apply() override;
    // What the page holds now (the edit's opacity read through).
    SelectionPageValues Values();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    void Paint(HDC dc) override;

private:
    void Show(const SelectionPageValues& values);

    uint32_t colour_ = 0;  // alpha kept 0 while the page is open
    CEditNum opacity_;
    IntRect swatch_;
    IntRect preview_;
};

// The transparency page: the checkerboard's two colours (swatches 1036 and 1031, or a scheme of
// combo 1035) and its cell size (number edit 1033).
class CPrefTransparencyDlg final : public CPreferencesChildDlg {
public:
    static constexpr UINT kTemplate = kTransparencyPageId;
    static constexpr int kGridSize = 1033;
    static constexpr int kScheme = 1035;
    static constexpr int kSwatch1 = 1036;
    static constexpr int kSwatch2 = 1031;
    static constexpr int kPreview = 1032;
    static constexpr int kReset = 1029;

    UINT GetTemplateId() const override { return kTemplate; }
    void Apply() override;
    TransparencyPageValues Values();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    void Paint(HDC dc) override;

private:
    void Show(const TransparencyPageValues& values);
    void SelectMatchingScheme();

    uint32_t colour1_ = 0;
    uint32_t colour2_ = 0;
    CEditNum gridSize_;
    IntRect swatch1_;
    IntRect swatch2_;
    IntRect preview_;
};

// 113 gives the selection page, 114 the transparency page, any other id null.
std::unique_ptr<CPreferencesChildDlg> CreatePreferencePage(int32_t templateId);

class CPreferencesDlg final : public ui::CDialog {
public:
    // Appended while fewer than kMaxPreferencePages are held; otherwise dropped.
    void AddPage(std::wstring title, std::unique_ptr<CPreferencesChildDlg> page);
    void SetParameterSet(CParameterSet* preferences) { preferences_ = preferences; }
    std::size_t PageCount() const { return pages_.size(); }
    // The page shown now; -1 before the dialog is up.
    int ShownPage() const { return shown_; }

    int DoModal(HWND owner) { return ui::CDialog::DoModal(owner, kPreferencesTemplate); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    void ShowPage(int index);

    std::vector<std::wstring> titles_;
    std::vector<std::unique_ptr<CPreferencesChildDlg>> pages_;
    int shown_ = -1;
    CParameterSet* preferences_ = nullptr;
};

// The dialog with the pages of `pageIds` (see PreferencePagesToShow; null: both), run modally over
// `owner` on `preferences`: true when the user confirmed it, and the set then holds and has saved
// the new values.
bool ShowPreferencesDialog(HWND owner, CParameterSet& preferences, const int32_t* pageIds = nullptr);
