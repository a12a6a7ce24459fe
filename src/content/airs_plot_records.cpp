// The AIRS plot record and its start values.
#include "content/airs_plot_records.h"

AirsPlotState airs_plot_start() {
    AirsPlotState p{};
    p.scatter_channel_x = p.scatter_channel_y = -1;
    return p;
}

AirsPlotState AIRS_PLOT = airs_plot_start();
