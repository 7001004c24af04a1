#include <gtest/gtest.h>

#include "controls/value/value_model.h"

namespace {

struct ModelSetup {
    double minimum;
    double maximum;
    int precision;
    int parity;
};

CValueModel MakeModel(const ModelSetup& setup) {
    CValueModel model;
    model.SetPrecision(setup.precision);
    model.SetRange(setup.minimum, setup.maximum);
    model.SetParity(setup.parity);
    return model;
}

struct SetCase {
    ModelSetup setup;
    double input;
    double expected;
};

TEST(ValueModel, SetValueRoundsClampsAndForcesParity) {
    const SetCase cases[] = {
        {{0, 100, 3, 0}, 2.5, 3},     {{-100, 100, 3, 0}, -2.5, -3}, {{0, 100, 3, 0}, 2.4, 2},
        {{0, 100, 3, 0}, 150, 100},   {{0, 100, 3, 0}, -7, 0},       {{1, 21, 3, 1}, 20, 21},
        {{1, 21, 3, 1}, 4, 5},        {{1, 21, 3, 1}, 0, 1},         {{1, 21, 3, 1}, 7, 7},
        {{0, 10, 3, 2}, 3, 2},        {{-10, 10, 3, 2}, -3, -4},     {{1, 20, 3, 1}, 20, 21},
        {{0, 1, 2, 0}, 0.26, 0.3},    {{0, 1, 0, 0}, 0.1234, 0.123}, {{0, 10000, 5, 0}, 251, 300},
        // A reversed range: the minimum wins.
        {{10, 0, 3, 0}, 5, 10},
    };
    for (const SetCase& c : cases) {
        CValueModel model = MakeModel(c.setup);
        model.SetValue(c.input);
        EXPECT_NEAR(model.GetValue(), c.expected, 1e-9) << "range " << c.setup.minimum << ".." << c.setup.maximum
                                                        << " parity " << c.setup.parity << " input " << c.input;
    }
}

struct NeighbourCase {
    ModelSetup setup;
    double value;
    double next;
    double prev;
};

TEST(ValueModel, NeighboursFollowStepAndParityUnclamped) {
    const NeighbourCase cases[] = {
        {{0, 100, 3, 0}, 5, 6, 4},
        {{1, 21, 3, 1}, 5, 7, 3},
        {{0, 10, 3, 2}, 4, 6, 2},
        {{1, 21, 3, 1}, 21, 23, 19},  // unclamped: SetValue clamps
        {{0, 1, 2, 0}, 0.5, 0.6, 0.4},
    };
    for (const NeighbourCase& c : cases) {
        CValueModel model = MakeModel(c.setup);
        model.SetValue(c.value);
        EXPECT_NEAR(model.GetNextValue(), c.next, 1e-9) << c.value;
        EXPECT_NEAR(model.GetPrevValue(), c.prev, 1e-9) << c.value;
    }
}

TEST(ValueModel, IncrementAtTheEndStays) {
    CValueModel model = MakeModel({1, 21, 3, 1});
    model.SetValue(21);
    model.Increment();
    EXPECT_EQ(model.GetValue(), 21);
    model.SetValue(1);
    model.Decrement();
    EXPECT_EQ(model.GetValue(), 1);
}

TEST(ValueModel, PrecisionIsReadFromTheStep) {
    CValueModel model;
    for (int index = 0; index <= 6; ++index) {
        model.SetPrecision(index);
        EXPECT_EQ(model.GetPrecision(), index);
    }
    model.SetPrecision(3);
    model.SetPrecision(7);  // ignored
    EXPECT_EQ(model.GetStep(), 1.0);
    model.SetPrecision(-1);
    EXPECT_EQ(model.GetStep(), 1.0);
}

TEST(ValueModel, FormatsByPrecision) {
    struct Case {
        int precision;
        double value;
        const char* text;
    } cases[] = {{2, 0.26, "0.3"}, {3, 13, "13"}, {1, 0.5, "0.50"}, {0, 1.25, "1.250"}, {6, 3000, "3000"}};
    for (const Case& c : cases) {
        CValueModel model = MakeModel({0, 10000, c.precision, 0});
        model.SetValue(c.value);
        EXPECT_EQ(model.Format(), c.text) << c.precision;
    }
}

TEST(ValueModel, ParityOnlyWithWholeSteps) {
    CValueModel model = MakeModel({0, 1, 2, 1});
    EXPECT_EQ(model.GetParity(), keParityNone);
    model = MakeModel({0, 10, 3, 1});
    EXPECT_EQ(model.GetParity(), keParityOdd);
    model.SetParity(5);
    EXPECT_EQ(model.GetParity(), keParityNone);
}

TEST(ValueModel, RangeIsRoundedButValueLeftUntilNextSet) {
    CValueModel model;
    model.SetRange(0, 100);
    model.SetValue(12);
    model.SetRange(0.4, 9.6);
    EXPECT_EQ(model.GetMinimum(), 0);
    EXPECT_EQ(model.GetMaximum(), 10);
    EXPECT_EQ(model.GetValue(), 12);
    model.SetValue(model.GetValue());
    EXPECT_EQ(model.GetValue(), 10);
}

TEST(ValueModel, ClampLetsTheMinimumWin) {
    CValueModel model;
    model.SetRange(10, 0);
    EXPECT_EQ(model.Clamp(5), 10);
    model.SetRange(0, 10);
    EXPECT_EQ(model.Clamp(-1), 0);
    EXPECT_EQ(model.Clamp(11), 10);
}

TEST(ValueModel, DefaultsCopyAndEquality) {
    CValueModel model;
    EXPECT_EQ(model.GetMinimum(), 0);
    EXPECT_EQ(model.GetMaximum(), 10);
    EXPECT_EQ(model.GetStep(), 1);
    CValueModel other = MakeModel({1, 21, 3, 1});
    other.SetValue(5);
    EXPECT_FALSE(model == other);
    model = other;
    EXPECT_TRUE(model == other);
    other.SetParity(0);
    EXPECT_FALSE(model == other);
}

}  // namespace
