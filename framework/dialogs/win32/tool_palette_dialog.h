// The tool palette (template 116): a narrow floating strip of six picture buttons, one per editing
// tool, exactly one of them checked. A click checks the clicked tool, unchecks the others and
// names its command to the owner; the initial choice (the eraser) is not reported. The palette
// shows only once it has an owner. The tools and the rule are tool_palette.h's.
#pragma once

#include <array>
#include <cstdint>

#include "controls/win32/image_button.h"
#include "framework/dialogs/tool_palette.h"
#include "ui/dialog.h"

class IToolPaletteOwner {
public:
    virtual ~IToolPaletteOwner() = default;
    virtual void OnToolChosen(int32_t command) = 0;
};

class CToolPalette final : public ui::CDialog {
public:
    CToolPalette() = default;
    // A modeless palette's window goes with it.
    ~CToolPalette() override { Destroy(); }

    void SetOwner(IToolPaletteOwner* owner) { owner_ = owner; }
    // Creates the palette over `parent` (null: none) and shows it; false, and no window, while it
    // has no owner or when the window is not made.
    bool Create(HWND parent);
    const CToolPaletteState& State() const { return state_; }
    // The button of row `tool` of kPaletteTools; its IsChecked is the check mark it draws.
    const CImageButton& Button(std::size_t tool) const { return buttons_[tool]; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    IToolPaletteOwner* owner_ = nullptr;
    CToolPaletteState state_;
    std::array<CImageButton, kPaletteTools.size()> buttons_;
};
