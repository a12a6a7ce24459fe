// Visual choice and screen set-up.
#include "app/display.h"

void StackWindowInit() {}
unsigned long graphic_color_pixel(int) { return 0; }
