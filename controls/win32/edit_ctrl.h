// The skinned numeric edit (group type 1002): it keeps the dialog's own EDIT item and subclasses
// it, takes only the characters of a number in the user's locale, commits the typed number to its
// value 500 ms after the last change (and before a step of the arrow keys or the wheel), and paints
// a thin frame in the colour of its visual state. Up lowers and Down raises the value by a step.
#pragma once

#include <string>

#include "controls/edit/skin_edit_logic.h"
#include "controls/win32/skin_ctrl.h"

namespace controls {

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

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnReflected(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

private:
    void SetText(const std::wstring& text);
    void DrawFrame();
    void ReadColours();

    CSkinEditLogic logic_;
    int commitDelay_ = kEditCommitDelay;
    EditLocale locale_;
    EditFrameColours frame_{};
    COLORREF face_ = 0;
    int edgeX_ = 0;
    int edgeY_ = 0;
    int vScroll_ = 0;
    int hScroll_ = 0;
    bool scrollRight_ = true;
};

}  // namespace controls
