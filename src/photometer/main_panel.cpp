// The photometer browser's main panel.
#include "photometer/photometer.h"

#include "app/journal.h"

// Stand-in: the browser is not built; the request is recorded.
void create_QIMO_main_panel() { gryvane::note_call("create_QIMO_main_panel"); }
