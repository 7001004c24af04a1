// Tooltips for a window's child controls: one tooltip control owned by the window, with a tool for
// each child, whose text is asked for when the tip shows (TTN_NEEDTEXT) and supplied by a function
// of the control's id. The owner must route through CWindow, which reflects the tooltip control's
// notifications to this object.
#pragma once

#include <functional>
#include <string>

#include "ui/window.h"

namespace ui {

class CToolTips : public CWindow {
public:
    using TextOf = std::function<std::wstring(int control_id)>;

    // The tooltip control of `owner`, which must be a bound CWindow.
    bool Create(HWND owner, TextOf text_of);
    // A tool for one control, or for each direct child of the owner; true when added.
    bool AddControl(HWND control);
    int AddChildren();
    int ToolCount() const;
    void Activate(bool active);

protected:
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    HWND m_owner = nullptr;
    TextOf m_text_of;
    // The texts handed out last: the tooltip control reads them after the notification returns.
    std::wstring m_wide;
    std::string m_narrow;
};

// The text a control's parent gives for the control `id`, asked as a tooltip control asks
// (WM_NOTIFY with TTN_GETDISPINFOW from `tooltip`): a string, or a string resource of the module
// the parent names; empty when the parent gives none.
std::wstring AskParentForToolTip(HWND control, HWND tooltip, int id);

}  // namespace ui
