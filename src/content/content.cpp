// Titles of the data set shown.
#include "content/content.h"


char IMAGE_TITLE[256] = "";


