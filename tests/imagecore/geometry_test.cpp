#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "imagecore/geometry/matrix3.h"
#include "imagecore/geometry/rect.h"

// The system's header beside ours: both must compile together.
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

CMatrix3 Make(std::initializer_list<double> values) {
    CMatrix3 matrix;
    auto it = values.begin();
    for (auto& row : matrix.m)
        for (double& element : row) element = *it++;
    return matrix;
}

void ExpectNear(const CMatrix3& actual, const CMatrix3& expected) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-12) << i << "," << j;
}

TEST(Matrix3, InversionAgainstHandWorkedValues) {
    struct Case {
        CMatrix3 matrix;
        bool invertible;
        CMatrix3 inverse;
    };
    const Case cases[] = {
        {Make({2, 0, 0, 0, 4, 0, 0, 0, 1}), true, Make({0.5, 0, 0, 0, 0.25, 0, 0, 0, 1})},
        {Make({1, 2, 3, 0, 1, 4, 5, 6, 0}), true, Make({-24, 18, 5, 20, -15, -4, -5, 4, 1})},
        {Make({1, 0, 5, 0, 1, -3, 0, 0, 1}), true, Make({1, 0, -5, 0, 1, 3, 0, 0, 1})},
        {Make({1e-11, 0, 0, 0, 1e-11, 0, 0, 0, 1e-11}), false, {}},  // det 1e-33
        {Make({1e-10, 0, 0, 0, 1e-10, 0, 0, 0, 1e-11}), true, Make({1e10, 0, 0, 0, 1e10, 0, 0, 0, 1e11})},  // 1e-31
        {Make({1, 2, 3, 2, 4, 6, 0, 0, 1}), false, {}},
    };
    for (const Case& c : cases) {
        CMatrix3 out = Make({9, 9, 9, 9, 9, 9, 9, 9, 9});
        const CMatrix3 untouched = out;
        EXPECT_EQ(CMatrix3::Invert(&c.matrix, out), c.invertible);
        if (!c.invertible) {
            ExpectNear(out, untouched);
            continue;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(out.m[i][j], c.inverse.m[i][j], 1e-9 * std::fabs(c.inverse.m[i][j]) + 1e-12);
    }
    CMatrix3 inPlace = Make({1, 2, 3, 0, 1, 4, 5, 6, 0});
    ASSERT_TRUE(CMatrix3::Invert(&inPlace, inPlace));
    ExpectNear(inPlace, Make({-24, 18, 5, 20, -15, -4, -5, 4, 1}));
    CMatrix3 fromNull = Make({0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(CMatrix3::Invert(nullptr, fromNull));
    ExpectNear(fromNull, CMatrix3::kIdentity);
}

TEST(Matrix3, CompositionAndKinds) {
    CMatrix3 m = Make({1, 2, 0, 3, 4, 0, 0, 0, 1});
    CMatrix3::Multiply(&m, &m, &m);
    ExpectNear(m, Make({7, 10, 0, 15, 22, 0, 0, 0, 1}));

    CMatrix3 shiftThenScale;
    CMatrix3::Translate(&shiftThenScale, 1, 2);
    CMatrix3::Scale(&shiftThenScale, 10, 100);  // acts after the shift
    DoublePoint p{0, 0};
    CMatrix3::TransformPoint(&shiftThenScale, p);
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.y, 200);

    CMatrix3 nearly;
    nearly.m[0][1] = 5e-9;
    EXPECT_EQ(CMatrix3::KindFlags(&nearly), 0u);
    nearly.m[0][1] = 2e-8;
    EXPECT_EQ(CMatrix3::KindFlags(&nearly), 16u);
    EXPECT_TRUE(CMatrix3::IsTranslationOnly(&shiftThenScale) == false);
    EXPECT_EQ(CMatrix3::NullIfIdentity(&CMatrix3::kIdentity), nullptr);
    EXPECT_NEAR(CMatrix3::Determinant(&shiftThenScale), 1000, 1e-9);

    CMatrix3 rotation;
    CMatrix3::Rotate(&rotation, std::atan(1.0));
    CDoubleRect square{0, 0, 1, 1};
    CMatrix3::TransformRect(&rotation, square);
    EXPECT_NEAR(square.left, -0.70710678, 1e-8);
    EXPECT_NEAR(square.right, 0.70710678, 1e-8);
    EXPECT_NEAR(square.top, 0, 1e-12);
    EXPECT_NEAR(square.bottom, 1.41421356, 1e-8);

    CMatrix3 projective = Make({1, 0, 0, 0, 1, 0, 0, 1, 1});
    DoublePoint q{2, 1};
    CMatrix3::TransformPoint(&projective, q);
    EXPECT_DOUBLE_EQ(q.x, 1);
    EXPECT_DOUBLE_EQ(q.y, 0.5);
}

TEST(TransformMatrix, ConcatenationCachesKinds) {
    CTransformMatrix shifts;
    shifts.Translate(2, 3);
    EXPECT_EQ(shifts.KindWord(), 3u);
    shifts.Translate(-2, -3);
    EXPECT_EQ(shifts.m[0][2], 0);
    EXPECT_EQ(shifts.KindWord(), 3u) << "two translations only add";
    const DoublePoint same = shifts.TransformPoint({5, 6});
    EXPECT_EQ(same, (DoublePoint{5, 6}));

    // The stretch mapping: destination (100, 50) of size 20x10 from a source rect (4, 8) of 40x40.
    CTransformMatrix stretch;
    stretch.Translate(100, 50);
    stretch.Scale(20.0 / 40, 10.0 / 40);
    stretch.Translate(-4, -8);
    EXPECT_EQ(stretch.KindWord(), 1u | 2u | 4u | 8u);
    CDoubleRect band{4, 8, 44, 48};
    stretch.TransformRect(band);
    IntRect outer;
    band.ToOuterRect(outer);
    EXPECT_EQ(outer, (IntRect{100, 50, 120, 60}));

    CTransformMatrix identity;
    CTransformMatrix scale;
    scale.Scale(2, 2);
    identity.Concat(scale);
    EXPECT_EQ(identity.KindWord(), 12u);
}

TEST(Rects, IntersectionsAndRounding) {
    struct OuterCase {
        CDoubleRect in;
        IntRect out;
    };
    for (const OuterCase& c : {OuterCase{{0.5, 1.5, 3.2, 4.0}, {0, 1, 4, 4}},
                               OuterCase{{0.999999995, 1.5, 3.000000005, 4.0}, {1, 1, 3, 4}},
                               OuterCase{{0.99999998, 1.0, 2.00000002, 2.0}, {0, 1, 3, 2}}}) {
        IntRect out;
        c.in.ToOuterRect(out);
        EXPECT_EQ(out, c.out) << c.in.left;
    }

    CDoubleRect a{0, 0, 1, 1}, touching{1, 0, 2, 1}, apart{2, 0, 3, 1}, out{7, 7, 7, 7};
    EXPECT_TRUE(IntersectDoubleRects(&out, &a, &touching));
    EXPECT_EQ(out, (CDoubleRect{1, 0, 1, 1}));
    EXPECT_FALSE(IntersectDoubleRects(&out, &a, &apart));
    EXPECT_EQ(out, CDoubleRect{});

    IntRect ia{0, 0, 1, 1}, ib{1, 0, 2, 1}, iout{7, 7, 7, 7};
    EXPECT_FALSE(IntersectOptionalRects(&iout, &ia, &ib));
    EXPECT_EQ(iout, IntRect{});
    iout = {7, 7, 7, 7};
    EXPECT_TRUE(IntersectOptionalRects(&iout, nullptr, nullptr));
    EXPECT_EQ(iout, (IntRect{7, 7, 7, 7}));
    EXPECT_TRUE(IntersectOptionalRects(&iout, nullptr, &ib));
    EXPECT_EQ(iout, ib);

    EXPECT_EQ((CDoubleRect{5, 5, 5, 9}).CountExtents(), 1);
    EXPECT_EQ((CDoubleRect{5, 5, 5, 5}).CountExtents(), 0);
    EXPECT_EQ(ScaleRect({1, 3, 5, 7}, 0.5), (IntRect{0, 2, 2, 4})) << "ties to even";
    EXPECT_EQ(MulDivRect({10, -10, 3, 0}, 1, 4), (IntRect{3, -3, 1, 0}));
    IntRect mapped;
    MapRelativeRect(mapped, {10, 20, 110, 70}, {0.25, 0.5, 0.75, 1.0});
    EXPECT_EQ(mapped, (IntRect{35, 45, 85, 70}));
}

TEST(Rects, MulDivRoundedRoundsHalfAwayFromZeroAsTheSystemDoes) {
    struct Case {
        int32_t value, numerator, denominator, expected;
    };
    const Case cases[] = {
        {10, 1, 4, 3},        {-10, 1, 4, -3},       {2, 1, 4, 1},
        {-2, 1, 4, -1},       {1, 1, 3, 0},          {5, 7, -2, -18},
        {-5, 7, -2, 18},      {-7, 0, 3, 0},         {65536, 65536, 65536, 65536},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {1, 1, 0, -1},
        {INT32_MAX, 2, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(MulDivRounded(c.value, c.numerator, c.denominator), c.expected);
#ifdef _WIN32
        EXPECT_EQ(MulDivRounded(c.value, c.numerator, c.denominator), ::MulDiv(c.value, c.numerator, c.denominator));
#endif
    }
}

}  // namespace
