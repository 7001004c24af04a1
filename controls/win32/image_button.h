// A flat button that shows a picture with alpha from the module's PNG art, laid over the button's
// face (on the parent's real background) with an opacity that follows its state, and an optional
// tooltip that shows 500 ms after the cursor comes in. Without a picture it draws as a flat button.
#pragma once

#include <string>

#include "controls/win32/flat_button.h"
#include "controls/win32/tooltip.h"
#include "imagecore/image/image_buffer.h"

inline constexpr UINT_PTR kToolTipTimer = 1;  // ID_TIMER_TOOLTIP
inline constexpr UINT kToolTipDelay = 500;    // milliseconds

class CImageButton : public CFlatButton {
public:
    CImageButton();

    // 0, or 201 when the module has no such PNG (the picture is then empty), or the decoder's error.
    int32_t LoadImage(uint32_t resourceId);
    // Sizes the button to the picture plus the margins, keeping its top-left corner.
    void SizeToImage();
    void SetTooltip(const std::wstring& text);
    void SetFrameStyle(int32_t style) { frameStyle_ = style; }
    const CImageBuffer& Picture() const { return picture_; }
    const CToolTipWnd& ToolTip() const { return tooltip_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    void OnToolTipTimer();
    void DrawPicture(HDC dc, HBITMAP bitmap, const IntRect& client, EButtonState state);

    CImageBuffer picture_;
    CImageBuffer alternate_;
    int marginX_ = 4;
    int marginY_ = 4;
    std::wstring tooltipText_;
    bool tooltipEnabled_ = false;
    bool timerRunning_ = false;
    CToolTipWnd tooltip_;
    int32_t frameStyle_ = keFramePushButton;
};
