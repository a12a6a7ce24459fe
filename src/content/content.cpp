// Slice selection and the file-content window's list.
#include "content/content.h"

SliceSelection INDEX = {};
char IMAGE_TITLE[256] = "";

// There is no file-content window yet: nothing is listed.
int Hdf_load_listeOther() { return 0; }
