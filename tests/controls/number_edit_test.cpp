#include <gtest/gtest.h>

#include <cmath>

#include "controls/numedit/number_edit_logic.h"

namespace {

TEST(NumberEditFormat, FormatsStepsAndText) {
    struct Case {
        int32_t index;
        double step;
        double value;
        const char* text;
    } cases[] = {
        {0, 0.001, 1.5, "1.500"}, {1, 0.01, 1.5, "1.50"}, {2, 0.1, 1.25, "1.2"},
        {3, 1, 16, "16"},         {4, 1, 255.9, "ff"},    {4, 1, -0.5, "0"},
    };
    for (const Case& c : cases) {
        CNumberFormat format;
        format.SetFormat(c.index);
        EXPECT_DOUBLE_EQ(format.Step(), c.step) << c.index;
        EXPECT_EQ(format.FormatValue(c.value), c.text) << c.index;
    }
    CNumberFormat format;
    format.SetFormat(1);
    format.SetFormat(5);  // keeps the previous text, steps by nothing
    EXPECT_EQ(format.Text(), "%1.2f");
    EXPECT_EQ(format.Step(), 0);
    EXPECT_EQ(format.FormatValue(2), "2.00");
}

TEST(NumberEditFormat, ParsesHexOnlyInFormat4) {
    CNumberFormat hex;
    hex.SetFormat(4);
    EXPECT_EQ(hex.ParseText(L"ff"), 255);
    EXPECT_EQ(hex.ParseText(L"xyz"), 0);
    CNumberFormat plain;
    EXPECT_EQ(plain.ParseText(L"ff"), 0);
    EXPECT_EQ(plain.ParseText(L"12.5"), 12.5);
}

TEST(NumberEditFormat, AnEmptyBoxHoldsNoNumberAndAPartOneWaits) {
    CNumberFormat whole;
    EXPECT_FALSE(whole.HoldsNumber(L""));
    EXPECT_FALSE(whole.HoldsNumber(L"-"));
    EXPECT_TRUE(whole.HoldsNumber(L"0"));
    EXPECT_EQ(whole.Classify(L"", 0, 100), ETypedNumber::kNone);
    EXPECT_EQ(whole.Classify(L"8", 0, 100), ETypedNumber::kPartial);
    EXPECT_EQ(whole.Classify(L"16", 4, 32), ETypedNumber::kComplete);
    CNumberFormat hex;
    hex.SetFormat(kNumEditHexFormat);
    EXPECT_TRUE(hex.HoldsNumber(L"ff"));
    EXPECT_EQ(hex.Classify(L"f", 0, 1000), ETypedNumber::kComplete);
    EXPECT_EQ(hex.Classify(L"", 0, 1000), ETypedNumber::kNone);
    CNumberFormat decimals;
    decimals.SetFormat(1);
    EXPECT_EQ(decimals.Classify(L"1", 0, 2), ETypedNumber::kPartial);  // "1.5" is still to come
    EXPECT_DOUBLE_EQ(decimals.PageStep(), 0.1);
    EXPECT_DOUBLE_EQ(whole.PageStep(), 10);
}

TEST(NumberEditArithmetic, ClampAndLogarithm) {
    EXPECT_EQ(ClampNumber(150, 0, 100), 100);
    EXPECT_EQ(ClampNumber(-1, 0, 100), 0);
    EXPECT_EQ(ClampNumber(5, 10, 0), 10);  // reversed: the minimum wins
    EXPECT_NEAR(LogInterpolate(1, 100, 1, 2), 10, 1e-9);
    EXPECT_NEAR(LogInterpolate(1, 100, 0, 2), 1, 1e-9);
    EXPECT_NEAR(LogInterpolate(1, 100, 3, 2), 100, 1e-9);  // clamped
    EXPECT_NEAR(LogInterpolate(100, 1, 1, 2), 100, 1e-9);  // a wins when a > b
}

TEST(NumberEditArithmetic, WheelStepsTowardZero) {
    struct Case {
        int32_t delta;
        double step;
        double change;
    } cases[] = {{60, 1, 0}, {-60, 1, 0}, {120, 1, 1}, {-240, 1, -2}, {359, 0.01, 0.02}, {240, 0, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(WheelChange(c.delta, c.step), c.change) << c.delta;
}

TEST(NumberEditPopup, CtrlSnapsToWholeNumbersAtLeastTheMinimum) {
    const IntRect track{3, 3, 104, 17};  // a 107-pixel popup inset by 3
    for (int32_t x = 3; x <= 104; ++x) {
        const double plain = PopupValueAt(x, track, 0.5, 3, 0, false);
        const double snapped = PopupValueAt(x, track, 0.5, 3, 0, true);
        if (plain < 2) {
            EXPECT_EQ(snapped, 1) << x;
        } else {
            EXPECT_EQ(snapped, std::trunc(plain)) << x;
        }
    }
    EXPECT_EQ(PopupValueAt(-20, track, 0, 100, 0, false), 0);
    EXPECT_EQ(PopupValueAt(400, track, 0, 100, 0, false), 100);
    EXPECT_NEAR(PopupValueAt(3 + 101, track, 1, 100, kNumEditLogarithmic, false), 100, 1e-9);
}

TEST(NumberEditPopup, LeftEdgePutsThePointerOverTheValue) {
    struct Case {
        int32_t buttonLeft, clickX, outerWidth;
        double position, minimum, maximum;
        int32_t left;
    } cases[] = {
        // t = 10 * 100 / 100 - 7 + 4 = 7: below the middle + 1, so trunc(t - 1).
        {500, 7, 107, 10, 0, 100, 500 - 6},
        // t = (16 - 4) * 100 / 28 - 7 + 4 = 39.857; 16 is not below 28 / 2 + 1, so trunc(t).
        {500, 7, 107, 16, 4, 32, 500 - 39},
        // t = 80 * 100 / 100 - 7 + 4 = 77: above, trunc(t).
        {500, 7, 107, 80, 0, 100, 500 - 77},
        // An empty range.
        {500, 7, 107, 5, 5, 5, 500 + 7 - 107 + 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PopupLeftEdge(c.buttonLeft, c.clickX, c.outerWidth, c.position, c.minimum, c.maximum), c.left);
    }
    const IntRect work{0, 0, 1280, 1024};
    EXPECT_EQ(PopupOuterWidth(100, work), 107);
    EXPECT_EQ(PopupOuterWidth(2000, work), 1024 * 2 / 3);
    EXPECT_EQ(PopupRect(462, 300, 107), (IntRect{462, 302, 569, 322}));
    EXPECT_DOUBLE_EQ(PopupPositionValue(10, 1, 100, kNumEditLogarithmic), 1 + 0.5 * 99);
    EXPECT_DOUBLE_EQ(PopupPositionValue(10, 1, 100, 0), 10);
}

TEST(NumberEditPopup, FitToTheWorkArea) {
    const IntRect work{0, 0, 1280, 1000};
    struct Case {
        IntRect rect;
        Offset offset;
    } cases[] = {
        {{100, 990, 207, 1010}, {0, -10}},  // below the bottom: opens higher
        {{1250, 100, 1357, 120}, {-77, 0}},
        {{-30, -5, 77, 15}, {30, 5}},
        {{100, 100, 207, 120}, {0, 0}},
        {{-10, 0, 1400, 20}, {10, 0}},  // wider than the area: the left edge wins
    };
    for (const Case& c : cases) {
        IntRect rect = c.rect;
        EXPECT_EQ(FitRectToWorkArea(rect, work), c.offset);
        EXPECT_EQ(rect.Width(), c.rect.Width());
        EXPECT_EQ(rect.left, c.rect.left + c.offset.dx);
        EXPECT_EQ(rect.top, c.rect.top + c.offset.dy);
    }
}

TEST(NumberEditPopup, ThumbPosition) {
    const IntRect track{3, 3, 104, 17};
    // Linear: trunc(l + ...) + 4, then the correction past the middle.
    EXPECT_EQ(PopupThumbX(0, track, 0, 100, 0), 7);
    EXPECT_EQ(PopupThumbX(100, track, 0, 100, 0), static_cast<int32_t>(104 - 5.0 * 104 / 104));
    const int32_t middle = PopupThumbX(50, track, 0, 100, 0);  // 3 + 50.5 -> 53, + 4 = 57 > 53
    EXPECT_EQ(middle, static_cast<int32_t>(57 - 5.0 * 57 / 104));
    EXPECT_EQ(PopupThumbX(10, track, 1, 100, kNumEditLogarithmic), static_cast<int32_t>(3 + 101 * 0.5));
}

}  // namespace
