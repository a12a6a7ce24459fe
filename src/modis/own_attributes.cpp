// The program's own attributes of exported data sets.
#include "modis/modis.h"

// Least form until the equations are described: no text.
void get_calibration_text(char *buffer) { buffer[0] = 0; }
