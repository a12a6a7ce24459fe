// Command-file switches that the granule model, the mosaics and the exports read as well
// as the command-file language: the echo switch, the earth-icon switch and the granule
// slot of a mosaic command.
#pragma once

// Echo switch of VERBOSE.
extern int HDFVERBOSE;

// 1 after the earth icon command: output images carry the earth locator icon.
extern int addings;

// Input-list slot of the granule a mosaic command is adding.
extern int RGBMOSAICLOOP;
