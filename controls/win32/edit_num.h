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

namespace controls {

inline constexpr int kNumEditEditId = 1029;
inline constexpr int kNumEditButtonId = 1031;
inline constexpr UINT_PTR kCommitTimer = 25;  // ID_TIMER_COMMIT

class CEditNum;

class CEditNumEdit : public ui::CWindow {
public:
    explicit CEditNumEdit(CEditNum& owner);
    bool armed = true;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void OnEditChange();
    void OnTimer(UINT_PTR id);
    bool AcceptsChar(wchar_t character) const;

    CEditNum& m_owner;
    bool m_suppress_next_change = true;
    NumberEditLocale m_locale;
};

class CEditNumPopup;

class CEditNumButton : public ui::CWindow {
public:
    explicit CEditNumButton(CEditNum& owner) : m_owner(owner) {}
    ~CEditNumButton() override;
    bool pressed = false;
    HWND popup_handle = nullptr;
    CEditNumPopup* popup = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void OpenPopup(int click_x);
    void SetPushed(bool pushed);
    void EndHotTracking();

    CEditNum& m_owner;
    bool m_hot = false;
};

class CEditNumPopup : public ui::CWindow {
public:
    CEditNumPopup(CEditNum& owner, double minimum, double maximum, double value, int slider_mode)
        : m_owner(owner), m_minimum(minimum), m_maximum(maximum), m_value(value), m_slider_mode(slider_mode) {}
    double Value() const { return m_value; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Track();
    void Paint();

    CEditNum& m_owner;
    double m_minimum;
    double m_maximum;
    double m_value;
    int m_slider_mode;
};

class CEditNum : public ui::CWindow {
public:
    CEditNum();
    ~CEditNum() override;

    bool CreateFromItem(int item_id, HWND parent, double minimum, double maximum, double value, int format,
                        int slider_mode, int popup_width, int commit_delay, bool with_button, bool notify);
    bool CreateFromItemInt(int item_id, HWND parent, int minimum, int maximum, int value, int format,
                           int slider_mode, int popup_width, int commit_delay, bool with_button, bool notify);

    void SetValue(double value, bool force, bool notify);
    void SetIntValue(int value, bool force, bool notify) { SetValue(value, force, notify); }
    // The typed number clamped and stored; the stored value while the box holds no number.
    double GetValue();
    int GetIntValue() { return static_cast<int>(GetValue()); }
    void SetRange(double minimum, double maximum);
    void SetIntRange(int minimum, int maximum) { SetRange(minimum, maximum); }
    double ClampValue(double value) const { return ClampNumber(value, m_minimum, m_maximum); }
    double ParseText(std::optional<std::wstring> text = std::nullopt) const;
    std::wstring FormatValue(double value) const;
    void SetFormat(int index) { m_format.SetFormat(index); }
    const CNumberFormat& Format() const { return m_format; }
    // Whether the edit's text holds a number at all.
    bool HoldsNumber() const;
    // The commit timer's delay for the edit's text: the commit delay for a complete number, a
    // longer one for a partly typed number, 0 (no commit by a pause) for none.
    int CommitDelayForText() const;

    // The control, its edit, its drop button and its popup are its own windows; any other is foreign.
    bool IsForeignWindow(HWND window) const;
    // WM_COMMAND with `code` to the parent.
    void Notify(int code);

    HWND EditWindow() const { return m_edit->Handle(); }
    HWND ButtonWindow() const { return m_button->Handle(); }
    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    int SliderMode() const { return m_slider_mode; }
    int PopupWidth() const { return m_popup_width; }
    int CommitDelay() const { return m_commit_delay; }
    CEditNumButton& Button() { return *m_button; }
    HWND ToolTipWindow() const { return m_tooltips.Handle(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Layout();
    void Paint();
    // The tooltip's text for the control: the parent's answer to TTN_GETDISPINFO with the control's id.
    std::wstring AskParentForTip();
    // TTN_SHOW and TTN_POP go on to the parent with the control's window as the sender's id.
    LRESULT ForwardNotify(LPARAM lparam);

    CNumberFormat m_format;
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    int m_popup_width = kNumEditDefaultPopupWidth;
    int m_slider_mode = 0;
    int m_id = 0;
    int m_commit_delay = 0;
    bool m_with_button = false;
    std::unique_ptr<CEditNumEdit> m_edit;
    std::unique_ptr<CEditNumButton> m_button;
    ui::CToolTips m_tooltips;
};

// The process-wide theme flag of the number edits: set by each construction once UxTheme is
// loaded (the first also needs the "COMBOBOX" theme to open), cleared when a drop button had to
// be drawn without a theme.
bool NumberEditThemed();
// The drop button's face (2 hot, 3 pressed, 4 disabled, 1 normal).
void DrawDropButton(HDC dc, int state, const RECT& rect);

}  // namespace controls
