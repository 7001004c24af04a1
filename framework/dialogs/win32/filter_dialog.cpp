#include "framework/dialogs/win32/filter_dialog.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/dialogs/dialog_order.h"
#include "framework/dialogs/dialog_text.h"
#include "framework/dialogs/preset_row.h"
#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "framework/dialogs/win32/preferences_dlg.h"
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

CFilterDialog::CFilterDialog(UINT template_id, UINT title_id, UINT toolbar_id, std::string view_class,
                             bool presets_area)
    : CProgressDialog(template_id, keCtlProgress, IDR_FILTER_ACCELERATORS, title_id),
      m_toolbar_id(toolbar_id),
      m_view_class(std::move(view_class)),
      m_presets_area(presets_area) {}

CPresetStore& ModulePresets() {
    static CPresetStore presets(ui::CModule::PresetsFolder(), {});
    return presets;
}

CFilterDialog::~CFilterDialog() {
    if (Command()) Command()->CancelAndWait();
    if (m_initialised) m_preferences.SaveChangesToRegistry(m_registry ? *m_registry : UserRegistry());
    if (m_lent_preset_messages) Presets().SetMessageSink({});
}

int CFilterDialog::Run(HWND owner) {
    const int result = CProgressDialog::Run(owner);
    // A WM_QUIT or a failed initialisation ends the loop too: no worker outlives the run.
    if (Command()) Command()->CancelAndWait();
    return result;
}

CPresetStore& CFilterDialog::Presets() { return m_presets ? *m_presets : ModulePresets(); }

std::string CFilterDialog::GetPreferencesKey() const { return Command() ? Command()->GetName() : std::string(); }

void CFilterDialog::CreatePreferenceParameters() {
    ::CreatePreferenceParameters(m_preferences, PrimaryWorkArea(), m_default_size);
}

bool CFilterDialog::OnInitDialog() {
    if (!Initialise()) {
        // Half-built, it would run with controls missing: it closes instead.
        EndDialog(kFilterDialogInitFailed);
        return false;
    }
    // Where the dialog settled is no choice of the user's: only later changes are saved.
    m_preferences.NoteValuesAsStored();
    // Not the dialog manager's first tab stop: the panel names the setting the focus opens on. The
    // dialog is not shown yet, and its activation gives the focus to what the dialog manager has
    // noted: the posted request makes it note the setting, before any key of the user's arrives.
    const HWND first = m_panel ? m_panel->FirstSetting() : nullptr;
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
    m_preferences.SetName(GetPreferencesKey());
    CreatePreferenceParameters();
    m_preferences.LoadFromRegistry(m_registry ? *m_registry : UserRegistry());
    m_initialised = true;
    if (!Presets().HasMessageSink()) {
        Presets().SetMessageSink(PresetMessageBoxes(Handle(), Title()));
        m_lent_preset_messages = true;
    }

    if (!CreateView(keCtlView, m_view_class)) return false;
    if (auto* tool_view = dynamic_cast<CToolView*>(View())) tool_view->SetOwner(this);
    if (m_toolbar_on && !CreateToolBar(keCtlToolbar, m_toolbar_id)) return false;
    if (!m_toolbar_on) {
        if (const HWND placeholder = GetDlgItem(Handle(), keCtlToolbar)) DestroyWindow(placeholder);
    }
    if (!CreateGrip()) return false;

    if (CHostImageSet* images = ImageSet()) m_images.Attach(*images, Command());
    if (Command()) Command()->Request().listener = Listener();

    std::optional<int32_t> presets_top;
    if (!SetUpPanel(presets_top)) return false;

    const HWND placeholder = GetDlgItem(Handle(), keCtlPanel);
    if (!placeholder) return false;
    const IntRect place = ChildRect(Handle(), placeholder);
    std::optional<IntSize> panel_client;
    if (m_panel && m_panel->Handle()) panel_client = ClientSize(m_panel->Handle());
    const FrameMetrics frame = SystemFrame();
    const PanelLayout layout =
        PlacePanel(place, ClientSize(Handle()), panel_client, presets_top, m_default_size, frame);
    if (m_panel && m_panel->Handle()) {
        DestroyWindow(placeholder);
        SetWindowLongPtrW(m_panel->Handle(), GWLP_ID, keCtlPanel);
        SetWindowPos(m_panel->Handle(), nullptr, layout.panel.left, layout.panel.top, layout.panel.Width(),
                     layout.panel.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_base = layout.base;
    m_minimum = layout.minimumWindow;
    RememberControlRects();
    FitPresetList();

    // Read first: placing the window stores its state.
    const bool maximised = InitiallyMaximised(m_preferences);
    const IntRect window = PlaceOnWorkArea(InitialWindowRect(m_preferences, m_minimum), MonitorWorkAreas());
    SetWindowPos(Handle(), nullptr, window.left, window.top, window.Width(), window.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (maximised) ShowWindow(Handle(), SW_SHOWMAXIMIZED);

    if (m_tooltips.Create(Handle(), [this](int id) { return ToolTipText(id); })) m_tooltips.AddChildren();
    ArrangeTabOrder();

    ApplyPreferencesToView();
    if (m_panel && m_panel->Handle()) {
        ShowWindow(m_panel->Handle(), SW_SHOW);
        m_panel->OnShow();
    }
    double zoom = View()->GetFitZoom();
    if (m_fit_at_least_one && zoom < 1.0) zoom = 1.0;
    View()->SetZoom(zoom, kNoZoomAnchor);
    return true;
}

bool CFilterDialog::SetUpPanel(std::optional<int32_t>& presets_top) {
    if (m_panel) {
        m_panel->SetOwner(this);
        // A panel that cannot be made leaves a dialog that could never preview.
        if (!m_panel->Handle() && !m_panel->CreateChild(Handle(), m_panel->GetDialogId())) return false;
    }
    if (m_presets_area) {
        if (m_save_button.Attach(Handle(), keCtlSavePreset)) {
            m_save_button.LoadImage(kSavePresetPicture);
            m_save_button.SizeToImage();
        }
        if (m_delete_button.Attach(Handle(), keCtlDeletePreset)) {
            m_delete_button.LoadImage(kDeletePresetPicture);
            m_delete_button.SizeToImage();
        }
        m_defaults_shown = Command() && Presets().GetCurrentName().empty() && HoldsDefaultSettings(Command()->Parameters());
        FillPresetCombo();
    } else {
        presets_top = GetPresetsAreaTop();
        for (const int id : {keCtlPresetLabel, keCtlPresetCombo, keCtlSavePreset, keCtlDeletePreset})
            if (const HWND item = GetDlgItem(Handle(), id)) DestroyWindow(item);
    }
    if (m_preferences_button.Attach(Handle(), keCtlPreferences)) {
        m_preferences_button.LoadImage(kPreferencesPicture);
        if (!m_toolbar_on) m_preferences_button.SetTooltip(kPreferencesTip);
    }
    return true;
}

int CFilterDialog::GetPresetsAreaTop() const {
    const HWND label = GetDlgItem(Handle(), keCtlPresetLabel);
    return label ? ChildRect(Handle(), label).top : 0;
}

void CFilterDialog::RememberControlRects() {
    m_layout.clear();
    for (const int32_t id : kRememberedControls)
        if (const HWND item = GetDlgItem(Handle(), id)) m_layout[id] = ChildRect(Handle(), item);
}

void CFilterDialog::OnSize(int client_width, int client_height) {
    if (m_layout.empty()) return;
    const ControlRects moved = LayoutControls(m_layout, client_width - m_base.width, client_height - m_base.height);
    for (const auto& [id, rect] : moved) {
        const HWND item = GetDlgItem(Handle(), id);
        if (!item) continue;
        MoveWindow(item, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
        InvalidateRect(item, nullptr, TRUE);
    }
    UpdateGripPosition();
    StoreSize(m_preferences, IntSize{client_width, client_height}, SystemFrame(), WindowState(Handle()));
    InvalidateRect(Handle(), nullptr, TRUE);
}

IntSize CFilterDialog::MinimumTrackingSize() const { return ::MinimumTrackingSize(InitialSize(), m_minimum); }

std::wstring CFilterDialog::ToolTipText(int id) {
    if (id == 0) return {};
    return m_panel ? m_panel->GetToolTipText(id) : CProgressDialog::ToolTipText(id);
}

void CFilterDialog::OnZoomChanged(double zoom, double old_zoom) {
    CProgressDialog::OnZoomChanged(zoom, old_zoom);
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
    if (command && ImageSet()) m_images.PrepareStart(*ImageSet(), *command);
    if (m_previous_command && m_previous_command != command) m_previous_command->OnDeactivate();
    return CProgressDialog::StartProcessing(delayed);
}

void CFilterDialog::OnProcessingDone() {
    CGenericCommand* command = Command();
    const ERunEndAction action = m_final_pass.OnRunDone();
    const bool close = action == ERunEndAction::Close;
    if (!close) {
        m_images.KeepLastGood();
        if (m_panel) m_panel->OnProcessingDone();
    }
    if (m_previous_command && m_previous_command != command) m_previous_command->OnDeactivated();
    m_previous_command = command;
    if (close || action == ERunEndAction::AskOk) {
        if (command) command->WaitForWorker();
    }
    if (close) EndDialog(IDOK);
    // OK came while this preview ran: it is answered now, over the finished result.
    if (action == ERunEndAction::AskOk) OnOK();
}

void CFilterDialog::OnProcessingFailed() {
    const bool final_pass = m_final_pass.IsPending();
    m_images.RestoreLastGood();
    if (m_panel) m_panel->OnProcessingFailed();
    m_final_pass.OnRunFailed();
    if (Command()) OnFailure(Command()->LastFailure(), final_pass);
}

void CFilterDialog::OnStartFailed(int32_t code) { OnFailure(code, m_final_pass.IsStarting()); }

void CFilterDialog::OnFailure(int32_t code, bool final_pass) {
    const EFailureAction action = FailureAction(code, final_pass);
    if (action == EFailureAction::Nothing) return;
    // One message at a time: a failure while it shows is the same news.
    if (!m_telling_failure) {
        m_telling_failure = true;
        MessageBoxW(Handle(), kOutOfMemoryText, Title().c_str(), MB_OK | MB_ICONWARNING);
        m_telling_failure = false;
    }
    if (action == EFailureAction::TellAndClose) EndDialog(kFilterDialogOutOfMemory);
}

void CFilterDialog::OnOK() {
    CGenericCommand* command = Command();
    if (m_final_pass.OnOk(command && command->IsWorkerRunning()) != EOkAction::AskPanel) return;
    if (m_panel && !m_panel->CanClose()) return;
    if (command) command->WaitForWorker();
    EndDialog(IDOK);
}

void CFilterDialog::ApplyPreferencesToView() {
    if (View()) View()->SetAlphaStyle(ViewStyleFromPreferences(m_preferences));
}

void CFilterDialog::ShowPreferences() {
    std::vector<PreferencePage> pages = PreferencePagesToShow(m_panel ? m_panel->GetPreferencePageIds() : nullptr);
    if (m_panel)
        for (const PreferencePage& page : m_panel->GetExtraPreferencePages()) pages.push_back(page);
    const bool accepted = m_preferences_runner ? m_preferences_runner(Handle(), m_preferences, pages)
                                               : RunPreferences(Handle(), m_preferences, pages);
    if (!accepted) return;
    ApplyPreferencesToView();
    OnPreferencesChanged();
    if (View() && View()->Handle()) InvalidateRect(View()->Handle(), nullptr, FALSE);
}

void CFilterDialog::FillPresetCombo() {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    if (!combo) return;
    const CPresetStore::ComboEntries entries = Presets().GetComboEntries();
    m_preset_entries = entries.names;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& name : m_preset_entries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    int selected = entries.selected;
    if (selected < 0 && m_defaults_shown && Presets().GetCurrentName().empty()) selected = 0;
    if (selected >= 0) SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

void CFilterDialog::FitPresetList() {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    if (!combo) return;
    const IntRect box = ChildRect(Handle(), combo);
    int32_t row_right = box.right;
    for (const int id : {keCtlDeletePreset, keCtlSavePreset, keCtlPanel})
        if (const HWND item = GetDlgItem(Handle(), id)) row_right = std::max(row_right, ChildRect(Handle(), item).right);
    const auto item_height = static_cast<int32_t>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    const PresetListSize size = PresetListGeometry(box.Height(), item_height, box.left, box.right, row_right);
    // A drop-down box's window height sets its list's height; its field keeps its own.
    SetWindowPos(combo, nullptr, 0, 0, box.Width(), size.windowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(size.droppedWidth), 0);
}

void CFilterDialog::DeselectPreset() {
    SendDlgItemMessageW(Handle(), keCtlPresetCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Presets().ForgetCurrent();
    m_defaults_shown = false;
}

int CFilterDialog::SelectedPreset() const {
    const HWND combo = GetDlgItem(Handle(), keCtlPresetCombo);
    return combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

void CFilterDialog::OnSavePreset() {
    if (!Command()) return;
    CSavePresetDlg dialog(Presets(), Command()->Parameters());
    if (dialog.Run(Handle()) == IDOK) m_defaults_shown = false;
    FillPresetCombo();
}

void CFilterDialog::OnDeletePreset() {
    if (DeleteSelectedPreset(Presets(), m_preset_entries, SelectedPreset(), [this](std::wstring_view question) {
        return MessageBoxW(Handle(), std::wstring(question).c_str(), Title().c_str(), MB_YESNO | MB_ICONQUESTION) ==
               IDYES;
        }))
        m_defaults_shown = false;
    FillPresetCombo();
}

void CFilterDialog::OnPresetSelected() {
    if (!Command()) return;
    const EPresetChoice choice =
        ChoosePresetEntry(Presets(), *Command(), m_preset_entries, SelectedPreset(), m_final_pass.IsPending());
    switch (choice) {
        case EPresetChoice::Nothing:
            break;
        case EPresetChoice::Refused:
        case EPresetChoice::Failed:
            FillPresetCombo();
            break;
        case EPresetChoice::Defaults:
        case EPresetChoice::Loaded:
            m_defaults_shown = choice == EPresetChoice::Defaults;
            if (m_panel) {
                if (choice == EPresetChoice::Defaults) m_panel->OnDefaultsChosen();
                m_panel->UpdateControls();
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
            if (m_panel) m_panel->OnHelp();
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
    if (message == WM_MOVE && m_initialised) {
        StorePlacement(m_preferences, IntPoint{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, SystemFrame(),
                       WindowState(Handle()));
    }
    if (message == WM_DESTROY && m_initialised && IsZoomed(Handle())) {
        if (const std::optional<IntRect> restored = RestoredRect(Handle())) StoreRestoredRect(m_preferences, *restored);
    }
    return CProgressDialog::WindowProc(message, wparam, lparam);
}
