#include "ui/scroll_model.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

void CScrollModel::Steps(AxisState& axis) const {
    axis.page = axis.page_asked > 0 ? axis.page_asked : std::max(1, axis.content / 10);
    axis.line = axis.line_asked > 0 ? axis.line_asked : std::max(1, axis.page / 10);
}

void CScrollModel::SetSizes(SIZE content, SIZE page, SIZE line) {
    const int contents[2] = {content.cx, content.cy};
    const int pages[2] = {page.cx, page.cy};
    const int lines[2] = {line.cx, line.cy};
    for (int a = 0; a < 2; ++a) {
        AxisState& axis = m_axes[a];
        axis.content = std::max(0, contents[a]);
        axis.page_asked = std::max(0, pages[a]);
        axis.line_asked = std::max(0, lines[a]);
        Steps(axis);
        axis.position = std::clamp(axis.position, 0, Limit(static_cast<Axis>(a)));
    }
}

void CScrollModel::SetViewSize(SIZE view) {
    m_axes[0].view = std::max(0, static_cast<int>(view.cx));
    m_axes[1].view = std::max(0, static_cast<int>(view.cy));
    for (int a = 0; a < 2; ++a) m_axes[a].position = std::clamp(m_axes[a].position, 0, Limit(static_cast<Axis>(a)));
}

int CScrollModel::Limit(Axis axis) const {
    return std::max(0, m_axes[axis].content - m_axes[axis].view);
}

bool CScrollModel::ScrollTo(Axis axis, int position) {
    const int clamped = std::clamp(position, 0, Limit(axis));
    if (clamped == m_axes[axis].position) return false;
    m_axes[axis].position = clamped;
    return true;
}

bool CScrollModel::ScrollTo(POINT position) {
    const bool x = ScrollTo(kHorizontal, position.x);
    const bool y = ScrollTo(kVertical, position.y);
    return x || y;
}

bool CScrollModel::Scroll(Axis axis, int code, int track) {
    const AxisState& state = m_axes[axis];
    switch (code) {
        case SB_LINEUP: return ScrollTo(axis, state.position - state.line);
        case SB_LINEDOWN: return ScrollTo(axis, state.position + state.line);
        case SB_PAGEUP: return ScrollTo(axis, state.position - state.page);
        case SB_PAGEDOWN: return ScrollTo(axis, state.position + state.page);
        case SB_TOP: return ScrollTo(axis, 0);
        case SB_BOTTOM: return ScrollTo(axis, Limit(axis));
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: return ScrollTo(axis, track);
        default: return false;
    }
}

bool CScrollModel::Wheel(int delta, int lines_per_notch) {
    const AxisState& state = m_axes[kVertical];
    int distance = 0;
    if (lines_per_notch < 0) {
        distance = static_cast<int>(static_cast<long long>(delta) * state.page / WHEEL_DELTA);
    } else {
        distance = static_cast<int>(static_cast<long long>(delta) * lines_per_notch * state.line / WHEEL_DELTA);
        distance = std::clamp(distance, -state.page, state.page);
    }
    // Turning away from the user shows what lies above.
    return ScrollTo(kVertical, state.position - distance);
}

SCROLLINFO CScrollModel::BarInfo(Axis axis) const {
    const AxisState& state = m_axes[axis];
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = std::max(0, state.content - 1);
    info.nPage = static_cast<UINT>(state.view);
    info.nPos = state.position;
    return info;
}

}  // namespace ui
