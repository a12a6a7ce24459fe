// Display path of the generic image window.
#include "imageview/imageview.h"

// Stand-in: the display value itself; mask colours are not looked up yet.
uint16_t get_mask_value(int, int, const uint8_t *display_value) { return *display_value; }
