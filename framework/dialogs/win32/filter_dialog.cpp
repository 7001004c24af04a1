#include "framework/dialogs/win32/filter_dialog.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/dialogs/dialog_order.h"
#include "framework/dialogs/dialog_text.h"
#include "framework/dialogs/preset_row.h"
#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "framework/dialogs/win32/preferences_dialog.h"
#include "framework/dialogs/win32/save_preset_dialog.h"
#include "framework/dialogs/win32/tool_view.h"
#include "framework/parameters/win32/preset_message_boxes.h"
#include "ui/module.h"

namespace {

constexpr uint32_t kSavePresetPicture = 104;
constexpr uint32_t kDeletePresetPicture = 103;
constexpr uint32_t kPreferencesPicture = 115;
constexpr wchar_t kPreferencesTip[] = L"Preference";

FrameMetrics SystemFrame() {
    return FrameMetrics{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CXBORDER),
                        GetSystemMetrics(SM_CYBORDER), GetSystemMetrics(SM_CYCAPTION)};
}

IntRect ChildRect(HWND dialog, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return IntRect{rect.left, rect.top, rect.right, rect.bottom};
}

IntSize ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return IntSize{rect.right - rect.left, rect.bottom - rect.top};
}

// The primary monitor's work area: where a dialog without an owner centres.
IntRect PrimaryWorkArea() {
    RECT area{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) && area.right > area.left && area.bottom > area.top)
        return IntRect{area.left, area.top, area.right, area.bottom};
    return IntRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& work = info.rcWork;
        reinterpret_cast<std::vector<IntRect>*>(param)->push_back(IntRect{work.left, work.top, work.right, work.bottom});
    }
    return TRUE;
}

// Every monitor's work area, the primary one's when they cannot be listed.
std::vector<IntRect> MonitorWorkAreas() {
    std::vector<IntRect> areas;
    EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
    if (areas.empty()) areas.push_back(PrimaryWorkArea());
    return areas;
}

EWindowState WindowState(HWND window) {
    if (IsIconic(window)) return EWindowState::Minimised;
    return IsZoomed(window) ? EWindowState::Maximised : EWindowState::Normal;
}

// The size and place a maximised window is restored to, in screen coordinates. The placement gives
// them relative to the monitor's work area for a window that is not a tool window.
std::optional<IntRect> RestoredRect(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement)) return std::nullopt;
    RECT rect = placement.rcNormalPosition;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0 &&
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        OffsetRect(&rect, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return std::nullopt;
    return IntRect{rect.left, rect.top, rect.right, rect.bottom};
}

// The preferences dialog with those of the pages that exist (113 and 114; other ids make none).
bool RunPreferences(HWND owner, CParameterSet& preferences, const std::vector<PreferencePage>& pages) {
    CPreferencesDlg dialog;
    dialog.SetParameterSet(&preferences);
    for (const PreferencePage& page : pages)
        if (std::unique_ptr<CPreferencesChildDlg> made = CreatePreferencePage(page.templateId))
            dialog.AddPage(std::wstring(page.title), std::move(made));
    return dialog.DoModal(owner) == IDOK;
}

}  // namespace

CFilterDialog::CFilterDialog(UINT templateId, UINT titleId, UINT toolbarId, std::string viewClass,
                             bool presetsArea)
    : CProgressDialog(templateId, keCtlProgress, IDR_FILTER_ACCELERATORS, titleId),
      toolbarId_(toolbarId),
      viewClass_(std::move(viewClass)),
      presetsArea_(presetsArea) {}

CPresetStore& ModulePresets() {
    static CPresetStore presets(ui::CModule::PresetsFolder(), {});
    return presets;
}

CFilterDialog::~CFilterDialog() {
    if (Command()) Command()->CancelAndWait();
    if (initialised_) preferences_.SaveChangesToRegistry(registry_ ? *registry_ : UserRegistry());
    if (lentPresetMessages_) Presets().SetMessageSink({});
}

int CFilterDialog::Run(HWND owner) {
    const int result = CProgressDialog::Run(owner);
    // A WM_QUIT or a failed initialisation ends the loop too: no worker outlives the run.
    if (Command()) Command()->CancelAndWait();
    return result;
}

CPresetStore& CFilterDialog::Presets() { return presets_ ? *presets_ : ModulePresets(); }

std::string CFilterDialog::GetPreferencesKey() const { return Command() ? Command()->GetName() : std::string(); }

void CFilterDialog::CreatePreferenceParameters() {
    ::CreatePreferenceParameters(preferences_, PrimaryWorkArea(), defaultSize_);
}

bool CFilterDialog::OnInitDialog() {
    if (!Initialise()) {
        // Half-built, it would run with controls missing: it closes instead.
        EndDialog(kFilterDialogInitFailed);
        return false;
    }
    // Where the dialog settled is no choice of the user's: only later changes are saved.
    preferences_.NoteValuesAsStored();
    // Not the dialog manager's first tab stop: the panel names the setting the focus opens on. The
    // dialog is not shown yet, and its activation gives the focus to what the dialog manager has
    // noted: the posted request makes it note the setting, before any key of the user's arrives.
    const HWND first = panel_ ? panel_->FirstSetting() : nullptr;
    if (!first) return true;
    SetFocus(first);
    PostMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    return false;
}

void CFilterDialog::ArrangeTabOrder() {
    // Tab follows the Z order, where the windows made at initialisation went on top.
    HWND after = HWND_TOP;
    for (const int32_t id : kTabOrder) {
        const HWND item = GetDlgItem(Handle(), id);
        if (!item) continue;
        SetWindowPos(item, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = item;
    }
}

bool CFilterDialog::Initialise() {
    if (!CProgressDialog::OnInitDialog()) return false;
    preferences_.SetName(GetPreferencesKey());
    CreatePreferenceParameters();
    preferences_.LoadFromRegistry(registry_ ? *registry_ : UserRegistry());
    initialised_ = true;
    if (!Presets().HasMessageSink()) {
        Presets().SetMessageSink(PresetMessageBoxes(Handle(), Title()));
        lentPresetMessages_ = true;
    }

    if (!CreateView(keCtlView, viewClass_)) return false;
    if (auto* toolView = dynamic_cast<CToolView*>(View())) toolView->SetOwner(this);
    if (toolbarOn_ && !CreateToolBar(keCtlToolbar, toolbarId_)) return false;
    if (!toolbarOn_) {
        if (const HWND placeholder = GetDlgItem(Handle(), keCtlToolbar)) DestroyWindow(placeholder);
    }
    if (!CreateGrip()) return false;

    if (CHostImageSet* images = ImageSet()) images_.Attach(*images, Command());
    if (Command()) Command()->Request().listener = Listener();

    std::optional<int32_t> presetsTop;
    if (!SetUpPanel(presetsTop)) return false;

    const HWND placeholder = GetDlgItem(Handle(), keCtlPanel);
    if (!placeholder) return false;
    const IntRect place = ChildRect(Handle(), placeholder);
    std::optional<IntSize> panelClient;
    if (panel_ && panel_->Handle()) panelClient = ClientSize(panel_->Handle());
    const FrameMetrics frame = SystemFrame();
    const PanelLayout layout =
        PlacePanel(place, ClientSize(Handle()), panelClient, presetsTop, defaultSize_, frame);
    if (panel_ && panel_->Handle()) {
        DestroyWindow(placeholder);
        SetWindowLongPtrW(panel_->Handle(), GWLP_ID, keCtlPanel);
        SetWindowPos(panel_->Handle(), nullptr, layout.panel.left, layout.panel.top, layout.panel.Width(),
                     layout.panel.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    base_ = layout.base;
    minimum_ = layout.minimumWindow;
    RememberControlRects();
    FitPresetList();

    // Read first: placing the window stores its state.
    const bool maximised = InitiallyMaximised(preferences_);
    const IntRect window = PlaceOnWorkArea(InitialWindowRect(preferences_, minimum_), MonitorWorkAreas());
    SetWindowPos(Handle(), nullptr, window.left, window.top, window.Width(), window.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (maximised) ShowWindow(Handle(), SW_SHOWMAXIMIZED);

    if (tooltips_.Create(Handle(), [this](int id) { return ToolTipText(id); })) tooltips_.AddChildren();
    ArrangeTabOrder();

    ApplyPreferencesToView();
    if (panel_ && panel_->Handle()) {
        ShowWindow(panel_->Handle(), SW_SHOW);
        panel_->OnShow();
    }
    double zoom = View()->GetFitZoom();
    if (fitAtLeastOne_ && zoom < 1.0) zoom = 1.0;
    View()->SetZoom(zoom, kNoZoomAnchor);
    return true;
}

bool CFilterDialog::SetUpPanel(std::optional<int32_t>& presetsTop) {
    if (panel_) {
        panel_->SetOwner(this);
        // A panel that cannot be made leaves a dialog that could never preview.
        if (!panel_->Handle() && !panel_->CreateChild(Handle(), panel_->GetDialogId())) return false;
    }
    if (presetsArea_) {
        if (saveButton_.Attach(Handle(), keCtlSavePreset)) {
            saveButton_.LoadImage(kSavePresetPicture);
            saveButton_.SizeToImage();
        }
        if (deleteButton_.Attach(Handle(), keCtlDeletePreset)) {
            deleteButton_.LoadImage(kDeletePresetPicture);
            deleteButton_.SizeToImage();
        }
        defaultsShown_ = Command() && Presets().GetCurrentName().empty() && HoldsDefaultSettings(Command()->Parameters());
        FillPresetCombo();
    } else {
        presetsTop = GetPresetsAreaTop();
        for (const int id : {keCtlPresetLabel, keCtlPresetCombo, keCtlSavePreset, keCtlDeletePreset})
            if (const HWND item = GetDlgItem(Handle(), id)) DestroyWindow(item);
    }
    if (preferencesButton_.Attach(Handle(), keCtlPreferences)) {
        preferencesButton_.LoadImage(kPreferencesPicture);
        if (!toolbarOn_) preferencesButton_.SetTooltip(kPreferencesTip);
    }
    return true;
}

int CFilterDialog::GetPresetsAreaTop() const {
    const HWND label = GetDlgItem(Handle(), keCtlPresetLabel);
    return label ? ChildRect(Handle(), label).top : 0;
}

void CFilterDialog::RememberControlRects() {
    layout_.clear();
    for (const int32_t id : kRememberedControls)
        if (const HWND item = GetDlgItem(Handle(), id)) layout_[id] = ChildRect(Handle(), item);
}

void CFilterDialog::OnSize(int clientWidth, int clientHeight) {
    if (layout_.empty()) return;
    const ControlRects moved = LayoutControls(layout_, clientWidth - base_.width, clientHeight - base_.height);
    for (const auto& [id, rect] : moved) {
        const HWND item = GetDlgItem(Handle(), id);
        if (!item) continue;
        MoveWindow(item, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
        InvalidateRect(item, nullptr, TRUE);
    }
    UpdateGripPosition();
    StoreSize(preferences_, IntSize{clientWidth, clientHeight}, SystemFrame(), WindowState(Handle()));
    InvalidateRect(Handle(), nullptr, TRUE);
}

IntSize CFilterDialog::MinimumTrackingSize() const { return ::MinimumTrackingSize(InitialSize(), minimum_); }

std::wstring CFilterDialog::ToolTipText(int id) {
    if (id == 0) return {};
    return panel_ ? panel_->GetToolTipText(id) : CProgressDialog::ToolTipText(id);
}

void CFilterDialog::OnZoomChanged(double zoom, double oldZoom) {
    CProgressDialog::OnZoomChanged(zoom, oldZoom);
    if (Handle()) SetDlgItemTextW(Handle(), keCtlZoomText, ZoomPercentText(zoom).c_str());
}

void CFilterDialog::EnableOK(bool enable) {
    const HWND ok = GetDlgItem(Handle(), IDOK);
    if (!ok) return;
    if (!enable && (GetFocus() == ok || WantsViewFocus()) && View() && View()->Handle())
        SetFocus(View()->Handle());
    EnableWindow(ok, enable ? TRUE : FALSE);
}

int CFilterDialog::StartProcessing(bool delayed) {
    if (!MayStart()) return -1;
    CGenericCommand* command = Command();
    if (command && ImageSet()) images_.PrepareStart(*ImageSet(), *command);
    if (previousCommand_ && previousCommand_ != command) previousCommand_->OnDeactivate();
    return CProgressDialog::StartProcessing(delayed);
}

void CFilterDialog::OnProcessingDone() {
    CGenericCommand* command = Command();
    const ERunEndAction action = finalPass_.OnRunDone();
    const bool close = action == ERunEndAction::Close;
    if (!close) {
        images_.KeepLastGood();
        if (panel_) panel_->OnProcessingDone();
    }
    if (previousCommand_ && previousCommand_ != command) previousCommand_->OnDeactivated();
    previousCommand_ = command;
    if (close || action == ERunEndAction::AskOk) {
        if (command) command->WaitForWorker();
    }
    if (close) EndDialog(IDOK);
    // OK came while this preview ran: it is answered now, over the finished result.
    if (action == ERunEndAction::AskOk) OnOK();
}

void CFilterDialog::OnProcessingFailed() {
    const bool finalPass = finalPass_.IsPending();
    images_.RestoreLastGood();
    if (panel_) panel_->OnProcessingFailed();
    finalPass_.OnRunFailed();
    if (Command()) OnFailure(Command()->LastFailure(), finalPass);
}

void CFilterDialog::OnStartFailed(int32_t code) { OnFailure(code, finalPass_.IsStarting()); }

void CFilterDialog::OnFailure(int32_t code, bool finalPass) {
    const EFailureAction action = FailureAction(code, finalPass);
    if (action == EFailureAction::Nothing) return;
    // One message at a time: a failure while it shows is the same news.
    if (!tellingFailure_) {
        tellingFailure_ = true;
        MessageBoxW(Handle(), kOutOfMemoryText, Title().c_str(), MB_OK | MB_ICONWARNING);
        tellingFailure_ = false;
    }
    if (action == EFailureAction::TellAndClose) EndDialog(kFilterDialogOutOfMemory);
}

void CFilterDialog::OnOK() {
    CGenericCommand* command = Command();
    if (finalPass_.OnOk(command && command->IsWorkerRunning()) != EOkAction::AskPanel) return;
    if (panel_ && !panel_->CanClose()) return;
    if (command) command->WaitForWorker();
    EndDialog(IDOK);
}

void CFilterDialog::ApplyPreferencesToView() {
    if (View()) View()->SetAlphaStyle(ViewStyleFromPreferences(preferences_));
}

void CFilterDialog::ShowPreferences() {
    std::vector<PreferencePage> pages = PreferencePagesToShow(panel_ ? panel_->GetPreferencePageIds() : nullptr);
    if (panel_)
        for (const PreferencePage& page : panel_->GetExtraPreferencePages()) pages.push_back(page);
    const bool accepted = preferencesRunner_ ? preferencesRunner_(Handle(), preferences_, pages)
                                               : RunPreferences(Handle(), preferences_, pages);
    if (!accepted) return;
    ApplyPreferencesToView();
    OnPreferencesChanged();
    if (View() && View()->Handle()) InvalidateRect(View()->Handle(), nullptr, FALSE);
}

void CFilterDialog::FillPresetCombo() {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    if (!combo) return;
    const CPresetStore::ComboEntries entries = Presets().GetComboEntries();
    presetEntries_ = entries.names;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& name : presetEntries_)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    int selected = entries.selected;
    if (selected < 0 && defaultsShown_ && Presets().GetCurrentName().empty()) selected = 0;
    if (selected >= 0) SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

void CFilterDialog::FitPresetList() {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    if (!combo) return;
    const IntRect box = ChildRect(Handle(), combo);
    int32_t rowRight = box.right;
    for (const int id : {keCtlDeletePreset, keCtlSavePreset, keCtlPanel})
        if (const HWND item = GetDlgItem(Handle(), id)) rowRight = std::max(rowRight, ChildRect(Handle(), item).right);
    const auto itemHeight = static_cast<int32_t>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    const PresetListSize size = PresetListGeometry(box.Height(), itemHeight, box.left, box.right, rowRight);
    // A drop-down box's window height sets its list's height; its field keeps its own.
    SetWindowPos(combo, nullptr, 0, 0, box.Width(), size.windowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(size.droppedWidth), 0);
}

void CFilterDialog::DeselectPreset() {
    SendDlgItemMessageW(Handle(), keCtlPresetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Presets().ForgetCurrent();
    defaultsShown_ = false;
}

int CFilterDialog::SelectedPreset() const {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    return combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

void CFilterDialog::OnSavePreset() {
    if (!Command()) return;
    CSavePresetDlg dialog(Presets(), Command()->Parameters());
    if (dialog.Run(Handle()) == IDOK) defaultsShown_ = false;
    FillPresetCombo();
}

void CFilterDialog::OnDeletePreset() {
    if (DeleteSelectedPreset(Presets(), presetEntries_, SelectedPreset(), [this](std::wstring_view question) {
        return MessageBoxW(Handle(), std::wstring(question).c_str(), Title().c_str(), MB_YESNO | MB_ICONQUESTION) ==
               IDYES;
        }))
        defaultsShown_ = false;
    FillPresetCombo();
}

void CFilterDialog::OnPresetSelected() {
    if (!Command()) return;
    const EPresetChoice choice =
        ChoosePresetEntry(Presets(), *Command(), presetEntries_, SelectedPreset(), finalPass_.IsPending());
    switch (choice) {
        case EPresetChoice::Nothing:
            break;
        case EPresetChoice::Refused:
        case EPresetChoice::Failed:
            FillPresetCombo();
            break;
        case EPresetChoice::Defaults:
        case EPresetChoice::Loaded:
            defaultsShown_ = choice == EPresetChoice::Defaults;
            if (panel_) {
                if (choice == EPresetChoice::Defaults) panel_->OnDefaultsChosen();
                panel_->UpdateControls();
            }
            // The choice's preview leaves OK as it is.
            StartProcessing(false);
            break;
    }
}

bool CFilterDialog::OnDialogCommand(UINT id, UINT code, HWND control) {
    switch (id) {
        case IDOK:
            OnOK();
            return true;
        case keCtlHelp:
            if (panel_) panel_->OnHelp();
            return true;
        case keCtlSavePreset:
            OnSavePreset();
            return true;
        case keCtlDeletePreset:
            OnDeletePreset();
            return true;
        case keCtlPresetCombo:
            if (code == CBN_SELCHANGE) OnPresetSelected();
            return true;
        case keCtlPreferences:
            ShowPreferences();
            return true;
        default:
            return CProgressDialog::OnDialogCommand(id, code, control);
    }
}

LRESULT CFilterDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MOVE && initialised_) {
        StorePlacement(preferences_, IntPoint{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, SystemFrame(),
                       WindowState(Handle()));
    }
    if (message == WM_DESTROY && initialised_ && IsZoomed(Handle())) {
        if (const std::optional<IntRect> restored = RestoredRect(Handle())) StoreRestoredRect(preferences_, *restored);
    }
    return CProgressDialog::WindowProc(message, wparam, lparam);
}
