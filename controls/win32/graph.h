// The response-curve display (group type 1003): the graph skin's background with dotted grid lines
// and an anti-aliased curve whose shape follows the value (a logistic or a Gaussian curve). Nothing
// in the product asks for one; it exists for the type table. It is made in place of a dialog item at
// exactly its preferred size and draws with the skinned controls' base.
#pragma once

#include "controls/skin/skin_components.h"
#include "controls/win32/skin_window.h"

enum ECurveKind : int32_t {
    keCurveLogistic = 0,
    keCurveGaussian = 1,
};

// The curve's height share (0..1) at horizontal offset u from the middle for t = the value's share
// of the range.
double GraphCurve(int32_t kind, double u, double t);

class CSGraphCtrl : public CSSkinCtrl {
public:
    CSGraphCtrl();

    ControlSize GetPreferredSize() override;
    void Draw(HDC dc) override;
    virtual void DrawCurve(CDib32& buffer);
    void SetCurveKind(int32_t kind) { kind_ = kind; }

private:
    const CSGraphCtrlSkin* Skin() const;

    int32_t kind_ = keCurveLogistic;
    uint32_t line_ = 0x3C3C3C;
    CDib32 buffer_;
};
