// Fills the hooks through which plot reaches higher floors.
#include "startup/wiring.h"

#include "photometer/photometer.h"
#include "plot/hooks.h"
#include "workspace/workspace.h"

namespace gryvane {
void wire_plot() {
    PLOT_HOOKS.smooth_polyline = Contour_smooth_curves;
    PLOT_HOOKS.domain_reset = Plot_set_domain;
    PLOT_HOOKS.surface_drawn_as_image = Draw_histo_set_stretch;
    PLOT_HOOKS.triangulate = triangulate;
    PLOT_HOOKS.close_data_connection = Qimo_exitquit;
}
}  // namespace gryvane
