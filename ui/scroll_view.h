// A child window with scroll bars over content larger than itself. The arithmetic lives in a
// CScrollModel; the window keeps the bars in step with it, scrolls its pixels and paints through
// OnDraw with the viewport origin moved by the scroll position (so OnDraw draws in content
// coordinates). Bars show only while the content is larger than the client area.
#pragma once

#include "ui/scroll_model.h"
#include "ui/window.h"

namespace ui {

class CScrollView : public CWindow {
public:
    // Creates the view as child `id` of `parent`.
    bool Create(HWND parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE, DWORD ex_style = 0);

    void SetScrollSizes(SIZE content, SIZE page = {0, 0}, SIZE line = {0, 0});
    POINT GetScrollPosition() const { return m_model.Position(); }
    void ScrollToPosition(POINT position);
    const CScrollModel& Model() const { return m_model; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Paints the content; `dc` has its viewport origin at minus the scroll position.
    virtual void OnDraw(HDC dc) = 0;
    // Prepares a context for drawing content: moves its viewport origin by the scroll position.
    void PrepareDC(HDC dc) const;
    // The position changed by (dx, dy) through a bar, the wheel or ScrollToPosition.
    virtual void OnScrolled(int, int) {}

private:
    void UpdateBars();
    void MoveBy(POINT before);

    CScrollModel m_model;
    bool m_updating_bars = false;
};

}  // namespace ui
