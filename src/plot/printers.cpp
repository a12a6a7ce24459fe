// Printer and paper settings of the plot output, read from the per-user settings files.
#include "plot/plot.h"

// Stand-ins: the paper stays as the engine sets it.
void read_papercustomfile() {}
void hdf_printers_read() {}
