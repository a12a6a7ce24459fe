// The shared rounding routine.
#include "app/app.h"

#include "app/numeric.h"

int IROUND(double x) {
    return x >= 0.0 ? gryvane::float_to_int<int>(x + 0.5) : gryvane::float_to_int<int>(x - 0.5);
}
