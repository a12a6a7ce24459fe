// The projector behind MODISliceProjection, replaceable so that tests can preset one.
#pragma once

namespace gryvane {
// Stands in for MODISliceProjection when set (arguments and result as it has them).
using SliceProjector = int (*)(int prepare, int numberType, void **slice, int width, int height,
                               int valueSize, void **output, int *outWidth, int *outHeight,
                               int squarePixel);
extern SliceProjector SLICE_PROJECTOR;
}  // namespace gryvane
