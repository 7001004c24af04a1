// The iterator stages that turn a path into what the rasteriser needs, and the chain a stroke is
// built from: transform, flatten, dash, sub-path filter and stroke. Each stage reads another
// iterator, is counted through its own reference, and hands out batches that stay valid until its
// next call. A stage that adopts takes over the caller's reference on its source; otherwise it takes
// its own (or, for the transform and filter stages, borrows the source, which must then outlive it).
// A pipeline belongs to one thread: the flatten stage swaps the engine-wide default flatness.
#pragma once

#include <cstdint>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/path.h"

// Path modes of a fill or stroke: 0 fill, 1 stroke, 2 hairline fill, 3 hairline stroke (drawn as
// the outline alone).
enum EPathMode : int32_t { kePathFill = 0, kePathStroke = 1, kePathHairlineFill = 2, kePathHairlineStroke = 3 };

// Elements mapped through the transform; arcs become cubic pieces.
IPathIterator* CreateTransformStage(IPathIterator* source, const CMatrix3* transform, bool adopt);
// Curves and arcs replaced by lines that stay in the source's space; the transform only steers
// how finely they are cut.
IPathIterator* CreateFlattenStage(IPathIterator* source, double flatness, const CMatrix3* transform, bool adopt);
// Cuts a flattened path into dashes (a move, then lines), restarting the pattern for every sub-path;
// zero entries give zero-length dashes. The stage keeps its own copy of the pattern. A pattern that
// IsDashPatternUsable refuses, or one that would cut the path into millions of pieces, leaves the
// path solid.
IPathIterator* CreateDashStage(IPathIterator* source, const PenSettings& pen, bool adopt);
// Takes a reference on the source; answers a filter that drops hidden sub-paths when wanted and one is
// hidden, else the source itself. The caller owns one reference on the result.
IPathIterator* AddSubpathFilter(IPathIterator* source, bool wanted);
// Assembles polylines from a flattened source and hands each to the stroker.
IPathIterator* CreateStrokeStage(IPathIterator* source, const PenSettings& pen, const CMatrix3* transform,
                                 int32_t supersampling, bool adopt);
// flatten, then (hairline modes) a hairline stage, or (dash pattern given) dash and stroke.
IPathIterator* BuildStrokePipeline(IPathIterator* source, int32_t pathMode, const PenSettings& pen,
                                   const CMatrix3* transform, double flatness, int32_t supersampling, bool adopt);
bool CanUseHairline(const PenSettings& pen, const RenderQuality& quality, const CMatrix3* transform);
