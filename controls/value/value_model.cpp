#include "controls/value/value_model.h"

#include <array>
#include <cstdio>

namespace {

struct Precision {
    double step;
    const char* format;
};

constexpr std::array<Precision, 7> kPrecisions{{
    {0.001, "%1.3f"},
    {0.01, "%1.2f"},
    {0.1, "%1.1f"},
    {1.0, "%1.0f"},
    {10.0, "%2.0f"},
    {100.0, "%3.0f"},
    {1000.0, "%4.0f"},
}};

bool ValidIndex(int32_t index) { return index >= 0 && index < static_cast<int32_t>(kPrecisions.size()); }

// r = x / step (or x * (1 / step)), moved half a step away from zero, truncated to 32 bits.
double RoundQuotient(double quotient, double step) {
    const double biased = quotient >= 0.0 ? quotient + 0.5 : quotient - 0.5;
    return static_cast<int32_t>(biased) * step;
}

}  // namespace

double PrecisionStep(int32_t index) { return kPrecisions[ValidIndex(index) ? index : kPrecisionWhole].step; }
const char* PrecisionFormat(int32_t index) { return kPrecisions[ValidIndex(index) ? index : kPrecisionWhole].format; }

void CValueModel::SetRange(double minimum, double maximum) {
    const double reciprocal = 1.0 / step_;
    minimum_ = RoundQuotient(minimum * reciprocal, step_);
    maximum_ = RoundQuotient(maximum * reciprocal, step_);
}

void CValueModel::SetValue(double value) {
    value_ = Clamp(RoundQuotient(value / step_, step_));
    if (GetPrecision() != kPrecisionWhole) return;
    const int32_t whole = static_cast<int32_t>(value_);
    if (parity_ == keParityOdd) {
        value_ = (whole & ~1) + 1;
    } else if (parity_ == keParityEven) {
        value_ = whole & ~1;
    }
}

void CValueModel::SetPrecision(int32_t index) {
    if (ValidIndex(index)) step_ = kPrecisions[index].step;
}

void CValueModel::Increment() { SetValue(GetNextValue()); }
void CValueModel::Decrement() { SetValue(GetPrevValue()); }

int32_t CValueModel::GetPrecision() const {
    const int32_t thousandths = static_cast<int32_t>(step_ * 1000.0);
    int32_t power = 1;
    for (int32_t index = 0; index < static_cast<int32_t>(kPrecisions.size()); ++index) {
        if (thousandths == power) return index;
        power *= 10;
    }
    return 0;
}

double CValueModel::GetNextValue() const {
    if (GetPrecision() != kPrecisionWhole) return value_ + step_;
    const int32_t whole = static_cast<int32_t>(value_);
    switch (parity_) {
        case keParityOdd: return (whole + 2) % 2 != 0 ? whole + 2 : whole + 3;
        case keParityEven: return (whole + 2) % 2 == 0 ? whole + 2 : whole + 3;
        default: return value_ + 1.0;
    }
}

double CValueModel::GetPrevValue() const {
    if (GetPrecision() != kPrecisionWhole) return value_ - step_;
    const int32_t whole = static_cast<int32_t>(value_);
    switch (parity_) {
        case keParityOdd: return (whole - 2) % 2 != 0 ? whole - 2 : whole - 3;
        case keParityEven: return (whole - 2) % 2 == 0 ? whole - 2 : whole - 3;
        default: return value_ - 1.0;
    }
}

std::string CValueModel::Format() const {
    char text[64];
    std::snprintf(text, sizeof text, kPrecisions[GetPrecision()].format, value_);
    return text;
}

double CValueModel::Clamp(double value) const {
    if (value > maximum_) value = maximum_;
    if (value < minimum_) value = minimum_;
    return value;
}

void CValueModel::SetParity(int32_t mode) {
    if (GetPrecision() != kPrecisionWhole) return;
    parity_ = mode == keParityOdd ? keParityOdd : mode == keParityEven ? keParityEven : keParityNone;
}
