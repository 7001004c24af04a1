// The arithmetic of a scrolling view, without a window: the size of the content, the size of the
// view onto it, the scroll position, and the steps of a page and a line, for each axis.
// The position always lies in [0, max(0, content - view)]; every change clamps it. A page step of 0
// means a tenth of the content, a line step of 0 a tenth of the page step (at least 1 either way).
#pragma once

#include <windows.h>

namespace ui {

class CScrollModel {
public:
    enum Axis { kHorizontal = 0, kVertical = 1 };

    // The content size and the steps (0: the defaults above). Keeps the position where it fits.
    void SetSizes(SIZE content, SIZE page = {0, 0}, SIZE line = {0, 0});
    // The client area's size; the position is clamped to it.
    void SetViewSize(SIZE view);

    SIZE Content() const { return {m_axes[0].content, m_axes[1].content}; }
    SIZE View() const { return {m_axes[0].view, m_axes[1].view}; }
    POINT Position() const { return {m_axes[0].position, m_axes[1].position}; }
    int Position(Axis axis) const { return m_axes[axis].position; }
    int Page(Axis axis) const { return m_axes[axis].page; }
    int Line(Axis axis) const { return m_axes[axis].line; }
    // The largest position: 0 when the content fits the view.
    int Limit(Axis axis) const;
    // The axis needs a scroll bar: the content is larger than the view.
    bool NeedsBar(Axis axis) const { return Limit(axis) > 0; }

    // Moves to `position`, clamped; true when the position changed.
    bool ScrollTo(POINT position);
    bool ScrollTo(Axis axis, int position);
    // A scroll-bar request (SB_LINEUP, SB_PAGEDOWN, SB_THUMBTRACK with its `track` position, ...);
    // true when the position changed. SB_ENDSCROLL and unknown codes change nothing.
    bool Scroll(Axis axis, int code, int track = 0);
    // A wheel turn of `delta` (WHEEL_DELTA a notch, positive away from the user) scrolls vertically
    // by `lines_per_notch` lines a notch, but never more than a page; a negative `lines_per_notch`
    // (WHEEL_PAGESCROLL) turns a page a notch. True when the position changed.
    bool Wheel(int delta, int lines_per_notch);

    // The viewport origin that paints the content at the scroll position: minus the position.
    POINT PaintOrigin() const { return {-m_axes[0].position, -m_axes[1].position}; }
    // The scroll bar's state: range 0 .. content - 1, page = view size, position.
    SCROLLINFO BarInfo(Axis axis) const;

private:
    struct AxisState {
        int content = 0;
        int view = 0;
        int position = 0;
        int page = 1;
        int line = 1;
        int page_asked = 0;
        int line_asked = 0;
    };
    void Steps(AxisState& axis) const;

    AxisState m_axes[2];
};

}  // namespace ui
