#include "ui/dialog.h"

#include <iterator>

#include "ui/module.h"

namespace ui {

namespace {

// Messages that do not make the loop idle again when they arrive: painting and the caret's blink.
constexpr UINT kSystemTimer = 0x0118;
bool WakesIdle(const MSG& msg) { return msg.message != WM_PAINT && msg.message != kSystemTimer; }

// An edit control has the focus: a text box of the dialog's own or the edit inside a combo box.
bool TextBoxHasFocus() {
    const HWND focus = GetFocus();
    wchar_t name[16] = {};
    return focus && GetClassNameW(focus, name, static_cast<int>(std::size(name))) > 0 && lstrcmpiW(name, L"Edit") == 0;
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

// A printable character, or a key without Ctrl or Alt that types one: what a text box with the
// focus is owed before any accelerator, so that "-5" typed into a number arrives whole. Keys that
// type nothing (F5) and Ctrl or Alt combinations still reach the accelerators.
bool IsTypingIntoTextBox(const MSG& msg) {
    constexpr WPARAM kFirstPrintable = 0x20;
    const bool typing =
        (msg.message == WM_CHAR && msg.wParam >= kFirstPrintable) ||
        (msg.message == WM_KEYDOWN && !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) &&
         (MapVirtualKeyW(static_cast<UINT>(msg.wParam), MAPVK_VK_TO_CHAR) & 0x7FFFFFFF) >= kFirstPrintable);
    return typing && TextBoxHasFocus();
}

}  // namespace

bool CDialog::LoadAccelerators(UINT id) {
    m_accelerators = LoadAcceleratorsW(CModule::Instance(), MAKEINTRESOURCEW(id));
    return m_accelerators != nullptr;
}

bool CDialog::CreateChild(HWND parent, UINT template_id) {
    if (Handle()) return false;
    m_modal = false;
    ExpectDialog(this);
    const HWND hwnd = CreateDialogParamW(CModule::Instance(), MAKEINTRESOURCEW(template_id), parent,
                                         &StaticDialogProc, 0);
    ExpectDialog(nullptr);
    if (!hwnd) return false;
    return Handle() == hwnd;
}

int CDialog::DoModal(HWND owner, UINT template_id) {
    if (Handle()) return kNotCreated;
    const HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    m_modal = true;
    m_ending = false;
    m_result = 0;
    ExpectDialog(this);
    const HWND hwnd = CreateDialogParamW(CModule::Instance(), MAKEINTRESOURCEW(template_id), top,
                                         &StaticDialogProc, 0);
    ExpectDialog(nullptr);
    if (!hwnd || Handle() != hwnd) {
        if (hwnd) DestroyWindow(hwnd);
        m_modal = false;
        return kNotCreated;
    }
    // An owner that was disabled already belongs to an outer modal loop, which enables it.
    const bool enable_owner = top && IsWindowEnabled(top);
    if (enable_owner) EnableWindow(top, FALSE);
    if (!m_ending) ShowWindow(hwnd, SW_SHOW);

    const bool quit = !RunModalLoop();
    const int quit_code = quit ? m_result : 0;
    const int result = quit ? kEndedByQuit : m_result;

    if (enable_owner) EnableWindow(top, TRUE);
    if (Handle()) {
        if (top && GetActiveWindow() == Handle()) SetActiveWindow(top);
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        Destroy();
    }
    m_modal = false;
    if (quit) PostQuitMessage(quit_code);
    return result;
}

// Runs until EndDialog or the window's end (true), or WM_QUIT (false, its code in m_result).
bool CDialog::RunModalLoop() {
    MSG msg{};
    bool idle = true;
    long idle_count = 0;
    for (;;) {
        while (idle && !m_ending && Handle() && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            bool more = false;
            try {
                more = OnIdle(idle_count++);
            } catch (...) {
                more = false;  // an idle handler that throws is not asked again before the next message
            }
            if (!more) idle = false;
        }
        if (m_ending || !Handle()) return true;
        // Waits while the queue is empty, then drains it.
        do {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                m_result = static_cast<int>(msg.wParam);
                return false;
            }
            if (got == -1) return true;
            if (!ProcessMessage(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (m_ending || !Handle()) return true;
            if (WakesIdle(msg)) {
                idle = true;
                idle_count = 0;
            }
        } while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

bool CDialog::ProcessMessage(MSG& msg) { return PreTranslateChain(Handle(), msg); }

bool CDialog::PreTranslateMessage(MSG& msg) {
    if (m_accelerators && !IsTypingIntoTextBox(msg) && TranslateAcceleratorW(Handle(), m_accelerators, &msg))
        return true;
    // A child dialog's keys are the top dialog's business: it tabs through children of children.
    if ((GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_CHILD) != 0) return false;
    return IsDialogMessageW(Handle(), &msg) != FALSE;
}

void CDialog::EndDialog(int code) {
    if (!Handle()) return;
    if (!m_modal) {
        Destroy();
        return;
    }
    m_result = code;
    m_ending = true;
    PostMessageW(Handle(), WM_NULL, 0, 0);  // wakes the loop if it waits
}

bool CDialog::OnCommand(UINT id, UINT code, HWND) {
    if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
        EndDialog(static_cast<int>(id));
        return true;
    }
    return false;
}

bool CDialog::OnIdle(long) { return false; }

LRESULT CDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND: {
            LRESULT result = 0;
            if (ReflectToChild(message, wparam, lparam, result)) return result;
            if (OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam))) return 0;
            return Default();
        }
        case WM_NCDESTROY:
            m_ending = true;
            return Default();
        default:
            return CWindow::WindowProc(message, wparam, lparam);
    }
}

}  // namespace ui
