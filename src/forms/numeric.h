#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "forms/failure.h"

namespace forms {

// Rounds to the nearest integer, a value exactly halfway going to the even neighbour
// (500.5 -> 500, 501.5 -> 502).
double roundHalfEven(double value);

// Real-to-integer conversions: rounded half to even; out of range (or NaN) fails.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

// Integer narrowing that fails instead of wrapping.
std::int16_t checkedInt16(long long value);

// A 16-bit signed field: every assignment is range-checked, and a real value is
// rounded half to even first. Sizes and zoom depend on this width, so it stays 16 bits.
class Int16 {
  public:
    constexpr Int16() = default;
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    Int16(T value) : value_(checkedInt16(static_cast<long long>(value))) {}  // NOLINT
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    Int16(T value) : value_(toInt16(static_cast<double>(value))) {}  // NOLINT

    constexpr operator std::int16_t() const { return value_; }  // NOLINT
    constexpr std::int16_t get() const { return value_; }

  private:
    std::int16_t value_ = 0;
};

// Decimal digits with a leading "-" when negative, as every label of the program shows.
std::string str(long long value);

}  // namespace forms
