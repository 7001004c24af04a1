#include "controls/slider/slider_geometry.h"

#include <algorithm>
#include <cstdlib>

SliderMetrics ComputeSliderMetrics(const SliderStateArt& art) {
    const SliderTrackArt& t = art.track;
    const SliderThumbArt& h = art.thumb;
    SliderMetrics m;
    m.left = std::max(t.leftInset, h.centreX + h.active.left);
    m.top = t.topInset - std::min(0, h.verticalOffset);
    m.right = std::max(t.rightInset, h.width - h.active.right + h.centreX);
    m.bottom = t.bottomInset - std::min(0, t.left.height - h.height - h.verticalOffset);
    m.thumbWidth = h.active.right - h.active.left;
    m.thumbCentreX = h.centreX;
    return m;
}

SliderSize SliderPreferredSize(const SliderStateArt& normal, const SliderStateArt& highlighted) {
    SliderSize size;
    for (const SliderStateArt* art : {&normal, &highlighted}) {
        const SliderMetrics m = ComputeSliderMetrics(*art);
        const SliderTrackArt& t = art->track;
        size.width = std::max(size.width, t.left.width + t.right.width + (m.left - t.leftInset) + (m.right - t.rightInset));
        size.height = std::max(size.height, t.left.height + (m.top - t.topInset) + (m.bottom - t.bottomInset));
    }
    return size;
}

TrackSpan SliderTrackSpan(const SliderMetrics& m, int32_t controlWidth) {
    return {m.thumbWidth / 2 - m.thumbCentreX + m.left, controlWidth + m.thumbCentreX - m.thumbWidth / 2 - m.right};
}

double SliderValueToPos(const CValueModel& model, const TrackSpan& span, double value) {
    const double v = model.Clamp(value);
    return span.first + (span.last - span.first) * (v - model.GetMinimum()) / (model.GetMaximum() - model.GetMinimum());
}

double SliderPosToValue(const CValueModel& model, const TrackSpan& span, double x) {
    const double clamped = std::clamp(x, static_cast<double>(span.first), static_cast<double>(std::max(span.first, span.last)));
    const double width = span.last - span.first;
    if (width <= 0) return model.GetMinimum();
    return model.GetMinimum() + (model.GetMaximum() - model.GetMinimum()) * (clamped - span.first) / width;
}

IntRect SliderTrackRect(const SliderMetrics& m, const SliderTrackArt& t, int32_t controlWidth) {
    const int32_t x = m.left - t.leftInset;
    const int32_t y = m.top - t.topInset;
    const int32_t width = t.leftInset + controlWidth + t.rightInset - m.right - m.left;
    return {x, y, x + width, y + t.left.height};
}

IntRect SliderThumbRect(const SliderMetrics& m, const SliderStateArt& art, double position) {
    const SliderThumbArt& h = art.thumb;
    const int32_t x = static_cast<int32_t>(position) - h.active.left - h.centreX;
    const int32_t y = m.top + h.verticalOffset - art.track.topInset;
    return {x, y, x + h.width, y + h.height};
}

std::optional<double> SliderKeyValue(const CValueModel& model, int32_t key, int32_t pageStep) {
    const double page = (model.GetMaximum() - model.GetMinimum()) * pageStep * 0.01;
    switch (key) {
        case keKeyPageUp: return model.GetValue() - page;
        case keKeyPageDown: return model.GetValue() + page;
        case keKeyEnd: return model.GetMaximum();
        case keKeyHome: return model.GetMinimum();
        case keKeyLeft:
        case keKeyUp: return model.GetPrevValue();
        case keKeyRight:
        case keKeyDown: return model.GetNextValue();
        default: return std::nullopt;
    }
}

int32_t SliderGrabOffset(int32_t x, double thumbPosition, int32_t thumbWidth) {
    const int32_t distance = x - static_cast<int32_t>(thumbPosition);
    return std::abs(distance) > thumbWidth / 2 ? 0 : distance;
}

bool SliderDragMoves(int32_t x, int32_t grabOffset, double thumbPosition) {
    return static_cast<int32_t>(thumbPosition) != x - grabOffset;
}

SliderRepaint SliderThumbRepaint(const std::optional<IntRect>& last, const IntRect& next) {
    SliderRepaint repaint;
    repaint.remembered = next;
    if (!last) {
        repaint.wholeControl = true;
        return repaint;
    }
    IntRect overlap;
    if (!IntersectIntRects(overlap, *last, next)) {
        repaint.rects = {*last, next};
        return repaint;
    }
    const IntRect both{std::min(last->left, next.left), std::min(last->top, next.top), std::max(last->right, next.right),
                       std::max(last->bottom, next.bottom)};
    repaint.rects = {both};
    repaint.remembered = both;
    return repaint;
}
