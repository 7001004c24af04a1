// Curve mathematics of the drawing engine: conversions between lines and Bézier curves, halving,
// sampling, flatness tests, recursive flattening into a sink, and the elliptical arc in end-point
// form with its conversion to cubic pieces. Flatness tolerances are squared distances, judged in the
// space of the transform when one is given. Pure functions; any thread.
#pragma once

#include <cstdint>

#include "drawing/geometry/path.h"

inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr double kHalfPi = 1.570796326794895;
inline constexpr double kDegreesToRadians = 0.017453292519943278;
// The depth past which a curve is taken as flat: at most 2^10 lines a curve.
inline constexpr int kMaxFlattenDepth = 9;
// A sweep of at most a full turn gives four quarter-turn pieces; one more absorbs rounding.
inline constexpr int kMaxArcPieces = 5;

void LineToCubic(DoublePoint out[4], const DoublePoint& p0, const DoublePoint& p3);
void QuadraticToCubic(DoublePoint out[4], const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2);
// The two halves at t = 0.5, sharing the middle point: five and seven points.
void SplitQuadratic(DoublePoint out[5], const DoublePoint in[3]);
void SplitCubic(DoublePoint out[7], const DoublePoint in[4]);
// n points at t = 0, step, 2·step, ...; a step within the tolerance of 0 becomes 1/(n − 1).
void SampleCubic(DoublePoint* out, int32_t n, const DoublePoint cubic[4], double step);

bool IsQuadraticFlat(const DoublePoint quadratic[3], const CMatrix3* transform, double tolerance);
bool IsCubicFlat(const DoublePoint cubic[4], const CMatrix3* transform, double tolerance);

// Into sink.LineTo (with the transform); false as soon as the sink refuses a line.
bool FlattenQuadratic(IPathSink& sink, const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2,
                      const CMatrix3* transform, double tolerance);
bool FlattenCubic(IPathSink& sink, const DoublePoint& p0, const DoublePoint& p1, const DoublePoint& p2,
                  const DoublePoint& p3, const CMatrix3* transform, double tolerance);

// An arc as a stretch of the unit circle: start angle, signed sweep, and the matrix that maps the
// unit circle to user space.
struct ArcGeometry {
    double startAngle = 0;
    double sweep = 0;
    CMatrix3 matrix;
};

// False when the arc has no centre: its end is its start, or the radii cannot reach.
bool ArcEndpointToCentre(ArcGeometry& out, const DoublePoint& current, const DoublePoint& end,
                         const DoublePoint& radii, double rotationDegrees, bool large, bool sweep);
// Pieces of at most a quarter turn, four points each, into out (room for kMaxArcPieces × 4).
int32_t ArcToCubicPieces(DoublePoint* out, double startAngle, double sweep, const CMatrix3& arcMatrix);
// The cubic pieces of an arc from current, as ArcToCubicPieces gives them; 0 when the arc has no
// centre (a radius near zero, or its end at its start): such an arc is drawn as a line to its end.
int32_t ArcPiecesFrom(DoublePoint* out, const DoublePoint& current, const DoublePoint& radii, double rotationDegrees,
                      bool large, bool sweep, const DoublePoint& end);
int32_t ArcElementPieces(DoublePoint* out, const DoublePoint& current, const PathElement& arc);
bool FlattenArc(IPathSink& sink, double startAngle, double sweep, const CMatrix3& arcMatrix,
                const CMatrix3* transform, double tolerance);
