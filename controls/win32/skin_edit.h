// The skinned numeric edit (group type 1002): it keeps the dialog's own EDIT item and subclasses
// it, takes only the characters of a number in the user's locale, commits the typed number to its
// value 500 ms after the last change (1.5 s while the number is only partly typed, never by a
// pause while the box is empty), when the focus moves on within the dialog, and before a step of
// the arrow keys, Page Up or Down or the wheel; an emptied box gets its value back at its commit.
// It paints a thin frame in the colour of its visual state. Up raises and Down lowers the value by
// a step, Page Up and Page Down by ten; Enter, Esc and the mnemonics are the dialog's.
#pragma once

#include <string>

#include "controls/edit/skin_edit_logic.h"
#include "controls/win32/skin_window.h"

class CSEditCtrl : public CSSkinCtrl {
public:
    CSEditCtrl();

    bool CreateInPlace(int32_t controlId, IGroupParent* parent) override;
    // The value as text; rewritten (caret at the end) only when it differs.
    void UpdateText();
    void Redraw() override { UpdateText(); }
    void Draw(HDC dc) override;
    double ParseText() const { return ParseLeadingNumber(Text()); }
    std::wstring Text() const;
    // Commits the typed text now (an empty box gets its value back); the group hears of a change.
    void Commit();

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void SetText(const std::wstring& text);
    bool SameTopLevel(HWND other) const;
    void DrawFrame();
    void ReadColours();

    CSkinEditLogic logic_;
    EditLocale locale_;
    EditFrameColours frame_{};
    COLORREF face_ = 0;
    int edgeX_ = 0;
    int edgeY_ = 0;
    int vScroll_ = 0;
    int hScroll_ = 0;
    bool scrollRight_ = true;
};
