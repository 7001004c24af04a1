// The window base: one object bound to one window handle, either a window the object creates with a
// class of its own or an existing window (a dialog item) it subclasses. Messages go to the object's
// virtual WindowProc; what it does not handle goes on to the previous procedure through Default().
// A parent hands WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and WM_CTLCOLOR* to the bound object of the child
// that sent them (OnReflected), which may handle or decline them. The binding ends at WM_NCDESTROY,
// after which OnFinalMessage runs. No exception leaves the static procedures: one thrown by a handler
// is caught there and the message answers 0 (FALSE for a dialog).
// The object must outlive its window or end it in its destructor; it is neither copied nor moved.
#pragma once

#include <windows.h>

namespace ui {

class CWindow {
public:
    CWindow() = default;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;
    // A window the object created is destroyed; a subclassed one gets its procedure back.
    virtual ~CWindow();

    HWND Handle() const { return m_hwnd; }
    explicit operator bool() const { return m_hwnd != nullptr; }
    // The object bound to `hwnd`, or null.
    static CWindow* FromHandle(HWND hwnd);

    // Creates a window of the class `class_name`, which RegisterWindowClass registered in this module.
    // False when the class is unknown or the window is not made; the object then stays unbound.
    bool Create(const wchar_t* class_name, const wchar_t* title, DWORD style, DWORD ex_style, const RECT& rect,
                HWND parent, UINT id_or_menu = 0);
    // Registers a window class of this module whose windows route to their objects; true when it
    // is there, registered now or before. A class of that name left by an earlier load of the module
    // is replaced; false while windows of it still exist.
    static bool RegisterWindowClass(const wchar_t* class_name, UINT class_style = CS_DBLCLKS, HCURSOR cursor = nullptr,
                              HBRUSH background = nullptr);

    // Creates a window of a class that is not ours (a common control, "EDIT", ...) and subclasses
    // it; the object owns it as one it created.
    bool CreateControl(const wchar_t* class_name, const wchar_t* title, DWORD style, DWORD ex_style, const RECT& rect,
                       HWND parent, UINT id = 0);

    // Binds the object to an existing window and routes its messages here; false when either is
    // already bound.
    bool Subclass(HWND hwnd);
    bool SubclassDlgItem(HWND dialog, int id) { return Subclass(GetDlgItem(dialog, id)); }
    // Gives the window its procedure back and unbinds the object; the window lives on.
    void Unsubclass();
    // Destroys the window the object is bound to (created or subclassed).
    void Destroy();

    // A message about to be dispatched to this window or one inside it: true when consumed.
    virtual bool PreTranslateMessage(MSG& msg);
    // Offers `msg` to the bound objects from `msg.hwnd` up through its parents to `top` (inclusive);
    // true when one consumed it. An exception from a handler counts as not consumed.
    static bool PreTranslateChain(HWND top, MSG& msg) noexcept;

protected:
    // Routes a message. The base reflects child notifications, then passes the message to Default().
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // A notification this window sent, reflected by its parent: true with `result` set to handle it.
    virtual bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    // The window is gone and the object unbound; an object that owns itself may delete itself here.
    virtual void OnFinalMessage() {}
    // The previous procedure's handling of the message being routed.
    LRESULT Default();
    // The previous procedure's handling of any message. A dialog has none of its own (its default
    // handling calls back into the routing): there it answers 0; use Default() instead.
    LRESULT CallPrevious(UINT message, WPARAM wparam, LPARAM lparam);
    // Sends a notification to the bound object of the child that sent it; true when that one handled it.
    static bool ReflectToChild(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

    // Dialogs route through a dialog procedure, where "not handled" is FALSE rather than a call on.
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Makes the next dialog this thread creates bind to `dialog` on its first message.
    static void ExpectDialog(CWindow* dialog);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool defaulted;
    };

    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    bool Bind(HWND hwnd, WNDPROC previous, bool dialog);
    // The object bound to `hwnd`, or else `pending` (taken), bound now: the first message of a
    // window this thread is creating.
    static CWindow* BoundOrPending(HWND hwnd, CWindow*& pending, bool dialog);
    void Unbind();
    LRESULT Route(UINT message, WPARAM wparam, LPARAM lparam, bool& defaulted) noexcept;
    void Finish();

    HWND m_hwnd = nullptr;
    WNDPROC m_previous = nullptr;
    bool m_created = false;
    bool m_dialog = false;
    CurrentMessage* m_current = nullptr;
};

}  // namespace ui
