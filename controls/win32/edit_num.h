// The number edit: a borderless edit for typing a number, a drop button at its right and, while the
// button is held, a popup slider under the control along which the pointer drags the value. It is
// made in place of a dialog item and tells its parent of focus, change and commit with WM_COMMAND
// (EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE, EN_UPDATE) as an edit control would. The text is the
// truth: every read parses, clamps and stores it, except that an emptied box keeps the last value
// (and gets it back when the focus leaves). Up and Page Up raise the value by one and ten steps,
// Down and Page Down lower it. The arithmetic is CNumberFormat and its helpers;
// the classes here route messages to it.
// The popup's tracking loop ends on a WM_QUIT and posts it again, and the popup is kept inside the
// work area of the monitor it opens on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "controls/numedit/number_edit_logic.h"
#include "ui/tooltips.h"
#include "ui/window.h"

inline constexpr int kNumEditEditId = 1029;
inline constexpr int kNumEditButtonId = 1031;
inline constexpr UINT_PTR kCommitTimer = 25;  // ID_TIMER_COMMIT

class CEditNum;

class CEditNumEdit : public ui::CWindow {
public:
    explicit CEditNumEdit(CEditNum& owner);
    // Whether the next change of text is told to the parent.
    void SetArmed(bool armed) { armed_ = armed; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void OnEditChange();
    void OnTimer(UINT_PTR id);
    bool AcceptsChar(wchar_t character) const;

    CEditNum& owner_;
    bool armed_ = true;
    bool suppressNextChange_ = true;
    NumberEditLocale locale_;
};

class CEditNumPopup;

class CEditNumButton : public ui::CWindow {
public:
    explicit CEditNumButton(CEditNum& owner) : owner_(owner) {}
    ~CEditNumButton() override;
    bool Pressed() const { return pressed_; }
    void SetPressed(bool pressed) { pressed_ = pressed; }
    // The popup's window while it is open (set by the popup itself when it is made).
    HWND PopupHandle() const { return popupHandle_; }
    void SetPopupHandle(HWND handle) { popupHandle_ = handle; }
    CEditNumPopup* Popup() const { return popup_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void OpenPopup(int clickX);
    void SetPushed(bool pushed);
    void EndHotTracking();

    CEditNum& owner_;
    bool hot_ = false;
    bool pressed_ = false;
    HWND popupHandle_ = nullptr;
    CEditNumPopup* popup_ = nullptr;
};

class CEditNumPopup : public ui::CWindow {
public:
    CEditNumPopup(CEditNum& owner, double minimum, double maximum, double value, int sliderMode)
        : owner_(owner), minimum_(minimum), maximum_(maximum), value_(value), sliderMode_(sliderMode) {}
    double Value() const { return value_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Track();
    void Paint();

    CEditNum& owner_;
    double minimum_;
    double maximum_;
    double value_;
    int sliderMode_;
};

class CEditNum : public ui::CWindow {
public:
    CEditNum();
    ~CEditNum() override;

    bool CreateFromItem(int itemId, HWND parent, double minimum, double maximum, double value, int format,
                        int sliderMode, int popupWidth, int commitDelay, bool withButton, bool notify);
    bool CreateFromItemInt(int itemId, HWND parent, int minimum, int maximum, int value, int format,
                           int sliderMode, int popupWidth, int commitDelay, bool withButton, bool notify);

    void SetValue(double value, bool force, bool notify);
    void SetIntValue(int value, bool force, bool notify) { SetValue(value, force, notify); }
    // The typed number clamped and stored; the stored value while the box holds no number.
    double GetValue();
    int GetIntValue() { return static_cast<int>(GetValue()); }
    void SetRange(double minimum, double maximum);
    void SetIntRange(int minimum, int maximum) { SetRange(minimum, maximum); }
    double ClampValue(double value) const { return ClampNumber(value, minimum_, maximum_); }
    double ParseText(std::optional<std::wstring> text = std::nullopt) const;
    std::wstring FormatValue(double value) const;
    void SetFormat(int index) { format_.SetFormat(index); }
    const CNumberFormat& Format() const { return format_; }
    // Whether the edit's text holds a number at all.
    bool HoldsNumber() const;
    // The commit timer's delay for the edit's text: the commit delay for a complete number, a
    // longer one for a partly typed number, 0 (no commit by a pause) for none.
    int CommitDelayForText() const;

    // The control, its edit, its drop button and its popup are its own windows; any other is foreign.
    bool IsForeignWindow(HWND window) const;
    // WM_COMMAND with `code` to the parent.
    void Notify(int code);

    HWND EditWindow() const { return edit_->Handle(); }
    HWND ButtonWindow() const { return button_->Handle(); }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    int SliderMode() const { return sliderMode_; }
    int PopupWidth() const { return popupWidth_; }
    int CommitDelay() const { return commitDelay_; }
    CEditNumButton& Button() { return *button_; }
    HWND ToolTipWindow() const { return tooltips_.Handle(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Layout();
    void Paint();
    // The tooltip's text for the control: the parent's answer to TTN_GETDISPINFO with the control's id.
    std::wstring AskParentForTip();
    // TTN_SHOW and TTN_POP go on to the parent with the control's window as the sender's id.
    LRESULT ForwardNotify(LPARAM lparam);

    CNumberFormat format_;
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    int popupWidth_ = kNumEditDefaultPopupWidth;
    int sliderMode_ = 0;
    int id_ = 0;
    int commitDelay_ = 0;
    bool withButton_ = false;
    std::unique_ptr<CEditNumEdit> edit_;
    std::unique_ptr<CEditNumButton> button_;
    ui::CToolTips tooltips_;
};

// The process-wide theme flag of the number edits: set by each construction once UxTheme is
// loaded (the first also needs the "COMBOBOX" theme to open), cleared when a drop button had to
// be drawn without a theme.
bool NumberEditThemed();
// The drop button's face (2 hot, 3 pressed, 4 disabled, 1 normal).
void DrawDropButton(HDC dc, int state, const RECT& rect);
