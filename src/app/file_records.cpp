// The records of the open file.
#include "app/file_records.h"

char HDFFileName[340] = "";

SliceSelection INDEX = {};

char IMAGE_TITLE[256] = "";
