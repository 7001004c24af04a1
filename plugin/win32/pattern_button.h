// The noise-pattern button of the settings panel (control 3038): an image button that shows the
// panel's pattern image 1:1 in the middle, with a frame and eight handles over it. Dragging a
// handle resizes the frame about the button's centre between 21 and 80 pixels and, on release,
// sends the panel kMsgPatternResized with the frame's size; a press elsewhere sends
// kMsgPatternClicked, whose popup runs before the send returns, and the button is at rest after it.
// The template makes the button large enough for the largest frame with its handles. The
// arithmetic is pattern_geometry's. Dialog thread only.
#pragma once

#include "controls/win32/image_button.h"
#include "imagecore/image/image_buffer.h"
#include "plugin/panel/pattern_geometry.h"

inline constexpr UINT kMsgPatternResized = 0x8100;  // wParam the frame's width, lParam its height
inline constexpr UINT kMsgPatternClicked = 0x8111;

class CPatternButton : public CImageButton {
public:
    // The image shown (the panel's, which outlives the button's window); null shows none.
    void SetPattern(const CImageBuffer* image) { pattern_ = image; }
    // The sample changed: the frame takes the image's size again at the next paint.
    void Recentre() { recentre_ = true; }
    const IntRect& Frame() const { return frame_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    IntPoint ClientCentre() const;
    // The handle under the point becomes the active one, with its sizing cursor; false for none.
    bool HitTest(IntPoint point);
    void DrawFrame(HDC dc);

    const CImageBuffer* pattern_ = nullptr;
    IntRect frame_;
    IntPoint last_;
    IntPoint grabOffset_;
    int activeHandle_ = kNoHandle;
    bool dragging_ = false;
    bool recentre_ = true;
};
