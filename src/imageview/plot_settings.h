// Settings of the image-window and data-set plots that the image window's plots read as
// well as the file-content window's plot dialogs.
#pragma once

#include <cstdint>

struct PlotParameters {
    int32_t addMode;
    int32_t freeze;
    int32_t maskFilter;
    float classSize;
    float minimum;
    float maximum;
    int32_t dataDim;
    int32_t xFromData;
    int32_t yFromData;
    int32_t xIndex[6];
    int32_t yIndex[6];
    int32_t dataFlag[6];
};
extern PlotParameters PLOT_PARAM;
namespace gryvane {
// The selection and histogram fields back to their start values (start-up).
void reset_plot_param();
}  // namespace gryvane
