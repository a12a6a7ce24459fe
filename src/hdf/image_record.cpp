// The current picture record and its tile labels.
#include "hdf/hdf.h"

ImageRecord IMAGE = {};
TileLabel ANNOT[256] = {};
char BANDEAU[128] = "";
int FROMIMAGE = 0;
