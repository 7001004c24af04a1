#include "framework/dialogs/win32/frame_dialog.h"

#include <commctrl.h>
#include <windowsx.h>

#include "framework/dialogs/dialog_text.h"
#include "framework/dialogs/toolbar_resource.h"
#include "framework/dialogs/win32/dialog_resource_ids.h"
#include "framework/dialogs/win32/tool_view.h"
#include "platform/factory.h"
#include "ui/gdi.h"
#include "ui/module.h"

namespace {

constexpr wchar_t kGripProcProperty[] = L"SizeGripProc";
constexpr UINT kToolbarResourceType = 241;  // RT_TOOLBAR

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}
IntRect ToIntRect(const RECT& r) { return IntRect{r.left, r.top, r.right, r.bottom}; }

// A window rectangle in the client coordinates of `parent`.
RECT ClientRectIn(HWND window, HWND parent) {
    RECT rect = WindowRectOf(window);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

void CDialogToolBar::UpdateButtons(const std::function<std::optional<CommandUiState>(int command)>& state_of) {
    if (!Handle() || !IsWindowVisible(Handle()) || !state_of) return;
    for (const int command : m_commands) {
        if (command == kSeparator) continue;
        const std::optional<CommandUiState> state = state_of(command);
        if (!state) continue;
        // Only changes are sent, so the idle turn does not repaint the bar again and again.
        if (IsButtonEnabled(command) != state->enabled) EnableButton(command, state->enabled);
        if (IsButtonChecked(command) != state->checked) CheckButton(command, state->checked);
    }
}

bool CIconHandle::Load(UINT id, int width, int height) {
    Reset();
    m_icon = static_cast<HICON>(
        LoadImageW(ui::CModule::Instance(), MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
    return m_icon != nullptr;
}

void CIconHandle::Reset() {
    if (m_icon) DestroyIcon(m_icon);
    m_icon = nullptr;
}

CFrameDialog::CFrameDialog(UINT template_id, UINT accelerator_id, UINT title_id)
    : m_template_id(template_id), m_accelerator_id(accelerator_id) {
    if (title_id != 0) m_title = ui::CModule::String(title_id);
    m_small_icon.Load(IDR_FILTER_ICON, 16, 16);
}

CFrameDialog::~CFrameDialog() {
    // The view's window goes before the objects it reads.
    Destroy();
}

int CFrameDialog::Run(HWND owner) {
    if (m_accelerator_id != 0) LoadAccelerators(m_accelerator_id);
    return DoModal(owner, m_template_id);
}

bool CFrameDialog::OnInitDialog() {
    if (!m_title.empty()) SetWindowTextW(Handle(), m_title.c_str());
    m_big_icon.Load(IDR_FILTER_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (m_small_icon.Get()) SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small_icon.Get()));
    if (m_big_icon.Get()) SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_big_icon.Get()));
    return true;
}

bool CFrameDialog::CreateView(int placeholder_id, const std::string& view_class) {
    const HWND placeholder = GetDlgItem(Handle(), placeholder_id);
    if (!placeholder) return false;
    const RECT dialog = WindowRectOf(Handle());
    m_margins = MeasureViewMargins(ToIntRect(dialog), ToIntRect(WindowRectOf(placeholder)));
    m_initial_size = IntSize{dialog.right - dialog.left, dialog.bottom - dialog.top};
    const RECT rect = ClientRectIn(placeholder, Handle());
    DestroyWindow(placeholder);

    m_view = platform::CFactory<controls::CImageView>::Create(view_class);
    if (!m_view) return false;
    // The source first: the window paints as soon as it shows.
    m_view->SetImageSource(m_images);
    m_view->SetZoomListener(this);
    if (!m_view->Create(Handle(), rect, static_cast<UINT>(placeholder_id), WS_CHILD | WS_VISIBLE | WS_BORDER)) {
        m_view.reset();
        return false;
    }
    ShowWindow(m_view->Handle(), SW_SHOW);
    m_view->OnInitialUpdate();
    return true;
}

bool CFrameDialog::CreateToolBar(int placeholder_id, UINT toolbar_id) {
    const HWND placeholder = GetDlgItem(Handle(), placeholder_id);
    if (!placeholder) return false;
    const std::optional<ToolbarResource> resource =
        ParseToolbarResource(ui::CModule::Resource(MAKEINTRESOURCEW(kToolbarResourceType), toolbar_id));
    if (!resource) return false;
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS | CCS_TOP |
                            CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    if (!m_toolbar.Create(Handle(), kToolbarChildId, toolbar_id,
                          SIZE{resource->imageWidth, resource->imageHeight}, resource->commands, style))
        return false;
    m_toolbar.SetCommands(resource->commands);
    // One button a row: the placeholder is a narrow column.
    for (const int command : resource->commands) {
        if (command == ui::CToolBar::kSeparator) continue;
        const LRESULT state = SendMessageW(m_toolbar.Handle(), TB_GETSTATE, command, 0);
        if (state >= 0) SendMessageW(m_toolbar.Handle(), TB_SETSTATE, command, MAKELPARAM(state | TBSTATE_WRAP, 0));
    }
    const RECT place = ClientRectIn(placeholder, Handle());
    DestroyWindow(placeholder);
    SIZE size{};
    const int count = m_toolbar.ButtonCount();
    RECT last{};
    if (count > 0 && SendMessageW(m_toolbar.Handle(), TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last))) {
        size = SIZE{last.right, last.bottom};
    }
    SetWindowPos(m_toolbar.Handle(), nullptr, place.left, place.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool CFrameDialog::OnCommand(UINT id, UINT code, HWND control) {
    if (m_view && m_view->Handle() && OnViewCommand(static_cast<int>(id))) return true;
    return OnDialogCommand(id, code, control);
}

bool CFrameDialog::OnViewCommand(int command) {
    auto* tool_view = dynamic_cast<CToolView*>(m_view.get());
    return tool_view && tool_view->HandleCommand(command);
}

std::optional<CommandUiState> CFrameDialog::ViewCommandState(int command) {
    const auto* tool_view = dynamic_cast<const CToolView*>(m_view.get());
    if (!tool_view || !IsToolCommand(command)) return std::nullopt;
    return CommandUiState{true, tool_view->IsToolChecked(command)};
}

bool CFrameDialog::OnIdle(long count) {
    UpdateToolBar();
    ui::CDialog::OnIdle(count);
    return false;
}

void CFrameDialog::UpdateToolBar() {
    if (!m_view) return;
    m_toolbar.UpdateButtons([this](int command) { return ViewCommandState(command); });
}

bool CFrameDialog::IsOverView(POINT screen) const {
    if (!m_view || !m_view->Handle()) return false;
    const HWND view = m_view->Handle();
    for (HWND window = WindowFromPoint(screen); window; window = GetParent(window))
        if (window == view) return true;
    return false;
}

bool CFrameDialog::PreTranslateMessage(MSG& msg) {
    const bool over_view = IsOverView(msg.pt);
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_CONTROL && over_view) {
        SendMessageW(m_view->Handle(), msg.message, msg.wParam, msg.lParam);
        return true;
    }
    if (msg.message == WM_MOUSEWHEEL && over_view) {
        SendMessageW(m_view->Handle(), msg.message, msg.wParam, msg.lParam);
        return true;
    }
    return ui::CDialog::PreTranslateMessage(msg);
}

void CFrameDialog::OnSize(int, int) {
    if (!m_view || !m_view->Handle()) return;
    const HWND view = m_view->Handle();
    const IntRect kept = KeepViewMargins(ToIntRect(WindowRectOf(view)), ToIntRect(WindowRectOf(Handle())), m_margins);
    POINT corner{kept.left, kept.top};
    ScreenToClient(Handle(), &corner);
    MoveWindow(view, corner.x, corner.y, kept.right - kept.left, kept.bottom - kept.top, TRUE);
}

std::wstring CFrameDialog::ToolTipText(int id) { return id == 0 ? std::wstring() : ui::CModule::String(id); }

bool CFrameDialog::OnToolTipText(NMHDR& header) {
    const bool wide = header.code == TTN_GETDISPINFOW;
    if (!wide && header.code != TTN_GETDISPINFOA) return false;
    UINT_PTR id = header.idFrom;
    const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW&>(header).uFlags : reinterpret_cast<NMTTDISPINFOA&>(header).uFlags;
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return true;
    const std::wstring text = ToolTipText(static_cast<int>(id));
    if (wide) {
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        CopyTooltipText<wchar_t>(text, info.szText, kTooltipTextCapacity);
        info.lpszText = info.szText;
    } else {
        auto& info = reinterpret_cast<NMTTDISPINFOA&>(header);
        std::string narrow;
        for (const wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
        CopyTooltipText<char>(narrow, info.szText, kTooltipTextCapacity);
        info.lpszText = info.szText;
    }
    SetWindowPos(header.hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CFrameDialog::OnZoomChanged(double zoom, double) {
    if (Handle()) SetWindowTextW(Handle(), ZoomTitleText(m_title, zoom).c_str());
}

void CFrameDialog::PaintMinimised() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int x = (client.right - 16 + 1) / 2, y = (client.bottom - 16 + 1) / 2;
    if (m_small_icon.Get()) DrawIconEx(dc, x, y, m_small_icon.Get(), 16, 16, 0, nullptr, DI_NORMAL);
    EndPaint(Handle(), &paint);
}

LRESULT CFrameDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (ReflectToChild(message, wparam, lparam, result)) return result;
            if (auto* header = reinterpret_cast<NMHDR*>(lparam); header && OnToolTipText(*header)) return TRUE;
            break;
        }
        case WM_SIZE:
            if (wparam != SIZE_MINIMIZED) OnSize(LOWORD(lparam), HIWORD(lparam));
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const IntSize minimum = MinimumTrackingSize();
            if (info && minimum.width > 0 && minimum.height > 0) {
                info->ptMinTrackSize = POINT{minimum.width, minimum.height};
                return FALSE;
            }
            break;
        }
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(m_small_icon.Get());
        case WM_PAINT:
            if (IsIconic(Handle())) {
                PaintMinimised();
                return TRUE;
            }
            break;
        default:
            break;
    }
    return ui::CDialog::WindowProc(message, wparam, lparam);
}

CSizeGrip::CSizeGrip() : m_width(GetSystemMetrics(SM_CXVSCROLL)), m_height(GetSystemMetrics(SM_CYHSCROLL)) {}

CSizeGrip::~CSizeGrip() {
    if (m_grip && IsWindow(m_grip)) DestroyWindow(m_grip);
}

bool CSizeGrip::CreateGrip() {
    const HWND owner = GripOwner();
    if (!owner || m_grip) return false;
    m_grip = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_CLIPSIBLINGS | SBS_SIZEBOX, 0, 0, m_width,
                             m_height, owner, nullptr, ui::CModule::Instance(), nullptr);
    if (!m_grip) return false;
    // The lower-right triangle, one rectangle a row.
    ui::CRegion region(CreateRectRgn(0, 0, 0, 0));
    for (const IntRect& row : SizeGripRegionRows(IntSize{m_width, m_height})) {
        ui::CRegion part(CreateRectRgn(row.left, row.top, row.right, row.bottom));
        CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
    }
    if (SetWindowRgn(m_grip, region.Get(), TRUE)) region.Release();
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_grip, GWLP_WNDPROC));
    SetPropW(m_grip, kGripProcProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrW(m_grip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GripProc));
    UpdateGripPosition();
    ShowWindow(m_grip, SW_SHOW);
    return true;
}

void CSizeGrip::UpdateGripPosition() {
    const HWND owner = GripOwner();
    if (!m_grip || !owner) return;
    RECT client{};
    GetClientRect(owner, &client);
    SetWindowPos(m_grip, HWND_BOTTOM, client.right - m_width, client.bottom - m_height, m_width, m_height,
                 SWP_NOACTIVATE);
    EnableWindow(m_grip, !IsZoomed(owner));
}

LRESULT CALLBACK CSizeGrip::GripProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kGripProcProperty));
    switch (message) {
        case WM_NCHITTEST:
            return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
        case WM_DESTROY:
            RemovePropW(hwnd, kGripProcProperty);
            if (previous) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            break;
        default:
            break;
    }
    return previous ? CallWindowProcW(previous, hwnd, message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}
