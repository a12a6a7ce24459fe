// The plot settings and their start values.
#include "imageview/plot_settings.h"

namespace {
const PlotParameters kPlotParamStart = {0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 1, {}, {}, {}};
}  // namespace

PlotParameters PLOT_PARAM = kPlotParamStart;

void gryvane::reset_plot_param() { PLOT_PARAM = kPlotParamStart; }
