#include "controls/win32/skin_edit.h"

#include <windowsx.h>

#include <optional>

namespace {

// A locale string of at most 10 characters; empty when the locale has none.
std::wstring LocaleString(LCTYPE type) {
    wchar_t text[11] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 11) > 0 ? std::wstring(text) : std::wstring();
}

}  // namespace

CSEditCtrl::CSEditCtrl() {
    drawFocusRect_ = false;
    locale_.decimalSeparator = LocaleString(LOCALE_SDECIMAL);
    locale_.negativeSign = LocaleString(LOCALE_SNEGATIVESIGN);
    ReadColours();
}

void CSEditCtrl::ReadColours() {
    face_ = GetSysColor(COLOR_BTNFACE);
    frame_ = ComputeEditFrameColours(GetSysColor(COLOR_HIGHLIGHT));
}

bool CSEditCtrl::CreateInPlace(int32_t controlId, IGroupParent* parent) {
    const HWND parentWindow = parent ? reinterpret_cast<HWND>(parent->ParentWindow()) : nullptr;
    const HWND item = parentWindow ? GetDlgItem(parentWindow, controlId) : nullptr;
    if (!item) return false;
    edgeX_ = GetSystemMetrics(SM_CXEDGE);
    edgeY_ = GetSystemMetrics(SM_CYEDGE);
    const LONG_PTR style = GetWindowLongPtrW(item, GWL_STYLE);
    vScroll_ = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    hScroll_ = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    scrollRight_ = (GetWindowLongPtrW(item, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) == 0;
    if (!Subclass(item)) return false;
    UpdateText();
    EnableToolTips();
    return true;
}

std::wstring CSEditCtrl::Text() const {
    if (!Handle()) return {};
    const int length = GetWindowTextLengthW(Handle());
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Handle(), text.data(), length + 1)));
    return text;
}

void CSEditCtrl::SetText(const std::wstring& text) {
    SetWindowTextW(Handle(), text.c_str());
    const WPARAM end = text.size();
    SendMessageW(Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
}

void CSEditCtrl::UpdateText() {
    if (!Handle()) return;
    if (const std::optional<std::wstring> text = CSkinEditLogic::TextFor(Model(), Text())) SetText(*text);
}

void CSEditCtrl::Commit() {
    KillTimer(Handle(), kEditCommitTimer);
    const CSkinEditLogic::CommitResult commit = CSkinEditLogic::Commit(Text(), Model());
    if (commit.newText) SetText(*commit.newText);
    if (commit.changed) Notify();
}

bool CSEditCtrl::SameTopLevel(HWND other) const {
    return other && GetAncestor(other, GA_ROOT) == GetAncestor(Handle(), GA_ROOT);
}

void CSEditCtrl::Draw(HDC) { DrawFrame(); }

void CSEditCtrl::DrawFrame() {
    if (!Handle()) return;
    RECT client{}, window{};
    GetClientRect(Handle(), &client);
    GetWindowRect(Handle(), &window);
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The client rectangle in window coordinates, grown by the edges and the scroll bars.
    RECT frame{client.left - window.left - edgeX_, client.top - window.top - edgeY_,
               client.right - window.left + edgeX_, client.bottom - window.top + edgeY_ + hScroll_};
    if (scrollRight_) {
        frame.right += vScroll_;
    } else {
        frame.left -= vScroll_;
    }
    HDC dc = GetWindowDC(Handle());
    if (!dc) return;
    const ui::CBrush face(CreateSolidBrush(face_));
    FrameRect(dc, &frame, face.Get());
    InflateRect(&frame, -1, -1);
    const ui::CBrush state(CreateSolidBrush(EditFrameColour(frame_, GetVisualState())));
    FrameRect(dc, &frame, state.Get());
    ReleaseDC(Handle(), dc);
}

bool CSEditCtrl::OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE) {
        const int32_t delay = logic_.OnTextChanged(Text(), Model());
        if (delay > 0) {
            SetTimer(Handle(), kEditCommitTimer, static_cast<UINT>(delay), nullptr);
        } else {
            KillTimer(Handle(), kEditCommitTimer);
        }
        result = 0;
        return true;
    }
    return CSSkinCtrl::OnReflected(message, wparam, lparam, result);
}

LRESULT CSEditCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER: {
            if (wparam == kEditCommitTimer) KillTimer(Handle(), kEditCommitTimer);
            const CSkinEditLogic::TimerResult commit = logic_.OnTimer(static_cast<int32_t>(wparam), Text(), Model());
            if (commit.newText) SetText(*commit.newText);
            if (commit.notify) Notify();
            return CSSkinCtrl::WindowProc(message, wparam, lparam);
        }
        case WM_CHAR: {
            DWORD start = 0, end = 0;
            SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            const EditSelection selection{static_cast<int32_t>(start), static_cast<int32_t>(end)};
            if (!SkinEditAcceptsChar(Text(), selection, static_cast<wchar_t>(wparam), locale_, GetPrecision())) return 0;
            Notify();
            return Default();
        }
        case WM_KEYDOWN: {
            std::optional<std::wstring> text;
            switch (wparam) {
                case VK_UP: case VK_DOWN: text = logic_.Step(wparam == VK_UP, Text(), Model()); break;
                case VK_PRIOR: case VK_NEXT: text = logic_.Page(wparam == VK_PRIOR, Text(), Model()); break;
                default: return Default();
            }
            if (text) SetText(*text);
            Notify();
            return 0;
        }
        case WM_KILLFOCUS:
            // Focus moving on within the dialog (Tab, a click, a mnemonic) takes the typed number,
            // or puts the value back into an emptied box; focus going to another window leaves the
            // text to its commit timer.
            if (SameTopLevel(reinterpret_cast<HWND>(wparam))) Commit();
            return CSSkinCtrl::WindowProc(message, wparam, lparam);
        case WM_GETDLGCODE:
            // The edit's own answer: the dialog keeps Enter, Esc and the mnemonics, and a focus
            // given by the dialog selects the text.
            return Default();
        case WM_MOUSEWHEEL: {
            if (const std::optional<std::wstring> text = logic_.Step(GET_WHEEL_DELTA_WPARAM(wparam) > 0, Text(), Model())) {
                SetText(*text);
            }
            Notify();
            return Default();
        }
        case WM_PAINT: {
            const LRESULT result = Default();
            DrawFrame();
            return result;
        }
        case WM_NCPAINT: {
            const LRESULT result = Default();
            DrawFrame();
            return result;
        }
        case WM_SYSCOLORCHANGE: {
            const LRESULT result = Default();
            ReadColours();
            return result;
        }
        case WM_STYLECHANGED:
            if (wparam == static_cast<WPARAM>(GWL_EXSTYLE)) {
                scrollRight_ = (reinterpret_cast<const STYLESTRUCT*>(lparam)->styleNew & WS_EX_LEFTSCROLLBAR) == 0;
            }
            return Default();
        default:
            return CSSkinCtrl::WindowProc(message, wparam, lparam);
    }
}
