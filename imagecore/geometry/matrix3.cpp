#include "imagecore/geometry/matrix3.h"

#include <cmath>

const CMatrix3 CMatrix3::kIdentity{};

namespace {

const CMatrix3& OrIdentity(const CMatrix3* matrix) { return matrix ? *matrix : CMatrix3::kIdentity; }

struct ElementKind {
    int row;
    int column;
    uint32_t flag;
};
constexpr ElementKind kElementKinds[] = {
    {0, 2, keKindTranslateX}, {1, 2, keKindTranslateY}, {0, 0, keKindScaleX},
    {1, 1, keKindScaleY},     {0, 1, keKindShearX},     {1, 0, keKindShearY},
    {2, 0, keKindPerspectiveX}, {2, 1, keKindPerspectiveY}, {2, 2, keKindPerspectiveW},
};

CMatrix3 Product(const CMatrix3& a, const CMatrix3& b) {
    CMatrix3 product;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) product.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return product;
}

DoublePoint Project(const CMatrix3& m, DoublePoint p) {
    const double x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2];
    const double y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2];
    const double reciprocal = 1.0 / (m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2]);
    return {x * reciprocal, y * reciprocal};
}

DoublePoint Affine(const CMatrix3& m, DoublePoint p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2], m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2]};
}

}  // namespace

bool TestFlags(uint32_t a, uint32_t b) { return (a & b) != 0; }
bool IsWithinFlags(uint32_t a, uint32_t b) { return (a & b) != 0 && (a & ~b) == 0; }

void CMatrix3::SetIdentity(CMatrix3* matrix) {
    if (matrix) *matrix = kIdentity;
}

void CMatrix3::Copy(CMatrix3* destination, const CMatrix3* source) {
    if (destination) *destination = OrIdentity(source);
}

uint32_t CMatrix3::KindFlags(const CMatrix3* matrix) {
    if (!matrix) return 0;
    uint32_t flags = 0;
    for (const ElementKind& element : kElementKinds)
        if (!IsNear(matrix->m[element.row][element.column], kIdentity.m[element.row][element.column]))
            flags |= element.flag;
    return flags;
}

bool CMatrix3::IsAffine(const CMatrix3& matrix) {
    return IsNearZero(matrix.m[2][0]) && IsNearZero(matrix.m[2][1]) && IsNear(matrix.m[2][2], 1.0);
}

bool CMatrix3::IsEqual(const CMatrix3* a, const CMatrix3* b) {
    const CMatrix3& left = OrIdentity(a);
    const CMatrix3& right = OrIdentity(b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!IsNear(left.m[i][j], right.m[i][j])) return false;
    return true;
}

bool CMatrix3::IsIdentity(const CMatrix3* matrix) { return !matrix || IsEqual(matrix, &kIdentity); }

bool CMatrix3::IsTranslationOnly(const CMatrix3* matrix) {
    return !matrix || (KindFlags(matrix) & ~uint32_t{keKindTranslation}) == 0;
}

const CMatrix3* CMatrix3::NullIfIdentity(const CMatrix3* matrix) { return IsIdentity(matrix) ? nullptr : matrix; }

void CMatrix3::Multiply(CMatrix3* out, const CMatrix3* a, const CMatrix3* b) {
    if (!out) return;
    *out = Product(OrIdentity(a), OrIdentity(b));
}

void CMatrix3::PostMultiply(CMatrix3* matrix, const CMatrix3* b) {
    if (matrix && b) *matrix = Product(*matrix, *b);
}

void CMatrix3::Scale(CMatrix3* matrix, double sx, double sy) {
    if (!matrix) return;
    CMatrix3 scale;
    scale.m[0][0] = sx;
    scale.m[1][1] = sy;
    *matrix = Product(scale, *matrix);
}

void CMatrix3::Translate(CMatrix3* matrix, double tx, double ty) {
    if (!matrix) return;
    CMatrix3 shift;
    shift.m[0][2] = tx;
    shift.m[1][2] = ty;
    *matrix = Product(shift, *matrix);
}

void CMatrix3::Rotate(CMatrix3* matrix, double radians) {
    if (!matrix) return;
    CMatrix3 rotation;
    rotation.m[0][0] = std::cos(radians);
    rotation.m[0][1] = -std::sin(radians);
    rotation.m[1][0] = std::sin(radians);
    rotation.m[1][1] = std::cos(radians);
    *matrix = Product(rotation, *matrix);
}

void CMatrix3::TransformPoint(const CMatrix3* matrix, DoublePoint& point) {
    if (matrix) point = Project(*matrix, point);
}

void CMatrix3::TransformPoints(const CMatrix3* matrix, DoublePoint* points, int count) {
    if (matrix) TransformPointsTo(matrix, points, points, count);
}

void CMatrix3::TransformPointsTo(const CMatrix3* matrix, DoublePoint* destination, const DoublePoint* source,
                                 int count) {
    if (!matrix) {
        for (int i = 0; i < count; ++i) destination[i] = source[i];
        return;
    }
    const bool affine = IsAffine(*matrix);
    for (int i = 0; i < count; ++i) destination[i] = affine ? Affine(*matrix, source[i]) : Project(*matrix, source[i]);
}

void CMatrix3::TransformRectTo(const CMatrix3* matrix, CDoubleRect& out, const CDoubleRect& in) {
    if (!matrix) {
        out = in;
        return;
    }
    DoublePoint corners[4] = {{in.left, in.top}, {in.right, in.top}, {in.left, in.bottom}, {in.right, in.bottom}};
    TransformPoints(matrix, corners, 4);
    BoundPoints(out, corners, 4);
}

void CMatrix3::TransformRect(const CMatrix3* matrix, CDoubleRect& rect) {
    const CDoubleRect copy = rect;
    TransformRectTo(matrix, rect, copy);
}

double CMatrix3::Determinant(const CMatrix3* matrix) {
    const auto& m = OrIdentity(matrix).m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
           m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}

void CMatrix3::Minors(const CMatrix3* matrix, CMatrix3& out) {
    const auto& m = OrIdentity(matrix).m;
    CMatrix3 minors;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
            const int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
            minors.m[r][c] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    out = minors;
}

void CMatrix3::Transpose(const CMatrix3& source, CMatrix3* out) {
    if (!out) return;
    CMatrix3 transposed;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) transposed.m[r][c] = source.m[c][r];
    *out = transposed;
}

bool CMatrix3::Invert(const CMatrix3* matrix, CMatrix3& out) {
    if (!matrix) {
        out = kIdentity;
        return true;
    }
    const double determinant = Determinant(matrix);
    if (std::fabs(determinant) < kSingularDeterminant) return false;
    CMatrix3 minors;
    Minors(matrix, minors);
    Transpose(minors, &out);
    const double reciprocal = 1.0 / determinant;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] *= ((i + j) % 2 ? -1.0 : 1.0) * reciprocal;
    return true;
}

void CTransformMatrix::SetIdentity() {
    CMatrix3::SetIdentity(this);
    kind_ = 0;
}

uint32_t CTransformMatrix::Kind() {
    if (kind_ == kKindUnknown) kind_ = KindFlags(this);
    return kind_;
}

DoublePoint CTransformMatrix::TransformPoint(DoublePoint point) {
    const uint32_t kind = Kind();
    if (kind == 0) return point;
    if (IsWithinFlags(kind, keKindTranslation)) return {point.x + m[0][2], point.y + m[1][2]};
    return Project(*this, point);
}

void CTransformMatrix::Concat(CTransformMatrix& other) {
    if (kind_ == 0) {
        other.Kind();
        *this = other;
        return;
    }
    const uint32_t otherKind = other.Kind();
    if (otherKind == 0) return;
    if (IsWithinFlags(Kind(), keKindTranslation) && IsWithinFlags(otherKind, keKindTranslation)) {
        m[0][2] += other.m[0][2];
        m[1][2] += other.m[1][2];
        return;
    }
    static_cast<CMatrix3&>(*this) = Product(*this, other);
    kind_ = KindFlags(this);
}

void CTransformMatrix::Translate(double tx, double ty) {
    CMatrix3 shift;
    shift.m[0][2] = tx;
    shift.m[1][2] = ty;
    CTransformMatrix other(shift);
    Concat(other);
}

void CTransformMatrix::Scale(double sx, double sy) {
    CMatrix3 scale;
    scale.m[0][0] = sx;
    scale.m[1][1] = sy;
    CTransformMatrix other(scale);
    Concat(other);
}

void CTransformMatrix::TransformRect(CDoubleRect& rect) {
    if (Kind() == 0) return;
    DoublePoint corners[4] = {TransformPoint({rect.left, rect.top}), TransformPoint({rect.right, rect.top}),
                              TransformPoint({rect.left, rect.bottom}), TransformPoint({rect.right, rect.bottom})};
    BoundPoints(rect, corners, 4);
}
