#include "controls/win32/edit_num.h"

#include <windowsx.h>
#include <commctrl.h>

#include "controls/edit/edit_text.h"
#include "controls/win32/visual_styles.h"
#include "ui/gdi.h"

namespace {

constexpr wchar_t kClassName[] = L"VelmoraEditNum";
constexpr int kPopupInset = 3;
constexpr int kDropPart = 1;  // the "COMBOBOX" theme's drop-down button

bool g_themed = false;
bool g_theme_checked = false;

std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

std::wstring LocaleString(LCTYPE type) {
    wchar_t buffer[11] = {};  // at most 10 characters
    GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 10);
    return buffer;
}

IntRect ToIntRect(const RECT& r) { return IntRect{r.left, r.top, r.right, r.bottom}; }

IntRect WorkAreaAt(POINT point) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info);
    return ToIntRect(info.rcWork);
}

void RepaintNow(HWND hwnd, bool erase) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | (erase ? RDW_ERASE : 0));
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    ui::CPen pen(CreatePen(PS_SOLID, 1, colour));
    ui::CSelection selected(dc, pen.Get());
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void Polyline(HDC dc, std::initializer_list<POINT> points, COLORREF colour) {
    ui::CPen pen(CreatePen(PS_SOLID, 1, colour));
    ui::CSelection selected(dc, pen.Get());
    ::Polyline(dc, points.begin(), static_cast<int>(points.size()));
}

void Arrow(HDC dc, int cx, int cy, COLORREF colour) {
    static constexpr int kLengths[7] = {1, 2, 3, 4, 3, 2, 1};
    for (int i = 0; i < 7; ++i) ui::FillSolidRect(dc, RECT{cx - 3 + i, cy - 2, cx - 2 + i, cy - 2 + kLengths[i]}, colour);
}

}  // namespace

bool NumberEditThemed() { return g_themed; }

void DrawDropButton(HDC dc, int state, const RECT& rect) {
    if (g_themed && LoadUxTheme()) {
        const CThemeData theme(nullptr, L"COMBOBOX");
        if (theme.DrawBackground(dc, kDropPart, state, rect)) return;
    }
    g_themed = false;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    RECT inner = rect;
    InflateRect(&inner, -1, -1);
    const bool pressed = state == 3;
    if (pressed) {
        ui::Draw3dRect(dc, rect, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        ui::Draw3dRect(dc, inner, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DLIGHT));
    } else {
        ui::Draw3dRect(dc, rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        ui::Draw3dRect(dc, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    const int cx = rect.left + (rect.right - rect.left) / 2;
    const int cy = rect.top + (rect.bottom - rect.top) / 2;
    if (state == 4) {
        Arrow(dc, cx + 1, cy + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        Arrow(dc, cx, cy, GetSysColor(COLOR_BTNSHADOW));
    } else if (pressed) {
        Arrow(dc, cx + 1, cy + 1, GetSysColor(COLOR_BTNTEXT));
    } else {
        Arrow(dc, cx, cy, GetSysColor(COLOR_BTNTEXT));
    }
}

// ---- the control ----

CEditNum::CEditNum()
    : edit_(std::make_unique<CEditNumEdit>(*this)), button_(std::make_unique<CEditNumButton>(*this)) {
    g_themed = true;
    if (!LoadUxTheme()) {
        g_themed = false;
    } else if (!g_theme_checked) {
        g_theme_checked = true;
        if (!CThemeData(nullptr, L"COMBOBOX")) g_themed = false;
    }
}

// The windows go while all the objects that answer their last messages are still there.
CEditNum::~CEditNum() { Destroy(); }

bool CEditNum::CreateFromItemInt(int itemId, HWND parent, int minimum, int maximum, int value, int format,
                                 int sliderMode, int popupWidth, int commitDelay, bool withButton, bool notify) {
    return CreateFromItem(itemId, parent, minimum, maximum, value, format, sliderMode, popupWidth, commitDelay,
                          withButton, notify);
}

bool CEditNum::CreateFromItem(int itemId, HWND parent, double minimum, double maximum, double value, int format,
                              int sliderMode, int popupWidth, int commitDelay, bool withButton, bool notify) {
    const HWND item = parent ? GetDlgItem(parent, itemId) : nullptr;
    if (!item) return false;
    withButton_ = withButton;
    commitDelay_ = commitDelay;
    sliderMode_ = sliderMode;
    SetFormat(format);
    RECT rect{};
    GetClientRect(item, &rect);
    MapWindowPoints(item, parent, reinterpret_cast<POINT*>(&rect), 2);
    id_ = itemId;
    const HWND before = GetWindow(item, GW_HWNDPREV);
    DestroyWindow(item);

    if (!RegisterWindowClass(kClassName)) return false;
    if (!Create(kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, rect, parent,
                static_cast<UINT>(itemId)))
        return false;
    SetWindowPos(Handle(), before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    RECT c{};
    GetClientRect(Handle(), &c);
    if (!edit_->CreateControl(L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0,
                               RECT{c.left + 2, c.top + 2, c.right - 18, c.bottom - 2}, Handle(), kNumEditEditId))
        return false;
    SendMessageW(edit_->Handle(), WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), TRUE);
    {
        ui::CClientDC dc(Handle());
        FillRect(dc.Get(), &c, GetSysColorBrush(COLOR_WINDOW));
    }
    InvalidateRect(Handle(), nullptr, TRUE);
    if (withButton &&
        !button_->CreateControl(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_CENTER | BS_VCENTER | BS_OWNERDRAW, 0,
                                 RECT{c.right - 17, c.top + 2, c.right - 2, c.bottom - 2}, Handle(), kNumEditButtonId))
        return false;
    SetRange(minimum, maximum);
    SetValue(value, true, notify);
    InvalidateRect(Handle(), nullptr, TRUE);
    if (withButton) popupWidth_ = popupWidth == -1 ? kNumEditDefaultPopupWidth : popupWidth;
    if (tooltips_.Create(Handle(), [this](int) { return AskParentForTip(); })) {
        tooltips_.AddControl(Handle());
        for (const HWND child : {edit_->Handle(), button_->Handle()})
            if (child) tooltips_.AddControl(child);
    }
    edit_->SetArmed(true);
    return true;
}

void CEditNum::SetValue(double value, bool force, bool notify) {
    const HWND edit = edit_->Handle();
    if (!edit) return;
    value_ = ClampValue(value);
    if (GetFocus() == edit && !force) return;  // the text being typed stays
    const std::wstring formatted = FormatValue(value_);
    const std::wstring current = WindowText(edit);
    if (formatted == current && !force) return;
    edit_->SetArmed(notify);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (ParseText(current) == value_) edit_->SetArmed(false);  // a rewrite that keeps the number
    SetWindowTextW(edit, formatted.c_str());
    if (formatted == current)
        SendMessageW(edit, EM_SETSEL, start, end);
    else
        SendMessageW(edit, EM_SETSEL, formatted.size(), formatted.size());
}

double CEditNum::GetValue() {
    // An emptied box is no value: the last one stays until a number is typed.
    if (edit_->Handle() && HoldsNumber()) value_ = ClampValue(ParseText());
    return value_;
}

bool CEditNum::HoldsNumber() const { return format_.HoldsNumber(WindowText(edit_->Handle())); }

int CEditNum::CommitDelayForText() const {
    if (commitDelay_ <= 0) return 0;
    return TypedNumberCommitDelay(format_.Classify(WindowText(edit_->Handle()), minimum_, maximum_), commitDelay_);
}

void CEditNum::SetRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    const double number = ParseText();
    if (number < minimum)
        SetValue(minimum, true, true);
    else if (number > maximum)
        SetValue(maximum, true, true);
    if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

double CEditNum::ParseText(std::optional<std::wstring> text) const {
    return format_.ParseText(text ? *text : WindowText(edit_->Handle()));
}

std::wstring CEditNum::FormatValue(double value) const { return WidenAscii(format_.FormatValue(value)); }

bool CEditNum::IsForeignWindow(HWND window) const {
    if (!window) return true;
    if (window == Handle() || window == edit_->Handle() || window == button_->Handle()) return false;
    if (button_->Popup() && window == button_->Popup()->Handle()) return false;
    return !(button_->PopupHandle() && window == button_->PopupHandle());
}

void CEditNum::Notify(int code) {
    SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(id_, code), reinterpret_cast<LPARAM>(Handle()));
}

std::wstring CEditNum::AskParentForTip() { return ui::AskParentForToolTip(Handle(), tooltips_.Handle(), id_); }

LRESULT CEditNum::ForwardNotify(LPARAM lparam) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    header->idFrom = reinterpret_cast<UINT_PTR>(Handle());
    return SendMessageW(GetParent(Handle()), WM_NOTIFY, reinterpret_cast<WPARAM>(Handle()), lparam);
}

void CEditNum::Layout() {
    RECT c{};
    GetClientRect(Handle(), &c);
    if (edit_->Handle())
        SetWindowPos(edit_->Handle(), nullptr, c.left + 3, c.top + 3, c.right - c.left - 38, c.bottom - c.top - 4,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (button_->Handle())
        SetWindowPos(button_->Handle(), nullptr, c.right - 17, c.top + 2, 15, c.bottom - c.top - 3,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEditNum::Paint() {
    RECT update{};
    GetUpdateRect(Handle(), &update, FALSE);
    for (const HWND child : {edit_->Handle(), button_->Handle()}) {
        if (!child) continue;
        RECT area{}, overlap{};
        GetWindowRect(child, &area);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&area), 2);
        if (IntersectRect(&overlap, &area, &update)) RepaintNow(child, true);
    }
    RECT c{};
    GetClientRect(Handle(), &c);
    {
        ui::CClientDC dc(Handle());
        FillRect(dc.Get(), &c, GetSysColorBrush(COLOR_WINDOW));
        ui::Draw3dRect(dc.Get(), c, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT inner = c;
        InflateRect(&inner, -1, -1);
        ui::Draw3dRect(dc.Get(), inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
    }
    ValidateRect(Handle(), nullptr);
}

LRESULT CEditNum::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (edit_->Handle()) return SendMessageW(edit_->Handle(), message, wparam, lparam);
            return Default();
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SETFOCUS: {
            Default();
            const HWND edit = edit_->Handle();
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
            SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            InvalidateRect(Handle(), nullptr, TRUE);
            if (IsForeignWindow(reinterpret_cast<HWND>(wparam))) Notify(EN_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS:
            Default();
            InvalidateRect(Handle(), nullptr, TRUE);
            if (IsForeignWindow(reinterpret_cast<HWND>(wparam))) Notify(EN_KILLFOCUS);
            return 0;
        case WM_SIZE:
        case WM_SETTINGCHANGE:
            Layout();
            return Default();
        case WM_ENABLE:
            if (edit_->Handle()) EnableWindow(edit_->Handle(), static_cast<BOOL>(wparam));
            if (button_->Handle()) EnableWindow(button_->Handle(), static_cast<BOOL>(wparam));
            return Default();
        case WM_LBUTTONDOWN:
            if (withButton_ && IsWindowEnabled(Handle())) SetFocus(edit_->Handle());
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            if (header->hwndFrom == tooltips_.Handle() && (header->code == TTN_SHOW || header->code == TTN_POP))
                return ForwardNotify(lparam);
            return CWindow::WindowProc(message, wparam, lparam);
        }
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

// ---- the child edit ----

CEditNumEdit::CEditNumEdit(CEditNum& owner) : owner_(owner) {
    locale_.decimalSeparator = LocaleString(LOCALE_SDECIMAL);
    locale_.negativeSign = LocaleString(LOCALE_SNEGATIVESIGN);
}

bool CEditNumEdit::OnReflected(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    if (message != WM_COMMAND || HIWORD(wparam) != EN_CHANGE) return false;
    OnEditChange();
    result = 0;
    return true;
}

void CEditNumEdit::OnEditChange() {
    if (suppressNextChange_) {
        suppressNextChange_ = false;
        return;
    }
    if (armed_) {
        KillTimer(Handle(), kCommitTimer);
        owner_.Notify(EN_CHANGE);
        // A partly typed number waits longer, an emptied box for the focus to leave.
        if (const int delay = owner_.CommitDelayForText(); delay > 0)
            SetTimer(Handle(), kCommitTimer, static_cast<UINT>(delay), nullptr);
        InvalidateRect(owner_.Handle(), nullptr, FALSE);
    } else {
        armed_ = true;
        InvalidateRect(owner_.Handle(), nullptr, TRUE);
    }
}

void CEditNumEdit::OnTimer(UINT_PTR id) {
    KillTimer(Handle(), id);
    if (id != kCommitTimer) return;
    const auto restart = [this] { SetTimer(Handle(), kCommitTimer, static_cast<UINT>(owner_.CommitDelay()), nullptr); };
    const CEditNumButton& button = owner_.Button();
    if (button.Popup() && IsWindow(button.Popup()->Handle()) && IsWindowVisible(button.Popup()->Handle())) {
        restart();
        return;
    }
    const HWND capture = GetCapture();
    if (!capture || owner_.IsForeignWindow(capture))
        owner_.Notify(EN_UPDATE);
    else
        restart();
}

bool CEditNumEdit::AcceptsChar(wchar_t character) const {
    DWORD start = 0, end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const EditSelection selection{static_cast<int32_t>(start), static_cast<int32_t>(end)};
    return NumberEditAcceptsChar(WindowText(Handle()), selection, character, locale_, owner_.Format().Index());
}

LRESULT CEditNumEdit::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETFOCUS:
            Default();
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS: {
            Default();
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_KILLFOCUS);
            const double typed = owner_.ParseText();
            owner_.SetValue(owner_.GetValue(), false, true);
            if (typed != owner_.GetValue()) SetWindowTextW(Handle(), owner_.FormatValue(owner_.GetValue()).c_str());
            return 0;
        }
        case WM_TIMER:
            OnTimer(wparam);
            return Default();
        case WM_CHAR:
            return AcceptsChar(static_cast<wchar_t>(wparam)) ? Default() : 0;
        case WM_KEYDOWN: {
            // As in every spin box: Up and Page Up raise, Down and Page Down lower.
            double change = 0;
            switch (wparam) {
                case VK_UP: change = owner_.Format().Step(); break;
                case VK_DOWN: change = -owner_.Format().Step(); break;
                case VK_PRIOR: change = owner_.Format().PageStep(); break;
                case VK_NEXT: change = -owner_.Format().PageStep(); break;
                default: return Default();
            }
            owner_.SetValue(owner_.GetValue() + change, true, true);
            return 0;
        }
        case WM_MOUSEWHEEL:
            owner_.SetValue(owner_.GetValue() + WheelChange(GET_WHEEL_DELTA_WPARAM(wparam), owner_.Format().Step()),
                             true, true);
            return 0;
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

// ---- the drop button ----

CEditNumButton::~CEditNumButton() { Destroy(); }

bool CEditNumButton::OnReflected(UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
    if (message != WM_DRAWITEM) return false;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    const int state = hot_ ? 2 : pressed_ ? 3 : (item.itemState & ODS_DISABLED) ? 4 : 1;
    DrawDropButton(item.hDC, state, item.rcItem);
    result = TRUE;
    return true;
}

void CEditNumButton::EndHotTracking() {
    if (GetCapture() == Handle()) ReleaseCapture();
    hot_ = false;
}

void CEditNumButton::SetPushed(bool pushed) {
    SendMessageW(Handle(), BM_SETSTATE, pushed ? TRUE : FALSE, 0);
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    RepaintNow(Handle(), true);
}

void CEditNumButton::OpenPopup(int clickX) {
    EndHotTracking();
    pressed_ = true;
    SetPushed(true);

    POINT cursor{};
    GetCursorPos(&cursor);
    const IntRect work = WorkAreaAt(cursor);
    const double value = owner_.GetValue();
    RECT button{};
    GetWindowRect(Handle(), &button);
    const double minimum = owner_.Minimum(), maximum = owner_.Maximum();
    const double position = PopupPositionValue(value, minimum, maximum, owner_.SliderMode());
    const int outer = PopupOuterWidth(owner_.PopupWidth(), work);
    const int left = PopupLeftEdge(button.left, clickX, outer, position, minimum, maximum);
    IntRect rect = PopupRect(left, button.bottom, outer);
    const Offset moved = FitRectToWorkArea(rect, work);
    SetCursorPos(cursor.x + moved.dx, cursor.y + moved.dy);

    auto opened = std::make_unique<CEditNumPopup>(owner_, minimum, maximum, owner_.GetValue(), owner_.SliderMode());
    if (opened->CreateControl(L"STATIC", L"", WS_POPUP, 0, RECT{rect.left, rect.top, rect.right, rect.bottom},
                              owner_.EditWindow())) {
        popup_ = opened.get();
        if (GetCapture()) ReleaseCapture();
        ShowWindow(popup_->Handle(), SW_SHOW);  // its focus handler runs the drag and returns when it ends
        popup_ = nullptr;
    }
    // Whether the popup opened or not, the button comes up again: a failed open would leave it stuck.
    opened.reset();
    pressed_ = false;
    SetPushed(false);
    const HWND edit = owner_.EditWindow();
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SetFocus(edit);
    InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT CEditNumButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OpenPopup(GET_X_LPARAM(lparam));
            return 0;
        case WM_MOUSEMOVE:
            if (NumberEditThemed()) {
                RECT client{};
                GetClientRect(Handle(), &client);
                const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
                if (inside && !hot_) {
                    hot_ = true;
                    if (GetCapture() != Handle()) SetCapture(Handle());
                    RepaintNow(Handle(), true);
                } else if (!inside && hot_) {
                    hot_ = false;
                    if (GetCapture() == Handle()) ReleaseCapture();
                    RepaintNow(Handle(), true);
                }
            }
            return Default();
        case WM_SETFOCUS:
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_SETFOCUS);
            popupHandle_ = nullptr;
            return Default();
        case WM_KILLFOCUS:
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_KILLFOCUS);
            return Default();
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

// ---- the popup slider ----

void CEditNumPopup::Track() {
    const HWND self = Handle();
    double last = value_;
    RECT client{};
    GetClientRect(self, &client);
    const IntRect track{client.left + kPopupInset, client.top + kPopupInset, client.right - kPopupInset,
                        client.bottom - kPopupInset};
    SetCapture(self);
    MSG msg{};
    while (IsWindow(self) && GetFocus() == self) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // The loop that runs the host's window must see the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        const bool mine = msg.hwnd == self;
        if (mine && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN)) {
            const bool ctrl = GetKeyState(VK_CONTROL) < 0;
            const double v = PopupValueAt(GET_X_LPARAM(msg.lParam), track, minimum_, maximum_, sliderMode_, ctrl);
            value_ = v;
            if (v != last) {
                owner_.SetValue(v, true, true);
                RepaintNow(self, false);
                RepaintNow(owner_.EditWindow(), false);
                last = v;
            }
            continue;
        }
        if (mine && (msg.message == WM_KILLFOCUS || msg.message == WM_CLOSE || msg.message == WM_LBUTTONUP)) break;
        if (msg.message == WM_SETFOCUS || msg.message == WM_CAPTURECHANGED) {
            if (mine) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(self) && GetCapture() == self) ReleaseCapture();
}

void CEditNumPopup::Paint() {
    RECT client{};
    GetClientRect(Handle(), &client);
    RECT r = client;
    InflateRect(&r, -kPopupInset, -kPopupInset);
    const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    const int m = (t + b) / 2;
    ui::CClientDC windowDc(Handle());
    const HDC dc = windowDc.Get();
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const int x = PopupThumbX(value_, IntRect{l, t, rr, b}, minimum_, maximum_, sliderMode_);

    Line(dc, l, m + 1, rr, m + 1, GetSysColor(COLOR_3DDKSHADOW));
    Line(dc, l, m + 2, rr, m + 2, GetSysColor(COLOR_BTNFACE));
    ui::Draw3dRect(dc, RECT{l, m, l + rr - 1, m + 4}, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));

    Polyline(dc, {{x - 4, b - 3}, {x - 4, t + 6}, {x, t + 2}, {x + 4, t + 6}, {x + 4, b - 3}, {x - 5, b - 3}},
             GetSysColor(COLOR_3DDKSHADOW));
    Polyline(dc, {{x, t + 3}, {x + 3, t + 7}, {x + 3, b - 4}, {x - 4, b - 4}}, GetSysColor(COLOR_BTNSHADOW));
    Polyline(dc, {{x - 3, b - 4}, {x - 3, t + 6}, {x, t + 3}}, GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int column = x - 3; column <= x + 2; ++column) Line(dc, column, b - 5, column, t + 6, GetSysColor(COLOR_BTNFACE));
    if (NumberEditThemed() && LoadUxTheme()) {
        Line(dc, x - 4, t + 6, x, t + 2, RGB(0, 200, 0));
        Line(dc, x, t + 2, x + 4, t + 6, RGB(0, 100, 0));
        Line(dc, x + 3, b - 4, x - 4, b - 4, RGB(0, 200, 0));
    }

    RECT frame = r;
    InflateRect(&frame, 1, 1);
    ui::Draw3dRect(dc, frame, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    InflateRect(&frame, 1, 1);
    ui::Draw3dRect(dc, frame, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    ui::Draw3dRect(dc, client, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_3DDKSHADOW));
    ValidateRect(Handle(), nullptr);
}

LRESULT CEditNumPopup::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SETFOCUS:
            Default();
            owner_.Button().SetPopupHandle(Handle());
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_SETFOCUS);
            Track();
            return 0;
        case WM_KILLFOCUS:
            Default();
            if (owner_.IsForeignWindow(reinterpret_cast<HWND>(wparam))) owner_.Notify(EN_KILLFOCUS);
            owner_.Button().SetPressed(false);
            Destroy();
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}
