// Message adapters of the plot windows, the plotting engine and curve analysis.
#include "app/app.h"
#include "content/content.h"

void XXX_message(const char *text) { hdf_message(text); }

void Plot_message(const char *text) { XXX_message(text); }
