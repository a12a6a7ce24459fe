// In-memory workspace mirror.
#include "workspace/workspace.h"

// The mirror is empty.
void Zelmar_init_mirror_memory() {}
