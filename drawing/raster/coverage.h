// Coverage masks: how much of each device pixel a shape covers, 0..255, delivered to an ISpanSink.
// Three kinds: CPathCoverage over a scan converter, whose sub-pixel spans are filtered down to pixel
// alpha by the anti-aliasing mode (aliased, box, a 4 × 4 tent, cone or Gaussian kernels); the
// analytic CRectCoverage; and CRunCoverage, recorded runs. Masks are counted references and belong to
// one thread at a time; only the kernel cache is shared, under its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/path.h"
#include "drawing/raster/scan_converter.h"
#include "drawing/raster/span_sink.h"
#include "imagecore/geometry/rect.h"

enum EAntialiasMode : int32_t {
    keAntialiasTent = 1,  // needs supersampling 4
    keAntialiasBox = 2,
    keAntialiasCone = 3,
    keAntialiasGaussian = 4,
};

class ICoverage : public CRefCounted {
public:
    // A copy to keep as a clip, or null.
    virtual ICoverage* Clone() = 0;
    virtual bool Render(ISpanSink& sink, int32_t antialiasMode) = 0;
    virtual bool IsResolved() = 0;
    // A recorded copy (path masks only), or null.
    virtual ICoverage* ToRunMask(int32_t antialiasMode) = 0;
    virtual IntRect GetBounds() = 0;
    bool ContainsPoint(int32_t x, int32_t y) { return IntersectsRect({x, y, x + 1, y + 1}); }
    // Moves the mask by whole pixels.
    virtual void Translate(int32_t dx, int32_t dy) = 0;
    virtual bool IntersectsRect(const IntRect& rect) = 0;
};

void ReleaseCoverage(ICoverage* coverage);

// Releases the mask it holds.
struct CoverageReleaser {
    void operator()(ICoverage* coverage) const { ReleaseCoverage(coverage); }
};
using CoverageRef = std::unique_ptr<ICoverage, CoverageReleaser>;

// quality null: the engine's default. A non-zero scan option fills by the even-odd rule. clip null (or
// all zeros): no clip. bounds, when given, receives the part of the path's box inside the clip. Null
// when the path's box is degenerate (outside mode 3), misses the clip, is not finite or lies beyond
// the reach of the sub-pixel grid, or when memory runs out.
ICoverage* CreatePathCoverage(IPathIterator& iterator, int32_t pathMode, const RenderQuality* quality,
                              const IntRect* clip, const CMatrix3* transform, IntRect* bounds, bool mayShare);
// An axis-aligned image of the rectangle gives an analytic mask (not clipped); any other transform a
// path mask.
ICoverage* CreateRectCoverage(const CDoubleRect& rect, const RenderQuality* quality, const IntRect* clip,
                              const CMatrix3* transform, bool mayShare);

// Filters the converter's spans to pixel alpha: factor 1 aliased, else by mode (tent needs factor 4
// and draws nothing otherwise; cone, Gaussian; any other mode the box filter).
void RenderCoverage(CScanConverter& converter, ISpanSink& sink, int32_t antialiasMode);

inline constexpr int kMaxKernelSize = 16;
struct FilterKernel {
    int32_t type = -1;
    int32_t size = 0;
    std::array<uint16_t, kMaxKernelSize * kMaxKernelSize> weights{};  // size × size in row order, sum 65535
};
// A copy of the engine-wide kernel of the type (3 cone, 4 Gaussian, else box) and size (1..16),
// rebuilt under the cache's lock only when the type or size changes.
FilterKernel GetFilterKernel(int32_t type, int32_t size);
