// View records of the ten user RGB windows.
#include "userrgb/userrgb.h"

UserRgbView RGBPREV[10] = {};
