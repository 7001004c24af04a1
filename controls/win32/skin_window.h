// The skinned controls' window base: a member of a control group with a window of its own made in
// place of a dialog item (same id, place and tab order; the item's text becomes the caption). It
// tracks the focused, hot and disabled states (hot through a 10 ms hover timer that notices the
// cursor leaving), paints all of itself, keeps Tab and Escape for the dialog and wants every other
// key. Subclasses draw (Draw) and say how big they want to be (GetPreferredSize).
// RegisterSkinnedControls makes the member classes known to control groups by name.
#pragma once

#include <windows.h>

#include <string>

#include "controls/skin/visual_state.h"
#include "controls/value/control_group.h"
#include "controls/win32/caption_font.h"
#include "ui/tooltips.h"
#include "ui/window.h"

inline constexpr UINT_PTR kHoverTimer = 53243;  // ID_TIMER_HOVER
inline constexpr UINT kHoverPeriod = 10;         // milliseconds

// Registers "CSSliderCtrl", "CSEditCtrl", "CSGraphCtrl" and "CSCheckBoxCtrl"; once.
void RegisterSkinnedControls();

// A window as a group's parent: WM_COMMAND sent to it.
class CWindowParent : public IGroupParent {
public:
    explicit CWindowParent(HWND window = nullptr) : window_(window) {}
    void SetWindow(HWND window) { window_ = window; }
    HWND Window() const { return window_; }
    void SendCommand(int32_t controlId, uintptr_t window) override {
        if (window_) SendMessageW(window_, WM_COMMAND, MAKEWPARAM(controlId, 0), static_cast<LPARAM>(window));
    }
    uintptr_t ParentWindow() const override { return reinterpret_cast<uintptr_t>(window_); }

private:
    HWND window_;
};

class CSSkinCtrl : public ui::CWindow, public CSValueCtrl {
public:
    CSSkinCtrl() = default;

    // The group's window operations on this control's window.
    bool IsWindowEnabled() const override { return Handle() && ::IsWindowEnabled(Handle()); }
    void EnableWindow(bool enable) override {
        if (Handle()) ::EnableWindow(Handle(), enable);
    }
    void Invalidate(bool erase) override {
        if (Handle()) InvalidateRect(Handle(), nullptr, erase);
    }
    uintptr_t WindowHandle() const override { return reinterpret_cast<uintptr_t>(Handle()); }
    IGroupParent* WindowParent() const override;

    bool CreateInPlace(int32_t controlId, IGroupParent* parent) override;
    // For a control outside any group: made in place of the dialog's item `controlId`.
    bool CreateInDialog(HWND dialog, int32_t controlId);

    virtual EVisualState GetVisualState();
    virtual void Draw(HDC dc) {}
    // -1 x -1: the dialog item's size.
    virtual ControlSize GetPreferredSize() { return {-1, -1}; }
    // The window under the cursor is this one (a child of it does not count).
    virtual bool IsCursorOver() const;

    EVisualState VisualStateAsComputed() const { return state_; }
    bool IsHot() const { return hot_; }
    bool IsFocused() const { return focused_; }
    const std::wstring& Caption() const { return caption_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Measures the caption in the caption font on a context of `item`.
    void MeasureCaption(HWND item);
    void StartHover();
    // A tooltip for this control whose text the parent gives by control id, as for any dialog item.
    void EnableToolTips();

    HFONT CaptionFont() const { return font_.Get(); }
    ControlSize CaptionExtent() const { return captionExtent_; }
    COLORREF Background() const { return background_; }

    bool drawFocusRect_ = true;
    RECT focusRect_{};
    bool fixedWidth_ = false;
    bool fixedHeight_ = false;

private:
    void Recompute() { state_ = VisualState(IsWindowEnabled(), focused_, hot_); }
    LRESULT OnGetDlgCode(LPARAM lparam);

    bool hot_ = false;
    bool focused_ = false;
    std::wstring caption_;
    ControlSize captionExtent_{};
    ui::CFont font_;
    COLORREF background_ = GetSysColor(COLOR_BTNFACE);
    EVisualState state_ = keVisualNormal;
    mutable CWindowParent windowParent_;
    CWindowParent dialogParent_;
    ui::CToolTips tooltips_;
};

// Wants a key unless it is Tab or Escape (down now, or the key of the message being asked about).
bool SkinCtrlLeavesKeyToDialog(const MSG* message);
