// User RGB composition.
#include "userrgb/userrgb.h"

// The slots keep their static initial values.
void init_user_rgb_structures() {}
