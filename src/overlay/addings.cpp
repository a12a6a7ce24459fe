// Per-user overlay settings.
#include "overlay/overlay.h"

#include "app/journal.h"

// Keeps the built-in settings.
void load_user_addings() {}

// Stand-ins: the option panel is not built; the requests are recorded.
void plot_setpixfiters() { gryvane::note_call("plot_setpixfiters"); }
void plot_setmapadding() { gryvane::note_call("plot_setmapadding"); }
void plot_setgridadding() { gryvane::note_call("plot_setgridadding"); }
