// The stroker: turns one polyline into the outline of its stroke, a polygon that the scan converter
// fills with the non-zero rule. CStrokeOutline is an iterator that makes the outline step by step:
// each step adds one join (miter with limit, round, bevel) or one line end (fifteen kinds) into a
// small segment buffer. Outline points stay in the polyline's own space; the transform only travels
// with the elements. CHairlineStage passes a flattened path through unchanged for one-pixel strokes.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/path.h"

enum ELineEndKind : int32_t {
    keLineEndButt = 0,
    keLineEndSquare = 1,
    keLineEndRound = 2,
    keLineEndTriangle = 3,
    keLineEndSteppedTriangle = 4,
    keLineEndCurvedPoint = 5,
    keLineEndShoulderedPoint = 6,
    keLineEndOrnament = 7,
    keLineEndRoundedPoint = 8,
    keLineEndTaper = 9,
    keLineEndProngs = 10,
    keLineEndNotched = 11,
    keLineEndBall = 12,
    keLineEndRoundedNotched = 13,
    keLineEndDiamond = 14,
};

// Slots of the largest line end, and of a join.
inline constexpr int kLineEndSlots = 18;
inline constexpr int kJoinSlots = 4;

// The join at vertex index (direction +1 on the way out, -1 on the way back); answers its point count:
// 1 a miter tip, 2 a bevel, 4 a round join (start, vertex, radii, end), 0 none.
int32_t StrokeJoin(int32_t index, int32_t count, int32_t direction, DoublePoint record[kJoinSlots], double w,
                   const PenSettings& pen, const DoublePoint* points);
// The line end of entry `entry` at the end point `end` whose neighbour on the line is `neighbour`;
// answers the slot count (0: nothing to draw).
int32_t StrokeLineEndAt(int32_t entry, const DoublePoint& end, const DoublePoint& neighbour,
                        DoublePoint record[kLineEndSlots], double w, const PenSettings& pen);
DoublePoint RotateOffset(const DoublePoint& base, const DoublePoint& offset, double angle);
// Reshapes the two controls around a corner so that the curve has one tangent through it.
void SmoothCapCurve(const DoublePoint& anchor, DoublePoint& first, DoublePoint& second);

// points: the polyline (at least 2 points open, 3 closed; fewer give no outline). A one-point
// polyline with a dot direction is a zero-length piece: its line ends face that direction, so that
// round and square ends draw a dot.
IPathIterator* CreateStrokeOutline(std::vector<DoublePoint> points, int32_t subpath, bool closed,
                                   const PenSettings& pen, int32_t startEntry, int32_t endEntry,
                                   const CMatrix3* transform, const DoublePoint* dotDirection = nullptr);

// Rewinds the source; adopt takes over the caller's reference, else the stage takes its own.
IPathIterator* CreateHairlineStage(IPathIterator* source, bool adopt);
