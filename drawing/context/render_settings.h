// The pen and render-quality records that the geometric stages read: how wide a stroke is, how its
// joins and ends look, how it is dashed, and how finely paths are flattened and sampled. Plain
// values; the engine-wide default quality record is set when the module loads and only read after.
#pragma once

#include <cstdint>
#include <vector>

struct LineEndStyle {
    int32_t kind = 0;  // 0 butt .. 14 diamond, as the stroker draws them
    double scaleX = 1.0;
    double scaleY = 1.0;
};

// Line-end entries: the sub-path's own start and end, then the ends that dashing makes inside it.
enum ELineEndEntry : int32_t { keEndSubpathStart = 0, keEndSubpathEnd = 1, keEndDashStart = 2, keEndDashEnd = 3 };
enum ELineJoin : int32_t { keJoinMiter = 0, keJoinRound = 1, keJoinBevel = 2 };

struct PenSettings {
    int32_t lineJoin = keJoinMiter;
    LineEndStyle lineEnds[4];
    double width = 1.0;
    bool deviceUnits = false;  // width measured in device space rather than user space
    double miterLimit = 8.0;
    std::vector<double> dashes;  // empty: no dashes
    double dashOffset = 0.0;
};

// A dash pattern the dash stage can walk: entries finite and not negative, with a sum above the
// geometry tolerance.
// Any other pattern is stroked solid.
bool IsDashPatternUsable(const PenSettings& pen);

struct RenderQuality {
    int32_t antialiasMode = 2;   // how sub-pixel coverage becomes alpha; 1 forces supersampling 4
    int32_t supersampling = 8;   // 1..8 sub-pixels per pixel along each axis
    int32_t thinLines = 1;       // allows one-pixel hairline strokes
    double flatness = 0.05;      // a squared distance
    int32_t scanOption = 0;      // non-zero: fills use the even-odd rule
    bool glyphBitmaps = true;
    int32_t glyphBitmapLimit = 1000000;
};

const RenderQuality& GetDefaultRenderQuality();
