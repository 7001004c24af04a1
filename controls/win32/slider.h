// The skinned horizontal slider: a group member (type 1001) drawn from the slider skin through
// drawing buffers, moved by dragging, the wheel and the keys of the slider table; every change is
// redrawn and reported to the group. Its height is always its preferred height.
#pragma once

#include <optional>

#include "controls/skin/skin_components.h"
#include "controls/slider/slider_geometry.h"
#include "controls/win32/skin_window.h"

class CSSliderCtrl : public CSSkinCtrl {
public:
    CSSliderCtrl();

    ControlSize GetPreferredSize() override;
    void Draw(HDC dc) override;
    void Redraw() override;

    double ValueToPos(double value) const;
    double PosToValue(double x) const;
    TrackSpan GetTrackSpan() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    const CSSliderCtrlSkin* Skin() const;
    bool Highlighted() { return UsesHighlightedArt(GetVisualState()); }
    const SliderStateArt& Art(bool highlighted) const;
    const SliderMetrics& Metrics(bool highlighted) const { return highlighted ? highMetrics_ : normalMetrics_; }
    int32_t Width() const;
    IntRect ThumbRect();
    void MoveTo(int32_t x);
    void Changed();

    SliderStateArt defaultArt_;
    SliderMetrics normalMetrics_;
    SliderMetrics highMetrics_;
    int32_t pageStep_ = kSliderPageStep;
    int32_t grabOffset_ = 0;
    bool dragging_ = false;
    std::optional<IntRect> lastThumb_;
};
