// Photometer browser settings.
#include "photometer/photometer.h"

// Nothing is stored yet.
void set_QMIO_prog() {}
