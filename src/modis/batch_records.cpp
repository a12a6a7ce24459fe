// The command-file switches read by the granule model and the exports.
#include "modis/batch_records.h"

int HDFVERBOSE = 0;
int addings = 0;
int RGBMOSAICLOOP = 0;
