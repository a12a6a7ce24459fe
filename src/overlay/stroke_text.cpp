// Text drawn with the built-in stroke font into pictures.
#include "overlay/overlay.h"

// Stand-in: the stroke font is not built, so tile labels stay undrawn.
void bytcara_short(const char *, double, int, int, double, uint16_t *, int, int, int, int) {}
