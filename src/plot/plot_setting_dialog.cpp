// The plot-setting dialog's toggles that the axis-setting dialog shares: the axes' "No
// label" switch and the grid toggles kept in step with the grid styles.
#include "plot/axis_dialog.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"
#include "plot/xplot.h"

namespace {
constexpr int PLOT_SETTING_DIALOG = 4;
constexpr int AXIS_DIALOG = 5;

gryvane::PlotFormView *shown(int dialog) {
    return W_vexatateplot[dialog].shown ? gryvane::plot_form_view(dialog) : nullptr;
}
}  // namespace

void Plot_redrawticktog(int axis) {
    gryvane::PlotFormView *v = shown(PLOT_SETTING_DIALOG);
    if (!v || !GRWIN) return;
    int a = axis == 0 ? 0 : 1;
    v->set_toggle(a == 0 ? "toggleButton35" : "toggleButton36", GRWIN->axis[a].gridStyle == 12);
}

void Plot_nolabx(Widget) {
    gryvane::PlotFormView *axisView = gryvane::plot_form_view(AXIS_DIALOG);
    if (!axisView || !GRWIN || (AXIS_TYPE != 0 && AXIS_TYPE != 1)) return;
    int state = axisView->toggle("toggleButton30") ? 1 : 0;
    AxisRecord &axis = GRWIN->axis[AXIS_TYPE];
    if (axis.noLabel == state) return;
    axis.noLabel = int8_t(state);
    xplot_clear(windownum);
    if (gryvane::PlotFormView *v = shown(PLOT_SETTING_DIALOG))
        v->set_toggle(AXIS_TYPE == 0 ? "toggleButton33" : "toggleButton34", state != 0);
}
