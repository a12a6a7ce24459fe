// The browser's built-in plots of the decoded measurements.
#include "photometer/results.h"

// Stand-in: nothing is plotted.
void plot_result() {}
