// Message adapters of the plot windows, the plotting engine and curve analysis.
#include "app/app.h"
#include "content/content.h"
#include "content/hooks.h"

void XXX_message(const char *text) { hdf_message(text); }

void Plot_message(const char *text) { XXX_message(text); }

int XXX_exitquit() {
    gryvane::call_hook(gryvane::CONTENT_HOOKS.stop_photometer);
    return 0;
}
