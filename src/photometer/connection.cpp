// Photometer data connection.
#include "photometer/photometer.h"

// No connection is ever opened yet.
void Qimo_exitquit() {}
