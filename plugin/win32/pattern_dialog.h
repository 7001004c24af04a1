// The pattern-location popup (template 3015): a borderless window with a thumbnail of the whole
// image and a marker for the pattern, opened on a press of the pattern button with the marker under
// the cursor and on the monitor's work area. It holds the mouse capture from its start, so that the
// release of that press comes to it however quickly it follows; what the mouse and the keys do is
// CPatternPopupState's. It ends with OK when the pattern moved to where the marker stands, and with
// Cancel when it closed with nothing changed. Dialog thread only.
#pragma once

#include "imagecore/image/image_buffer.h"
#include "plugin/panel/pattern_geometry.h"
#include "plugin/panel/pattern_popup.h"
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
    // Enter and Esc, which the dialog keys make IDOK and IDCANCEL: both close with nothing changed.
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    void Paint();
    void DrawMarker(HDC dc) const;
    void Act(EPatternPopupAction action, IntPoint point);
    bool OnThumbnail(IntPoint point) const;

    CImageBuffer* source_ = nullptr;
    IntRect bounds_;
    IntRect pattern_;
    CImageBuffer thumbnail_;
    ThumbnailSize thumbnailSize_;
    IntRect marker_;
    CPatternPopupState state_{{0, 0}, {0, 0}};
};
