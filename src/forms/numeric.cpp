/*
 * Narrows reals and wide integers to fixed widths, throwing Failure where a plain cast would wrap
 * or be undefined.
 */
#include "forms/numeric.h"

#include <cmath>
#include <limits>

namespace forms {

double roundHalfEven(double value) {
    double floorValue = std::floor(value);
    double diff = value - floorValue;
    if (diff < 0.5) {
        return floorValue;
    }
    if (diff > 0.5) {
        return floorValue + 1.0;
    }
    // Exactly halfway: the floor is kept when even. 2.5 gives 2, 3.5 gives 4, and -2.5, whose
    // floor -3 is odd, gives -2.
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

namespace {
template <class Int>
Int roundedInRange(double value, const char* what) {
    // Tested first, because NaN compares false with both limits and would reach the cast.
    if (std::isnan(value)) {
        throw Failure(std::string(what) + ": not a number");
    }
    double r = roundHalfEven(value);
    // The rounded value is tested: 32767.4 passes as 32767, while 32767.5 becomes 32768 and fails.
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max())) {
        throw Failure(std::string(what) + ": overflow");
    }
    return static_cast<Int>(r);
}
}  // namespace

std::int16_t toInt16(double value) {
    return roundedInRange<std::int16_t>(value, "Int16");
}

std::int32_t toInt32(double value) {
    return roundedInRange<std::int32_t>(value, "Int32");
}

std::int16_t checkedInt16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        throw Failure("Int16: overflow");
    }
    return static_cast<std::int16_t>(value);
}

std::string str(long long value) {
    return std::to_string(value);
}

}  // namespace forms
