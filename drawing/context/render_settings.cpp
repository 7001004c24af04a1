#include "drawing/context/render_settings.h"

#include <cmath>

#include "imagecore/geometry/rect.h"

bool IsDashPatternUsable(const PenSettings& pen) {
    double sum = 0;
    for (double entry : pen.dashes) {
        if (!std::isfinite(entry) || entry < 0) return false;
        sum += entry;
    }
    // A period within the tolerance of zero would walk the path in steps that make no progress.
    return std::isfinite(sum) && sum > kGeometryTolerance;
}

const RenderQuality& GetDefaultRenderQuality() {
    static const RenderQuality quality;
    return quality;
}
