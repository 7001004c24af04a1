#include "plugin/win32/noise_filter_panel.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <utility>

#include "controls/edit/skin_edit_logic.h"
#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/tool_view_commands.h"
#include "framework/dialogs/win32/tool_view.h"
#include "plugin/panel/panel_settings.h"
#include "plugin/panel/pattern_sample.h"
#include "plugin/win32/panel_resource_ids.h"
#include "plugin/win32/pattern_dialog.h"
#include "ui/module.h"

namespace {

constexpr int32_t kGroupTypes[] = {keCtrlTypeSlider, keCtrlTypeEdit};
constexpr int32_t kEditIds[] = {IDC_PANEL_STRENGTH_EDIT, IDC_PANEL_BLENDING_EDIT, IDC_PANEL_SPECKLE_EDIT};

bool IsPanelControl(UINT id) {
    switch (id) {
        case IDC_PANEL_STRENGTH_EDIT: case IDC_PANEL_STRENGTH_SLIDER:
        case IDC_PANEL_BLENDING_EDIT: case IDC_PANEL_BLENDING_SLIDER:
        case IDC_PANEL_SPECKLE_EDIT: case IDC_PANEL_SPECKLE_SLIDER:
        case IDC_PANEL_FINE_DETAILS: case IDC_PANEL_IMPULSE_NOISE:
        case IDC_PANEL_SHARPEN: case IDC_PANEL_SOFTEN:
            return true;
        default:
            return false;
    }
}

// A group's value model: the setting's range, at `value`, in whole steps.
ValueDesc GroupValue(ENoiseParameter id, int32_t value) {
    const FilterSetting& setting = FilterSettingOf(id);
    return {double(setting.minimum), double(setting.maximum), double(value), kPrecisionWhole};
}

}  // namespace

CNoiseFilterPanel::CNoiseFilterPanel(CNoiseFilterCommand& command) : command_(command) {
    if (CRowIteratorParameter* sample = SampleParameter(command)) pattern_ = std::make_unique<CPanelPattern>(*sample);
}

// The members' windows are children of the panel's and go with it; the pattern image's destructor
// makes parameter 1 forget it.
CNoiseFilterPanel::~CNoiseFilterPanel() = default;

UINT CNoiseFilterPanel::GetDialogId() const { return IDD_NOISE_PANEL; }

bool CNoiseFilterPanel::OnInitDialog() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner) return false;
    logic_ = std::make_unique<CNoisePanelLogic>(command_, owner->GetFinalPass(), static_cast<IPanelWindows&>(*this));
    logic_->SetRunWithoutDialog(runWithoutDialog_);

    RegisterSkinnedControls();
    parent_.SetWindow(Handle());
    fineDetails_.CreateInDialog(Handle(), IDC_PANEL_FINE_DETAILS);
    impulseNoise_.CreateInDialog(Handle(), IDC_PANEL_IMPULSE_NOISE);
    fineDetailsFrame_.Attach(Handle(), IDC_PANEL_FINE_FRAME);
    impulseFrame_.Attach(Handle(), IDC_PANEL_IMPULSE_FRAME);
    if (patternButton_.Attach(Handle(), IDC_PANEL_PATTERN) && pattern_) patternButton_.SetPattern(&pattern_->Image());
    blendPicture_.Reset(static_cast<HBITMAP>(LoadImageW(ui::CModule::Instance(), MAKEINTRESOURCEW(IDB_PANEL_BLEND),
                                                        IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (blendPicture_)
        SendDlgItemMessageW(Handle(), IDC_PANEL_BLEND_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(blendPicture_.Get()));

    patternRect_ = DefaultPatternRect();

    const int32_t strengthIds[] = {IDC_PANEL_STRENGTH_SLIDER, IDC_PANEL_STRENGTH_EDIT};
    const int32_t blendingIds[] = {IDC_PANEL_BLENDING_SLIDER, IDC_PANEL_BLENDING_EDIT};
    const int32_t speckleIds[] = {IDC_PANEL_SPECKLE_SLIDER, IDC_PANEL_SPECKLE_EDIT};
    strength_.CreateControls(&parent_, 2, kGroupTypes, strengthIds);
    blending_.CreateControls(&parent_, 2, kGroupTypes, blendingIds);
    speckleSize_.CreateControls(&parent_, 2, kGroupTypes, speckleIds);
    for (auto [group, id] : {std::pair{&strength_, keParamStrength}, std::pair{&blending_, keParamBlending},
                             std::pair{&speckleSize_, keParamSpeckleSize}})
        if (FilterSettingOf(id).odd) group->GetModel().SetParity(keParityOdd);
    // The pattern above it comes first in reading (and Tab) order, but Space there opens a popup:
    // the focus opens on the strength, the setting a user changes first.
    SetFirstSetting(IDC_PANEL_STRENGTH_EDIT);

    logic_->LoadFromParameters(false);
    LoadControls();
    if (tooltips_.Create(Handle(), [this](int id) { return GetToolTipText(id); })) {
        for (const int id : {IDC_PANEL_SHARPEN, IDC_PANEL_SOFTEN, IDC_PANEL_PATTERN})
            tooltips_.AddControl(GetDlgItem(Handle(), id));
    }
    ShowToolHint();
    logic_->OnOpened();
    return true;
}

IntRect CNoiseFilterPanel::DefaultPatternRect() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner) return {};
    const CImageBuffer& source = owner->GetSourceShare();
    return CNoiseFilterCommand::GetDefaultPatternRect(source, std::min(kDefaultPatternSide, source.GetWidth()),
                                                      std::min(kDefaultPatternSide, source.GetHeight()));
}

void CNoiseFilterPanel::OnDefaultsChosen() {
    // "Default" is the automatic pattern too: a preset's sample, or a pattern moved by hand, gives way
    // to the one the opening cuts. The presets row has stopped the worker already.
    if (CRowIteratorParameter* sample = SampleParameter(command_)) sample->SetData(nullptr);
    patternRect_ = DefaultPatternRect();
}

void CNoiseFilterPanel::UpdateControls() {
    if (!logic_) return;
    // A preset was loaded into the parameters: the processed result is no longer theirs.
    logic_->LoadFromParameters(true);
    LoadControls();
}

void CNoiseFilterPanel::LoadControls() {
    const PanelSettings settings = logic_->Settings();
    // Loading is not a change made by the user: the members' notifications wait until it is done.
    loading_ = true;
    // Disabled members do not take a loaded value: the speckle group takes it enabled, and its box
    // then decides, so that a box switched on by a preset never shows the size from before.
    speckleSize_.EnableAll(true);
    strength_.Load(GroupValue(keParamStrength, settings.strength));
    blending_.Load(GroupValue(keParamBlending, settings.blending));
    speckleSize_.Load(GroupValue(keParamSpeckleSize, settings.speckleSize));
    fineDetails_.SetChecked(settings.adjustFineDetails != 0);
    impulseNoise_.SetChecked(settings.removeImpulseNoise != 0);
    fineDetails_.Invalidate(true);
    impulseNoise_.Invalidate(true);
    EnableGroups();
    RebuildPattern(false);
    CheckRadioButton(Handle(), IDC_PANEL_SHARPEN, IDC_PANEL_SOFTEN,
                     settings.fineDetailsMode == keFineDetailsSoften ? IDC_PANEL_SOFTEN : IDC_PANEL_SHARPEN);
    loading_ = false;
}

void CNoiseFilterPanel::EnableGroups() {
    const bool fine = fineDetails_.Checked();
    EnableWindow(GetDlgItem(Handle(), IDC_PANEL_SHARPEN), fine);
    EnableWindow(GetDlgItem(Handle(), IDC_PANEL_SOFTEN), fine);
    speckleSize_.EnableAll(impulseNoise_.Checked());
}

void CNoiseFilterPanel::RebuildPattern(bool force) {
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !pattern_) return;
    RebuildPatternProfile(command_, *pattern_, owner->GetSourceShare(), patternRect_, force);
    patternButton_.Recentre();
    InvalidateRect(GetDlgItem(Handle(), IDC_PANEL_PATTERN), nullptr, FALSE);
}

PanelSettings CNoiseFilterPanel::ReadControls() {
    PanelSettings settings;
    settings.strength = static_cast<int32_t>(strength_.GetModel().GetValue());
    settings.blending = static_cast<int32_t>(blending_.GetModel().GetValue());
    settings.speckleSize = static_cast<int32_t>(speckleSize_.GetModel().GetValue());
    settings.adjustFineDetails = fineDetails_.Checked() ? 1 : 0;
    settings.removeImpulseNoise = impulseNoise_.Checked() ? 1 : 0;
    settings.fineDetailsMode =
        IsDlgButtonChecked(Handle(), IDC_PANEL_SOFTEN) == BST_CHECKED ? keFineDetailsSoften : keFineDetailsSharpen;
    return settings;
}

bool CNoiseFilterPanel::OnCommand(UINT id, UINT code, HWND control) {
    if (!IsPanelControl(id) || !logic_) return CSettingsPanel::OnCommand(id, code, control);
    // The groups and boxes tell of a change with code 0 (as radios' BN_CLICKED is); an edit's own
    // notifications are its business.
    if (code != 0 || loading_) return true;
    if (id == IDC_PANEL_FINE_DETAILS || id == IDC_PANEL_IMPULSE_NOISE) EnableGroups();
    logic_->ChangeSettings(ReadControls());
    return true;
}

LRESULT CNoiseFilterPanel::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            if (wparam != kPanelTimerId || !logic_) break;
            logic_->OnTimer();
            return TRUE;
        case kMsgStartPreview:
            CSettingsPanel::StartPreview();
            return TRUE;
        case kMsgPatternResized:
            OnPatternResized(static_cast<int32_t>(wparam), static_cast<int32_t>(lparam));
            return TRUE;
        case kMsgPatternClicked:
            OnPatternClicked();
            return TRUE;
        case kMsgToolChanged:
            ShowToolHint();
            return TRUE;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (OnToolTipRequest(lparam, result)) return result;
            break;
        }
        case WM_DESTROY:
            KillTimer(Handle(), kPanelTimerId);
            break;
        default:
            break;
    }
    return CSettingsPanel::WindowProc(message, wparam, lparam);
}

void CNoiseFilterPanel::OnPatternResized(int32_t w, int32_t h) {
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !logic_ || (w == patternRect_.Width() && h == patternRect_.Height())) return;
    const CImageBuffer& source = owner->GetSourceShare();
    patternRect_ = ResizePatternAboutCentre(patternRect_, w, h, IntRect{0, 0, source.GetWidth(), source.GetHeight()});
    RebuildPattern(true);
    logic_->OnPatternChanged();
}

void CNoiseFilterPanel::OnPatternClicked() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !logic_ || !pattern_) return;
    CImageBuffer& source = owner->GetSourceShare();
    CPatternDialog dialog;
    dialog.SetImage(&source);
    dialog.SetRect(patternRect_);
    if (dialog.Run(Handle()) != IDOK) return;
    const IntRect answer = dialog.GetRect();
    if (!PatternNeedsCut(patternRect_, answer, IntRect{0, 0, source.GetWidth(), source.GetHeight()},
                         pattern_->ShowsPresetSample()))
        return;
    patternRect_ = answer;
    RebuildPattern(true);
    logic_->OnPatternChanged();
}

bool CNoiseFilterPanel::OnToolTipRequest(LPARAM lparam, LRESULT& result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // The panel's own tooltip control is answered through its reflection, by the function it was made with.
    if (!header || header->hwndFrom == tooltips_.Handle()) return false;
    if (header->code != TTN_GETDISPINFOW && header->code != TTN_GETDISPINFOA) return false;
    // A member's tooltip asks with the member's control id.
    tipText_ = GetToolTipText(static_cast<int>(header->idFrom));
    if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
        info->hinst = nullptr;
        info->lpszText = tipText_.data();
    } else {
        const int bytes = WideCharToMultiByte(CP_ACP, 0, tipText_.c_str(), -1, nullptr, 0, nullptr, nullptr);
        tipNarrow_.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
        if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, tipText_.c_str(), -1, tipNarrow_.data(), bytes, nullptr, nullptr);
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        info->hinst = nullptr;
        info->lpszText = tipNarrow_.data();
    }
    result = 0;
    return true;
}

void CNoiseFilterPanel::ShowToolHint() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner) return;
    const auto* view = dynamic_cast<CToolView*>(owner->GetView());
    if (!view) return;
    const char* hint = ToolHintFor(view->CurrentTool());
    if (!hint) return;
    // The hints are ASCII.
    const std::wstring wide(hint, hint + std::strlen(hint));
    SetDlgItemTextW(owner->GetDialogWindow(), keCtlToolHint, wide.c_str());
}

void CNoiseFilterPanel::OnProcessingFailed() {
    if (ISettingsPanelOwner* owner = Owner()) owner->EnableOK(true);
}

bool CNoiseFilterPanel::OnHelp() {
    const std::filesystem::path page = ui::CModule::HelpFolder() / L"velmora.html";
    const std::wstring quoted = L"\"" + page.wstring() + L"\"";
    // A missing page is the shell's to report.
    ShellExecuteW(Handle(), L"open", quoted.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return true;
}

bool CNoiseFilterPanel::CanClose() {
    ISettingsPanelOwner* owner = Owner();
    if (!owner || !logic_) return true;
    const CImageBuffer& source = owner->GetSourceShare();
    return logic_->CanClose(IntRect{0, 0, source.GetWidth(), source.GetHeight()});
}

void CNoiseFilterPanel::ArmPanelTimer(unsigned delayMs) { SetTimer(Handle(), kPanelTimerId, delayMs, nullptr); }

void CNoiseFilterPanel::KillPanelTimer() { KillTimer(Handle(), kPanelTimerId); }

void CNoiseFilterPanel::DeselectPreset() {
    if (ISettingsPanelOwner* owner = Owner()) owner->DeselectPreset();
}

void CNoiseFilterPanel::RepaintView() {
    ISettingsPanelOwner* owner = Owner();
    const CImageView* view = owner ? owner->GetView() : nullptr;
    if (view && view->Handle()) InvalidateRect(view->Handle(), nullptr, FALSE);
}

void CNoiseFilterPanel::CommitPendingEdits() {
    // The edit's own commit: it takes the typed text and tells its group, which tells this panel.
    for (const int32_t id : kEditIds) {
        if (const HWND edit = GetDlgItem(Handle(), id)) SendMessageW(edit, WM_TIMER, kEditCommitTimer, 0);
    }
}
