// Associated directories.
#include "proj/proj.h"

// The list stays empty.
void init_assocdir() {}
