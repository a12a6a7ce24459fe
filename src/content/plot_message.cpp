// Message service of the plot dialogs.
#include "app/app.h"
#include "content/content.h"

// Stand-in: reports through the application's one message service.
void Plot_message(const char *text) { hdf_message(text); }
