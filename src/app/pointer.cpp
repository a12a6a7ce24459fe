// Cursors, pointer queries and rubber-band selection.
#include "app/display.h"

void just_a_look() {}
void just_a_look_one() {}
