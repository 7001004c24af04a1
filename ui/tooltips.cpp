#include "ui/tooltips.h"

#include <commctrl.h>

namespace ui {

bool CToolTips::Create(HWND owner, TextOf text_of) {
    if (!owner || !FromHandle(owner)) return false;
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    if (!CreateControl(TOOLTIPS_CLASSW, L"", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, WS_EX_TOPMOST,
                       RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT}, owner))
        return false;
    m_owner = owner;
    m_text_of = std::move(text_of);
    return true;
}

bool CToolTips::AddControl(HWND control) {
    if (!Handle() || !control) return false;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_owner;  // where the text is asked for
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(Handle(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

int CToolTips::AddChildren() {
    int added = 0;
    for (HWND child = GetWindow(m_owner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (AddControl(child)) ++added;
    return added;
}

int CToolTips::ToolCount() const { return static_cast<int>(SendMessageW(Handle(), TTM_GETTOOLCOUNT, 0, 0)); }

void CToolTips::Activate(bool active) { SendMessageW(Handle(), TTM_ACTIVATE, active ? TRUE : FALSE, 0); }

bool CToolTips::OnReflected(UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
    if (message != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header->code != TTN_GETDISPINFOW && header->code != TTN_GETDISPINFOA) return false;
    // With TTF_IDISHWND the sender's id is the control's window.
    const bool by_window = header->code == TTN_GETDISPINFOW
                               ? (reinterpret_cast<const NMTTDISPINFOW*>(lparam)->uFlags & TTF_IDISHWND) != 0
                               : (reinterpret_cast<const NMTTDISPINFOA*>(lparam)->uFlags & TTF_IDISHWND) != 0;
    const int id = by_window ? GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)) : static_cast<int>(header->idFrom);
    m_wide = m_text_of ? m_text_of(id) : std::wstring();
    if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
        info->hinst = nullptr;
        info->lpszText = m_wide.data();
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        const int bytes = WideCharToMultiByte(CP_ACP, 0, m_wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        m_narrow.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
        if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, m_wide.c_str(), -1, m_narrow.data(), bytes, nullptr, nullptr);
        info->hinst = nullptr;
        info->lpszText = m_narrow.data();
    }
    result = 0;
    return true;
}

std::wstring AskParentForToolTip(HWND control, HWND tooltip, int id) {
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tooltip;
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(GetParent(control), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
        if (!info.hinst) return {};
        const wchar_t* text = nullptr;
        const int length = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)),
                                       reinterpret_cast<wchar_t*>(&text), 0);
        return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
    }
    info.szText[std::size(info.szText) - 1] = L'\0';
    return info.lpszText ? std::wstring(info.lpszText) : std::wstring(info.szText);
}

}  // namespace ui
