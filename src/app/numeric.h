// Float-to-integer conversion with defined results: NaN gives 0, values outside the
// target type's range saturate, everything else truncates toward zero as a C cast does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace gryvane {

template <typename Int>
inline Int float_to_int(double v) {
    static_assert(std::is_integral<Int>::value, "integer target");
    if (std::isnan(v)) return 0;
    constexpr double lo = double(std::numeric_limits<Int>::min());
    constexpr double hi = double(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Single-precision step of a computation that the program does in float.
inline float as_float(double v) { return static_cast<float>(v); }

// std::remainder(d, 360.0), which returns short steps (within half a turn) as they are:
// the library call only for the rest.
inline double remainder_360(double d) { return std::fabs(d) <= 180.0 ? d : std::remainder(d, 360.0); }

}  // namespace gryvane
