// 3x3 transforms of doubles acting on column vectors (x, y, 1), and CTransformMatrix, which caches
// what kind of transform it is. Wherever a matrix pointer may be null, null stands for the identity.
// A matrix is singular when |det| < kSingularDeterminant; elements compare with kGeometryTolerance.
#pragma once

#include <cstdint>

#include "imagecore/geometry/rect.h"

inline constexpr double kSingularDeterminant = 1e-32;

// Kind flags: which elements differ from the identity.
enum EMatrixKind : uint32_t {
    keKindTranslateX = 1,    // m02
    keKindTranslateY = 2,    // m12
    keKindScaleX = 4,        // m00
    keKindScaleY = 8,        // m11
    keKindShearX = 16,       // m01
    keKindShearY = 32,       // m10
    keKindPerspectiveX = 64,   // m20
    keKindPerspectiveY = 128,  // m21
    keKindPerspectiveW = 256,  // m22
    keKindTranslation = keKindTranslateX | keKindTranslateY,
};

bool TestFlags(uint32_t a, uint32_t b);
// a is a non-empty subset of b.
bool IsWithinFlags(uint32_t a, uint32_t b);

struct CMatrix3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static const CMatrix3 kIdentity;

    static void SetIdentity(CMatrix3* matrix);
    static void Copy(CMatrix3* destination, const CMatrix3* source);
    static uint32_t KindFlags(const CMatrix3* matrix);
    static bool IsAffine(const CMatrix3& matrix);
    static bool IsEqual(const CMatrix3* a, const CMatrix3* b);
    static bool IsIdentity(const CMatrix3* matrix);
    static bool IsTranslationOnly(const CMatrix3* matrix);
    static const CMatrix3* NullIfIdentity(const CMatrix3* matrix);
    // out := a × b; out may be a or b.
    static void Multiply(CMatrix3* out, const CMatrix3* a, const CMatrix3* b);
    static void PostMultiply(CMatrix3* matrix, const CMatrix3* b);
    // The scaling, shift or rotation acts after the matrix.
    static void Scale(CMatrix3* matrix, double sx, double sy);
    static void Translate(CMatrix3* matrix, double tx, double ty);
    static void Rotate(CMatrix3* matrix, double radians);
    static void TransformPoint(const CMatrix3* matrix, DoublePoint& point);
    static void TransformPoints(const CMatrix3* matrix, DoublePoint* points, int count);
    static void TransformPointsTo(const CMatrix3* matrix, DoublePoint* destination, const DoublePoint* source,
                                  int count);
    static void TransformRectTo(const CMatrix3* matrix, CDoubleRect& out, const CDoubleRect& in);
    static void TransformRect(const CMatrix3* matrix, CDoubleRect& rect);
    static double Determinant(const CMatrix3* matrix);
    // Unsigned 2x2 minors.
    static void Minors(const CMatrix3* matrix, CMatrix3& out);
    static void Transpose(const CMatrix3& source, CMatrix3* out);
    // false, out untouched, when singular; out may be the matrix itself.
    static bool Invert(const CMatrix3* matrix, CMatrix3& out);
};

class CTransformMatrix : public CMatrix3 {
public:
    static constexpr uint32_t kKindUnknown = 0xFFFF;

    CTransformMatrix() = default;  // the identity
    explicit CTransformMatrix(const CMatrix3& matrix) : CMatrix3(matrix), kind_(kKindUnknown) {}

    void SetIdentity();
    // The kind flags, computed and cached when not known.
    uint32_t Kind();
    // Call after writing elements directly.
    void Invalidate() { kind_ = kKindUnknown; }
    DoublePoint TransformPoint(DoublePoint point);
    // this := this × other: other acts on a point first.
    void Concat(CTransformMatrix& other);
    // The shift or scaling acts before the existing transform.
    void Translate(double tx, double ty);
    void Scale(double sx, double sy);
    void TransformRect(CDoubleRect& rect);
    uint32_t KindWord() const { return kind_; }

private:
    uint32_t kind_ = 0;
};
