// A static group frame with rounded, anti-aliased corners and its caption in one of four places
// (EFrameOrientation). It is attached to an existing dialog item, whose text becomes the caption
// and is cleared on the item so that the system draws none. PaintGroupFrame draws it into any
// context, so that it can be looked at without a window.
#pragma once

#include <string>

#include "controls/buttons/group_frame_geometry.h"
#include "imagecore/geometry/rect.h"
#include "ui/window.h"

struct GroupFrameStyle {
    int32_t orientation = keCaptionTopLeft;
    COLORREF fill = 0;
    COLORREF line = 0;
    int32_t radius = kFrameRadius;
};

// The button face and the darkened button shadow.
GroupFrameStyle DefaultGroupFrameStyle();
void PaintGroupFrame(HDC dc, const IntRect& client, const GroupFrameStyle& style, const std::wstring& caption);

class CGroupFrame : public ui::CWindow {
public:
    bool Attach(HWND dialog, int id);
    GroupFrameStyle& Style() { return style_; }
    const std::wstring& Caption() const { return caption_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    GroupFrameStyle style_ = DefaultGroupFrameStyle();
    std::wstring caption_;
};
