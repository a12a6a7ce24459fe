// User RGB composition.
#include "userrgb/userrgb.h"

// The slots keep their static initial values.
void init_user_rgb_structures() {}

UserRgbRecord UserRGB[10] = {{1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}},
                             {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {0, 0, 0}},
                             {1, {0, 0, 0}}, {1, {0, 0, 0}}};
int32_t URGBWIND = 0;
