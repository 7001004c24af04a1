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

void CDialogToolBar::UpdateButtons(const std::function<std::optional<CommandUiState>(int command)>& stateOf) {
    if (!Handle() || !IsWindowVisible(Handle()) || !stateOf) return;
    for (const int command : commands_) {
        if (command == kSeparator) continue;
        const std::optional<CommandUiState> state = stateOf(command);
        if (!state) continue;
        // Only changes are sent, so the idle turn does not repaint the bar again and again.
        if (IsButtonEnabled(command) != state->enabled) EnableButton(command, state->enabled);
        if (IsButtonChecked(command) != state->checked) CheckButton(command, state->checked);
    }
}

bool CIconHandle::Load(UINT id, int width, int height) {
    Reset();
    icon_ = static_cast<HICON>(
        LoadImageW(ui::CModule::Instance(), MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
    return icon_ != nullptr;
}

void CIconHandle::Reset() {
    if (icon_) DestroyIcon(icon_);
    icon_ = nullptr;
}

CFrameDialog::CFrameDialog(UINT templateId, UINT acceleratorId, UINT titleId)
    : templateId_(templateId), acceleratorId_(acceleratorId) {
    if (titleId != 0) title_ = ui::CModule::String(titleId);
    smallIcon_.Load(IDR_FILTER_ICON, 16, 16);
}

CFrameDialog::~CFrameDialog() {
    // The view's window goes before the objects it reads.
    Destroy();
}

int CFrameDialog::Run(HWND owner) {
    if (acceleratorId_ != 0) LoadAccelerators(acceleratorId_);
    return DoModal(owner, templateId_);
}

bool CFrameDialog::OnInitDialog() {
    if (!title_.empty()) SetWindowTextW(Handle(), title_.c_str());
    bigIcon_.Load(IDR_FILTER_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (smallIcon_.Get()) SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
    if (bigIcon_.Get()) SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
    return true;
}

bool CFrameDialog::CreateView(int placeholderId, const std::string& viewClass) {
    const HWND placeholder = GetDlgItem(Handle(), placeholderId);
    if (!placeholder) return false;
    const RECT dialog = WindowRectOf(Handle());
    margins_ = MeasureViewMargins(ToIntRect(dialog), ToIntRect(WindowRectOf(placeholder)));
    initialSize_ = IntSize{dialog.right - dialog.left, dialog.bottom - dialog.top};
    const RECT rect = ClientRectIn(placeholder, Handle());
    DestroyWindow(placeholder);

    view_ = platform::CFactory<CImageView>::Create(viewClass);
    if (!view_) return false;
    // The source first: the window paints as soon as it shows.
    view_->SetImageSource(images_);
    view_->SetZoomListener(this);
    if (!view_->Create(Handle(), rect, static_cast<UINT>(placeholderId), WS_CHILD | WS_VISIBLE | WS_BORDER)) {
        view_.reset();
        return false;
    }
    ShowWindow(view_->Handle(), SW_SHOW);
    view_->OnInitialUpdate();
    return true;
}

bool CFrameDialog::CreateToolBar(int placeholderId, UINT toolbarId) {
    const HWND placeholder = GetDlgItem(Handle(), placeholderId);
    if (!placeholder) return false;
    const std::optional<ToolbarResource> resource =
        ParseToolbarResource(ui::CModule::Resource(MAKEINTRESOURCEW(kToolbarResourceType), toolbarId));
    if (!resource) return false;
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS | CCS_TOP |
                            CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    if (!toolbar_.Create(Handle(), kToolbarChildId, toolbarId,
                          SIZE{resource->imageWidth, resource->imageHeight}, resource->commands, style))
        return false;
    toolbar_.SetCommands(resource->commands);
    // One button a row: the placeholder is a narrow column.
    for (const int command : resource->commands) {
        if (command == ui::CToolBar::kSeparator) continue;
        const LRESULT state = SendMessageW(toolbar_.Handle(), TB_GETSTATE, command, 0);
        if (state >= 0) SendMessageW(toolbar_.Handle(), TB_SETSTATE, command, MAKELPARAM(state | TBSTATE_WRAP, 0));
    }
    const RECT place = ClientRectIn(placeholder, Handle());
    DestroyWindow(placeholder);
    SIZE size{};
    const int count = toolbar_.ButtonCount();
    RECT last{};
    if (count > 0 && SendMessageW(toolbar_.Handle(), TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last))) {
        size = SIZE{last.right, last.bottom};
    }
    SetWindowPos(toolbar_.Handle(), nullptr, place.left, place.top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool CFrameDialog::OnCommand(UINT id, UINT code, HWND control) {
    if (view_ && view_->Handle() && OnViewCommand(static_cast<int>(id))) return true;
    return OnDialogCommand(id, code, control);
}

bool CFrameDialog::OnViewCommand(int command) {
    auto* toolView = dynamic_cast<CToolView*>(view_.get());
    return toolView && toolView->HandleCommand(command);
}

std::optional<CommandUiState> CFrameDialog::ViewCommandState(int command) {
    const auto* toolView = dynamic_cast<const CToolView*>(view_.get());
    if (!toolView || !IsToolCommand(command)) return std::nullopt;
    return CommandUiState{true, toolView->IsToolChecked(command)};
}

bool CFrameDialog::OnIdle(long count) {
    UpdateToolBar();
    ui::CDialog::OnIdle(count);
    return false;
}

void CFrameDialog::UpdateToolBar() {
    if (!view_) return;
    toolbar_.UpdateButtons([this](int command) { return ViewCommandState(command); });
}

bool CFrameDialog::IsOverView(POINT screen) const {
    if (!view_ || !view_->Handle()) return false;
    const HWND view = view_->Handle();
    for (HWND window = WindowFromPoint(screen); window; window = GetParent(window))
        if (window == view) return true;
    return false;
}

bool CFrameDialog::PreTranslateMessage(MSG& msg) {
    const bool overView = IsOverView(msg.pt);
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_CONTROL && overView) {
        SendMessageW(view_->Handle(), msg.message, msg.wParam, msg.lParam);
        return true;
    }
    if (msg.message == WM_MOUSEWHEEL && overView) {
        SendMessageW(view_->Handle(), msg.message, msg.wParam, msg.lParam);
        return true;
    }
    return ui::CDialog::PreTranslateMessage(msg);
}

void CFrameDialog::OnSize(int, int) {
    if (!view_ || !view_->Handle()) return;
    const HWND view = view_->Handle();
    const IntRect kept = KeepViewMargins(ToIntRect(WindowRectOf(view)), ToIntRect(WindowRectOf(Handle())), margins_);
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
    if (Handle()) SetWindowTextW(Handle(), ZoomTitleText(title_, zoom).c_str());
}

void CFrameDialog::PaintMinimised() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int x = (client.right - 16 + 1) / 2, y = (client.bottom - 16 + 1) / 2;
    if (smallIcon_.Get()) DrawIconEx(dc, x, y, smallIcon_.Get(), 16, 16, 0, nullptr, DI_NORMAL);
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
            return reinterpret_cast<LRESULT>(smallIcon_.Get());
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

CSizeGrip::CSizeGrip() : width_(GetSystemMetrics(SM_CXVSCROLL)), height_(GetSystemMetrics(SM_CYHSCROLL)) {}

CSizeGrip::~CSizeGrip() {
    if (grip_ && IsWindow(grip_)) DestroyWindow(grip_);
}

bool CSizeGrip::CreateGrip() {
    const HWND owner = GripOwner();
    if (!owner || grip_) return false;
    grip_ = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_CLIPSIBLINGS | SBS_SIZEBOX, 0, 0, width_,
                             height_, owner, nullptr, ui::CModule::Instance(), nullptr);
    if (!grip_) return false;
    // The lower-right triangle, one rectangle a row.
    ui::CRegion region(CreateRectRgn(0, 0, 0, 0));
    for (const IntRect& row : SizeGripRegionRows(IntSize{width_, height_})) {
        ui::CRegion part(CreateRectRgn(row.left, row.top, row.right, row.bottom));
        CombineRgn(region.Get(), region.Get(), part.Get(), RGN_OR);
    }
    if (SetWindowRgn(grip_, region.Get(), TRUE)) region.Release();
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(grip_, GWLP_WNDPROC));
    SetPropW(grip_, kGripProcProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrW(grip_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GripProc));
    UpdateGripPosition();
    ShowWindow(grip_, SW_SHOW);
    return true;
}

void CSizeGrip::UpdateGripPosition() {
    const HWND owner = GripOwner();
    if (!grip_ || !owner) return;
    RECT client{};
    GetClientRect(owner, &client);
    SetWindowPos(grip_, HWND_BOTTOM, client.right - width_, client.bottom - height_, width_, height_,
                 SWP_NOACTIVATE);
    EnableWindow(grip_, !IsZoomed(owner));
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
