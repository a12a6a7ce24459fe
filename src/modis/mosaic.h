// Mosaic files: RGB plane files with their log, HDF RGB and data-set mosaics, and the
// overlap box of the brightness harmonisation.
#pragma once

#include <cstdint>

// Name of colour data set `channel` (0 red, 1 green, 2 blue) of an HDF RGB mosaic:
// "(Red) label", or "(Red) Image plane" without a label, blanks turned into "_". Written
// into name (256 bytes), allocated with malloc when name is null; returns it.
char *set_sds_outputlabel(char *name, const char *label, int channel);
// Index of the first data set whose name begins with `name` (any case); -1 when none.
int check_is_sds_there(int32_t sd, const char *name);
