#include "framework/dialogs/win32/preferences_dialog.h"

#include <commdlg.h>

#include "ui/gdi.h"

namespace {

constexpr int kNumberFormatWhole = 3;
constexpr int kLinearSlider = 0;
constexpr int kDefaultPopupWidth = -1;
constexpr int kCommitDelayMs = 500;

RECT ToRect(const IntRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void Invalidate(HWND window, const IntRect& rect) {
    const RECT r = ToRect(rect);
    InvalidateRect(window, &r, FALSE);
}

// The outline of `rect` in black, nothing filled.
void Outline(HDC dc, const IntRect& rect, COLORREF colour) {
    ui::CPen pen(CreatePen(PS_SOLID, 1, colour));
    ui::CSelection selectedPen(dc, pen.Get());
    ui::CSelection noFill(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// `rect` filled, without a pen: as Rectangle does that, the right and bottom edges stay out.
void FillWithoutPen(HDC dc, const IntRect& rect, COLORREF colour) {
    ui::CBrush brush(CreateSolidBrush(colour));
    ui::CSelection selectedBrush(dc, brush.Get());
    ui::CSelection noPen(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace

// ---- the page base

bool CPreferencesChildDlg::CreateInParent(HWND parent, int placeholder, int32_t userWord, const POINT* offset) {
    userWord_ = userWord;
    if (!CreateChild(parent, GetTemplateId())) return false;
    POINT at = offset ? *offset : POINT{0, 0};
    if (HWND item = GetDlgItem(parent, placeholder)) {
        RECT placed{};
        GetWindowRect(item, &placed);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
        at.x += placed.left;
        at.y += placed.top;
    }
    SetWindowPos(Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!IsWindowVisible(Handle())) ShowWindow(Handle(), SW_SHOW);
    return true;
}

LRESULT CPreferencesChildDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        ui::CPaintDC paint(Handle());
        Paint(paint.Get());
        return 0;
    }
    return ui::CDialog::WindowProc(message, wparam, lparam);
}

IntRect CPreferencesChildDlg::ItemRect(int id, int inset) const {
    HWND item = GetDlgItem(Handle(), id);
    if (!item) return {};
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&r), 2);
    return {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
}

std::optional<uint32_t> CPreferencesChildDlg::ChooseColour() {
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = Handle();
    choose.rgbResult = RGB(0, 0, 0);
    choose.lpCustColors = customColours_.data();
    if (!ChooseColorW(&choose)) return std::nullopt;
    return static_cast<uint32_t>(choose.rgbResult) & 0xFFFFFF;
}

// ---- the selection page

bool CPrefSelectionDlg::OnInitDialog() {
    opacity_.CreateFromItemInt(kOpacity, Handle(), 0, kMaxOpacityPercent, 0, kNumberFormatWhole, kLinearSlider,
                               kDefaultPopupWidth, kCommitDelayMs, true, false);
    Show(LoadSelectionPage(preferences_));
    swatch_ = ItemRect(kSwatch, 1);
    preview_ = ItemRect(kPreview, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
}

void CPrefSelectionDlg::Show(const SelectionPageValues& values) {
    colour_ = values.colour & 0xFFFFFF;
    opacity_.SetIntValue(values.opacity, true, false);
    InvalidateRect(Handle(), nullptr, FALSE);
}

SelectionPageValues CPrefSelectionDlg::Values() { return {colour_, opacity_.Handle() ? opacity_.GetIntValue() : 0}; }

void CPrefSelectionDlg::Apply() {
    if (preferences_) ApplySelectionPage(*preferences_, Values(), UserRegistry());
}

bool CPrefSelectionDlg::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
        case kSwatch:
            if (code != STN_CLICKED) return false;
            if (const std::optional<uint32_t> chosen = ChooseColour()) {
                colour_ = *chosen;
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return true;
        case kReset:
            if (code != BN_CLICKED || !preferences_) return false;
            Show(SelectionPageDefaults(*preferences_));
            return true;
        case kOpacity:
            if (code == EN_CHANGE) Invalidate(Handle(), preview_);
            return code == EN_CHANGE;
        default:
            return false;
    }
}

void CPrefSelectionDlg::Paint(HDC dc) {
    const SelectionPageValues values = Values();
    ui::FillSolidRect(dc, ToRect(swatch_), colour_);
    if (preview_.IsEmpty()) return;
    Outline(dc, preview_, RGB(0, 0, 0));
    const IntRect inner = SelectionPreviewInnerSquare(preview_);
    // The ring between the outline and the inner square in the background colour.
    const IntRect ring{preview_.left + 1, preview_.top + 1, preview_.right, preview_.bottom};
    FillWithoutPen(dc, ring, kSelectionPreviewBackground);
    ui::CBrush brush(CreateSolidBrush(SelectionPreviewColour(values)));
    ui::CPen white(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    ui::CSelection selectedBrush(dc, brush.Get());
    ui::CSelection selectedPen(dc, white.Get());
    Rectangle(dc, inner.left, inner.top, inner.right, inner.bottom);
}

// ---- the transparency page

bool CPrefTransparencyDlg::OnInitDialog() {
    for (const CheckerScheme& scheme : kCheckerSchemes)
        SendDlgItemMessageW(Handle(), kScheme, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::wstring(scheme.name).c_str()));
    gridSize_.CreateFromItemInt(kGridSize, Handle(), kMinGridSize, kMaxGridSize, TransparencyPageValues{}.gridSize,
                                kNumberFormatWhole, kLinearSlider, kDefaultPopupWidth, kCommitDelayMs, true, false);
    Show(LoadTransparencyPage(preferences_));
    swatch1_ = ItemRect(kSwatch1, 1);
    swatch2_ = ItemRect(kSwatch2, 1);
    preview_ = ItemRect(kPreview, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
}

void CPrefTransparencyDlg::Show(const TransparencyPageValues& values) {
    colour1_ = values.colour1;
    colour2_ = values.colour2;
    gridSize_.SetIntValue(values.gridSize, true, false);
    SelectMatchingScheme();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void CPrefTransparencyDlg::SelectMatchingScheme() {
    SendDlgItemMessageW(Handle(), kScheme, CB_SETCURSEL, WPARAM(MatchingCheckerScheme(colour1_, colour2_)), 0);
}

TransparencyPageValues CPrefTransparencyDlg::Values() {
    return {colour1_, colour2_, gridSize_.Handle() ? gridSize_.GetIntValue() : TransparencyPageValues{}.gridSize};
}

void CPrefTransparencyDlg::Apply() {
    if (preferences_) ApplyTransparencyPage(*preferences_, Values(), UserRegistry());
}

bool CPrefTransparencyDlg::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
        case kScheme: {
            if (code != CBN_SELCHANGE) return false;
            const LRESULT index = SendDlgItemMessageW(Handle(), kScheme, CB_GETCURSEL, 0, 0);
            if (index < 0 || index >= LRESULT(kCheckerSchemes.size())) return true;
            colour1_ = kCheckerSchemes[std::size_t(index)].colour1;
            colour2_ = kCheckerSchemes[std::size_t(index)].colour2;
            InvalidateRect(Handle(), nullptr, FALSE);
            return true;
        }
        case kSwatch1:
        case kSwatch2:
            if (code != STN_CLICKED) return false;
            if (const std::optional<uint32_t> chosen = ChooseColour()) {
                (id == kSwatch1 ? colour1_ : colour2_) = *chosen;
                SelectMatchingScheme();
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return true;
        case kReset:
            if (code != BN_CLICKED || !preferences_) return false;
            Show(TransparencyPageDefaults(*preferences_));
            return true;
        case kGridSize:
            if (code == EN_CHANGE) Invalidate(Handle(), preview_);
            return code == EN_CHANGE;
        default:
            return false;
    }
}

void CPrefTransparencyDlg::Paint(HDC dc) {
    ui::FillSolidRect(dc, ToRect(swatch1_), colour1_);
    ui::FillSolidRect(dc, ToRect(swatch2_), colour2_);
    if (preview_.IsEmpty()) return;
    {
        // The cells are clipped to the preview: each is drawn a pixel larger so that they meet.
        ui::CRegion clip(CreateRectRgn(preview_.left, preview_.top, preview_.right, preview_.bottom));
        ui::CSavedState saved(dc);
        SelectClipRgn(dc, clip.Get());
        for (const CheckerCell& cell : CheckerPreviewCells(preview_, Values().gridSize))
            FillWithoutPen(dc, cell.rect, cell.firstColour ? colour1_ : colour2_);
    }
    Outline(dc, preview_, RGB(0, 0, 0));
}

std::unique_ptr<CPreferencesChildDlg> CreatePreferencePage(int32_t templateId) {
    if (templateId == kSelectionPageId) return std::make_unique<CPrefSelectionDlg>();
    if (templateId == kTransparencyPageId) return std::make_unique<CPrefTransparencyDlg>();
    return nullptr;
}

// ---- the dialog

void CPreferencesDlg::AddPage(std::wstring title, std::unique_ptr<CPreferencesChildDlg> page) {
    if (!page || pages_.size() >= kMaxPreferencePages) return;
    titles_.push_back(std::move(title));
    pages_.push_back(std::move(page));
}

bool CPreferencesDlg::OnInitDialog() {
    const HWND list = GetDlgItem(Handle(), kPreferencesPageList);
    std::vector<IntSize> sizes;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        CPreferencesChildDlg& page = *pages_[i];
        page.SetParameterSet(preferences_);
        if (!page.CreateInParent(Handle(), kPreferencesPlaceholder, 0)) {
            // A page that cannot be made leaves the dialog half-built: it closes instead.
            EndDialog(IDCANCEL);
            return false;
        }
        ShowWindow(page.Handle(), SW_HIDE);
        SendMessageW(list, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(titles_[i].c_str()));
        RECT r{};
        GetWindowRect(page.Handle(), &r);
        sizes.push_back({r.right - r.left, r.bottom - r.top});
    }
    // Sized once for all the pages, so that two pages larger than the placeholder grow it once.
    if (HWND placeholder = GetDlgItem(Handle(), kPreferencesPlaceholder)) {
        RECT p{};
        GetWindowRect(placeholder, &p);
        const IntSize growth = PreferencesDialogGrowth(sizes, {p.right - p.left, p.bottom - p.top});
        if (growth.width > 0 || growth.height > 0) {
            RECT w{};
            GetWindowRect(Handle(), &w);
            SetWindowPos(Handle(), nullptr, 0, 0, w.right - w.left + growth.width, w.bottom - w.top + growth.height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (!pages_.empty()) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        ShowPage(0);
    }
    return true;
}

void CPreferencesDlg::ShowPage(int index) {
    if (index < 0 || index >= int(pages_.size()) || index == shown_) return;
    if (shown_ >= 0) ShowWindow(pages_[std::size_t(shown_)]->Handle(), SW_HIDE);
    ShowWindow(pages_[std::size_t(index)]->Handle(), SW_SHOW);
    shown_ = index;
}

bool CPreferencesDlg::OnCommand(UINT id, UINT code, HWND control) {
    if (id == kPreferencesPageList && code == LBN_SELCHANGE) {
        const HWND list = GetDlgItem(Handle(), kPreferencesPageList);
        const int index = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
        if (index == shown_ || index < 0 || index >= int(pages_.size()) || shown_ < 0) return true;
        ShowPage(index);
        SetFocus(list);
        SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
        return true;
    }
    if (id == IDOK) {
        for (const auto& page : pages_) page->Apply();
        EndDialog(IDOK);
        return true;
    }
    return ui::CDialog::OnCommand(id, code, control);
}

bool ShowPreferencesDialog(HWND owner, CParameterSet& preferences, const int32_t* pageIds) {
    CPreferencesDlg dialog;
    for (const PreferencePage& page : PreferencePagesToShow(pageIds))
        dialog.AddPage(std::wstring(page.title), CreatePreferencePage(page.templateId));
    dialog.SetParameterSet(&preferences);
    return dialog.DoModal(owner) == IDOK;
}
