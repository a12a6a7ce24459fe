// The AIRS viewer's state record.
#include "airs/airs.h"

AirsRecord AIRS = {0, 0, 0, 0, -1, 0, 0.0f, 0.0f};
