// Calibration choices of the file-content window.
#include "content/content.h"

// The window has no calibration toggles to set yet.
void set_up_calib_togles() {}
