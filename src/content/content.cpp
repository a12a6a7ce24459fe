// Titles of the data set shown.
#include "content/content.h"

#include "modis/modis.h"

char IMAGE_TITLE[256] = "";


