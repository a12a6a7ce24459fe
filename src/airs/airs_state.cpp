// The AIRS viewer's state records.
#include "airs/airs.h"

#include <cstdlib>

// Holds the viewer's shared tables and flags and puts them back to their starting values, freeing
// the cube, point arrays and selection mask before their pointers are overwritten.
const AirsCubeName AIRS_NAMES[1] = {{3, 1, "radiances"}};

int FIRSTPLOT = 1;
int ISDOING = 0;

void gryvane::airs_reset() {
    std::free(AIRS.cube);
    std::free(AIRS_PLOT.pixel_x_values);
    std::free(AIRS_PLOT.pixel_y_values);
    std::free(AIRS_PLOT.selection_mask);
    AIRS = airs_record_start();
    AIRS_PLOT = airs_plot_start();
    FIRSTPLOT = 1;
    ISDOING = 0;
    POSIT_CUR = -1;
    NORESIZE = 0;
    LASTROW = LASTCOLUMN = -1;
    ZLASTROW = ZLASTCOLUMN = -1;
}
