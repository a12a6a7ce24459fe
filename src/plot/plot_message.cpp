// Message adapters of the plot windows, the plotting engine and curve analysis.
#include "app/app.h"
#include "plot/hooks.h"
#include "plot/plot.h"

void XXX_message(const char *text) { hdf_message(text); }

void Plot_message(const char *text) { XXX_message(text); }

int XXX_exitquit() {
    gryvane::call_hook(gryvane::PLOT_HOOKS.close_data_connection);
    return 0;
}
