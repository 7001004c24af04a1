// A numeric setting as the controls show it: a value within a range, a step that every value is
// rounded to (away from zero at halves), and, while the step is 1, an optional odd or even
// constraint. The step is chosen by a precision index 0..6 (0.001 .. 1000), which also chooses the
// text format; the index is read back from the step, never stored.
#pragma once

#include <cstdint>
#include <string>

enum EParity : int32_t {
    keParityNone = 0,
    keParityOdd = 1,
    keParityEven = 2,
};

inline constexpr int32_t kPrecisionWhole = 3;  // step 1, the only precision a parity works with

// How a control group is loaded.
struct ValueDesc {
    double minimum = 0.0;
    double maximum = 0.0;
    double value = 0.0;
    int32_t precision = kPrecisionWhole;
};

class CValueModel {
public:
    CValueModel() = default;
    CValueModel(const CValueModel&) = default;
    CValueModel& operator=(const CValueModel&) = default;
    virtual ~CValueModel() = default;

    // Both ends rounded to the step; the value is neither rounded nor clamped again.
    virtual void SetRange(double minimum, double maximum);
    // Rounds to the step, clamps (the minimum wins), then forces the parity.
    virtual void SetValue(double value);
    // An index outside 0..6 leaves the step as it is.
    virtual void SetPrecision(int32_t index);
    virtual void Increment();
    virtual void Decrement();

    double GetValue() const { return value_; }
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    double GetStep() const { return step_; }
    EParity GetParity() const { return parity_; }
    // 0..6 from the step; a step that is not a power of ten in the table reads as 0.
    int32_t GetPrecision() const;
    // The neighbours of the value, unclamped.
    double GetNextValue() const;
    double GetPrevValue() const;
    std::string Format() const;
    double Clamp(double value) const;
    // Only while the step is 1; 1 odd, 2 even, anything else none.
    void SetParity(int32_t mode);

    friend bool operator==(const CValueModel& a, const CValueModel& b) {
        return a.minimum_ == b.minimum_ && a.maximum_ == b.maximum_ && a.value_ == b.value_ &&
               a.step_ == b.step_ && a.parity_ == b.parity_;
    }

private:
    double minimum_ = 0.0;
    double maximum_ = 10.0;
    double value_ = 0.0;
    double step_ = 1.0;
    EParity parity_ = keParityNone;
};

// The step and printf format of a precision index; index 3 for one outside 0..6.
double PrecisionStep(int32_t index);
const char* PrecisionFormat(int32_t index);
