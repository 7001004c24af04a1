#include "ui/window.h"

#include <exception>
#include <utility>

#include "ui/module.h"

namespace ui {

namespace {

// The object bound to a window, and the procedure a subclassed window had before. The previous
// procedure stays on the window while our procedure does, even after the object let go of it.
constexpr wchar_t kObjectProperty[] = L"Velmora.Window";
constexpr wchar_t kPreviousProperty[] = L"Velmora.Window.Previous";

// The object whose window or dialog this thread is creating: it binds on the first message.
thread_local CWindow* t_pending_window = nullptr;
thread_local CWindow* t_pending_dialog = nullptr;

void Report(const char* what) noexcept {
    OutputDebugStringA("Velmora: exception in a window procedure: ");
    OutputDebugStringA(what);
    OutputDebugStringA("\n");
}

constexpr UINT kArrowCursor = 32512;  // IDC_ARROW

bool IsColourMessage(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Dialog procedures answer these through their return value rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    switch (message) {
        case WM_INITDIALOG:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return true;
        default:
            return IsColourMessage(message);
    }
}

}  // namespace

CWindow::~CWindow() {
    if (!m_hwnd) return;
    if (m_created)
        Destroy();
    else
        Unsubclass();
}

CWindow* CWindow::FromHandle(HWND hwnd) {
    return hwnd ? static_cast<CWindow*>(GetPropW(hwnd, kObjectProperty)) : nullptr;
}

bool CWindow::RegisterWindowClass(const wchar_t* class_name, UINT class_style, HCURSOR cursor, HBRUSH background) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(CModule::Instance(), class_name, &existing)) {
        if (existing.lpfnWndProc == &StaticWindowProc) return true;
        // Classes outlive the module that registered them: a host that unloads the module and loads it
        // again finds the class of the earlier load, whose procedure is gone. It is made anew.
        if (!UnregisterClassW(class_name, CModule::Instance())) return false;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = class_style;
    wc.lpfnWndProc = &StaticWindowProc;
    wc.hInstance = CModule::Instance();
    wc.hCursor = cursor ? cursor : CModule::Cursor(kArrowCursor);
    wc.hbrBackground = background;
    wc.lpszClassName = class_name;
    return RegisterClassExW(&wc) != 0;
}

bool CWindow::Create(const wchar_t* class_name, const wchar_t* title, DWORD style, DWORD ex_style, const RECT& rect,
                     HWND parent, UINT id_or_menu) {
    if (m_hwnd) return false;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExW(CModule::Instance(), class_name, &wc) || wc.lpfnWndProc != &StaticWindowProc) return false;
    CWindow* const outer = t_pending_window;
    t_pending_window = this;
    const HWND hwnd = CreateWindowExW(ex_style, class_name, title, style, rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top, parent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_or_menu)),
                                      CModule::Instance(), nullptr);
    t_pending_window = outer;
    if (!hwnd) return false;
    m_created = true;
    return m_hwnd == hwnd;
}

bool CWindow::CreateControl(const wchar_t* class_name, const wchar_t* title, DWORD style, DWORD ex_style,
                            const RECT& rect, HWND parent, UINT id) {
    if (m_hwnd) return false;
    const HWND hwnd = CreateWindowExW(ex_style, class_name, title, style, rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top, parent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), CModule::Instance(), nullptr);
    if (!hwnd) return false;
    if (!Subclass(hwnd)) {
        DestroyWindow(hwnd);
        return false;
    }
    m_created = true;
    return true;
}

bool CWindow::Bind(HWND hwnd, WNDPROC previous, bool dialog) {
    if (!hwnd || m_hwnd || FromHandle(hwnd)) return false;
    if (!SetPropW(hwnd, kObjectProperty, this)) return false;
    m_hwnd = hwnd;
    m_previous = previous;
    m_dialog = dialog;
    return true;
}

bool CWindow::Subclass(HWND hwnd) {
    if (!hwnd || m_hwnd || FromHandle(hwnd) || !IsWindow(hwnd)) return false;
    // Subclassed before by an object that has let go: our procedure is still in the chain (on top or
    // under a foreign one) and routes to the new object; the procedure it replaced is the one to call.
    if (auto kept = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProperty))) return Bind(hwnd, kept, false);
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    if (previous == &StaticWindowProc) return false;  // a window of our own class that lost its object
    if (!Bind(hwnd, previous, false)) return false;
    SetPropW(hwnd, kPreviousProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWindowProc));
    return true;
}

void CWindow::Unbind() {
    if (!m_hwnd) return;
    RemovePropW(m_hwnd, kObjectProperty);
    m_hwnd = nullptr;
    m_previous = nullptr;
    m_created = false;
}

void CWindow::Unsubclass() {
    if (!m_hwnd) return;
    const HWND hwnd = m_hwnd;
    const bool ours = !m_dialog && m_previous != nullptr;  // it replaced a procedure
    const WNDPROC previous = m_previous;
    Unbind();
    // Someone may have subclassed the window after us; then our procedure stays and forwards.
    if (ours && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &StaticWindowProc) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(hwnd, kPreviousProperty);
    }
}

void CWindow::Destroy() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

bool CWindow::PreTranslateMessage(MSG&) { return false; }

bool CWindow::PreTranslateChain(HWND top, MSG& msg) noexcept {
    try {
        for (HWND hwnd = msg.hwnd; hwnd; hwnd = GetParent(hwnd)) {
            if (CWindow* window = FromHandle(hwnd); window && window->PreTranslateMessage(msg)) return true;
            if (hwnd == top) break;
        }
    } catch (const std::exception& error) {
        Report(error.what());
    } catch (...) {
        Report("unknown");
    }
    return false;
}

LRESULT CWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (ReflectToChild(message, wparam, lparam, result)) return result;
    return Default();
}

bool CWindow::OnReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool CWindow::ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    HWND child = nullptr;
    if (message == WM_COMMAND) {
        child = reinterpret_cast<HWND>(lparam);  // null for menus and accelerators
    } else if (message == WM_NOTIFY) {
        if (const auto* header = reinterpret_cast<const NMHDR*>(lparam)) child = header->hwndFrom;
    } else if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item && item->CtlType != ODT_MENU) child = item->hwndItem;
    } else if (IsColourMessage(message)) {
        child = reinterpret_cast<HWND>(lparam);
    }
    CWindow* target = FromHandle(child);
    return target && target->OnReflected(message, wparam, lparam, result);
}

LRESULT CWindow::Default() {
    if (!m_current) return 0;
    m_current->defaulted = true;
    if (m_dialog) return 0;
    return CallPrevious(m_current->message, m_current->wparam, m_current->lparam);
}

LRESULT CWindow::CallPrevious(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!m_hwnd || m_dialog) return 0;
    return m_previous ? CallWindowProcW(m_previous, m_hwnd, message, wparam, lparam)
                      : DefWindowProcW(m_hwnd, message, wparam, lparam);
}

LRESULT CWindow::Route(UINT message, WPARAM wparam, LPARAM lparam, bool& defaulted) noexcept {
    CurrentMessage current{message, wparam, lparam, false};
    CurrentMessage* const outer = m_current;
    m_current = &current;
    LRESULT result = 0;
    try {
        result = WindowProc(message, wparam, lparam);
    } catch (const std::exception& error) {
        Report(error.what());
        result = 0;
    } catch (...) {
        Report("unknown");
        result = 0;
    }
    // The previous procedure frees what it holds on the last message: it gets it even after a throw.
    if (message == WM_NCDESTROY && !current.defaulted && !m_dialog && m_hwnd) {
        current.defaulted = true;
        CallPrevious(message, wparam, lparam);
    }
    m_current = outer;
    defaulted = current.defaulted;
    return result;
}

void CWindow::Finish() {
    const HWND hwnd = m_hwnd;
    Unbind();
    if (hwnd) RemovePropW(hwnd, kPreviousProperty);
    try {
        OnFinalMessage();
    } catch (const std::exception& error) {
        Report(error.what());
    } catch (...) {
        Report("unknown");
    }
}

CWindow* CWindow::BoundOrPending(HWND hwnd, CWindow*& pending, bool dialog) {
    if (CWindow* bound = FromHandle(hwnd)) return bound;
    CWindow* const window = std::exchange(pending, nullptr);
    return window && window->Bind(hwnd, nullptr, dialog) ? window : nullptr;
}

LRESULT CALLBACK CWindow::StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CWindow* const window = BoundOrPending(hwnd, t_pending_window, false);
    if (!window) {
        // A subclassed window whose object let go: pass everything to the procedure it had.
        if (auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProperty))) {
            if (message == WM_NCDESTROY) RemovePropW(hwnd, kPreviousProperty);
            return CallWindowProcW(previous, hwnd, message, wparam, lparam);
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    bool defaulted = false;
    const LRESULT result = window->Route(message, wparam, lparam, defaulted);
    if (message == WM_NCDESTROY) window->Finish();
    return result;
}

void CWindow::ExpectDialog(CWindow* dialog) { t_pending_dialog = dialog; }

INT_PTR CALLBACK CWindow::StaticDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CWindow* const window = BoundOrPending(hwnd, t_pending_dialog, true);
    if (!window) return FALSE;
    bool defaulted = false;
    const LRESULT result = window->Route(message, wparam, lparam, defaulted);
    if (message == WM_NCDESTROY) {
        window->Finish();
        return FALSE;  // the dialog manager frees its own state
    }
    if (defaulted) return FALSE;
    if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace ui
