// The main dialog's preview view: the image view with a zoom tool and a pan tool, and the preview
// requests. Every paint records the visible image area as the command's requested rectangle; when
// that area is not processed yet, a preview is asked of the settings panel (message 0x402) 200 ms
// after the last such paint, never while the final pass is pending. Panning shows the original
// while the button is held. The decisions live in tool_view_commands.h and preview_request.h.
// The owner sets itself (SetOwner) and the image source before the first paint and outlives the
// window; toolbar and accelerator commands reach the view through HandleCommand.
// Made by name ("CToolView") through platform::CFactory<CImageView> once
// RegisterToolView has run.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/win32/image_view.h"
#include "framework/dialogs/tool_view_commands.h"
#include "framework/dialogs/win32/tool_view_owner.h"

class CToolView : public CImageView {
public:
    CToolView();
    ~CToolView() override;

    void SetOwner(IToolViewOwner* owner) { owner_ = owner; }
    IToolViewOwner* Owner() const { return owner_; }
    int32_t CurrentTool() const { return tool_; }

    // Commands 32773 (zoom in) and 32775 (zoom out), which zoom about the cursor while it is over
    // the view and about the view's centre otherwise, and the tool commands 32776..33776; false
    // for any other id.
    bool HandleCommand(int32_t id);
    // The check state of a tool command's button: checked exactly when it is the current tool.
    bool IsToolChecked(int32_t id) const { return id == tool_; }
    // Whether the preview timer is armed now.
    bool IsPreviewTimerArmed() const { return timer_ != 0; }

protected:
    void OnDraw(HDC dc) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void RunMouseAction(EViewMouseAction action, POINT point);
    // The cursor in client coordinates while this window is under it.
    std::optional<IntPoint> CursorOverView() const;
    void PanLoop(POINT start);
    void KillPreviewTimer();
    void SendToPanel(UINT message) const;

    int32_t tool_ = kToolPan;
    HCURSOR zoomCursor_ = nullptr;  // the module's own: never destroyed
    HCURSOR panCursor_ = nullptr;
    IToolViewOwner* owner_ = nullptr;
    UINT_PTR timer_ = 0;
};

// Makes "CToolView" known to platform::CFactory<CImageView>; later calls do nothing.
void RegisterToolView();
