// The pattern-location popup (template 3015): a borderless window with a thumbnail of the whole
// image and a marker for the pattern, opened with the marker under the cursor and on the monitor's
// work area. It follows the mouse while the button is held and ends with OK on its release, the
// pattern moved to where the marker stands. The drag starts from its first paint, once, so that a
// repaint during the drag does not end it. Dialog thread only.
#pragma once

#include "imagecore/image/image_buffer.h"
#include "plugin/panel/pattern_geometry.h"
#include "ui/dialog.h"

class CPatternDialog : public ui::CDialog {
public:
    void SetImage(CImageBuffer* image);
    // Fitted into the image's bounds when they are not empty.
    void SetRect(const IntRect& rect);
    const IntRect& GetRect() const { return pattern_; }
    int Run(HWND owner);

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void Paint();
    void InvertMarker(HDC dc) const;
    // The button is down at `point`: the marker follows the mouse until a button message.
    void TrackMarker(IntPoint point);

    CImageBuffer* source_ = nullptr;
    IntRect bounds_;
    IntRect pattern_;
    CImageBuffer thumbnail_;
    ThumbnailSize thumbnailSize_;
    IntRect marker_;
    CPatternDragStart dragStart_;
};
