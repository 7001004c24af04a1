// Least-squares fitting of a run of points with a chain of cubic Béziers, splitting where the error
// is largest (after Schneider's method for digitised curves), and CCubicFitStage, a pipeline stage
// that bends a path along a guide by sampling every segment, moving the samples and refitting them.
// Tolerances are squared distances. Plain computation; any thread, one stage per thread.
#pragma once

#include <cstdint>

#include "drawing/geometry/path.h"

class IFitReceiver {
public:
    virtual ~IFitReceiver() = default;
    // One fitted curve; false stops the fit.
    virtual bool AddCurve(const DoublePoint& p0, const DoublePoint& control1, const DoublePoint& control2,
                          const DoublePoint& p3) = 0;
};

// True when every piece reached the receiver. Fewer than two distinct points give nothing (true);
// a point that is not a number fails.
bool FitCubicCurve(IFitReceiver& receiver, const DoublePoint* points, int32_t count, double tolerance);

// A line a path is bent along: a point (x, y) maps to Point() + Normal() × y at the position x.
class IFitGuide {
public:
    virtual ~IFitGuide() = default;
    virtual void SetPosition(double x) = 0;
    virtual DoublePoint Point() = 0;
    virtual DoublePoint Normal() = 0;
};

// The guide must outlive the stage.
IPathIterator* CreateCubicFitStage(IPathIterator* source, IFitGuide& guide, const CMatrix3* transform, bool adopt);
