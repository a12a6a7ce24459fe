// The user RGB slots.
#include "content/user_rgb_records.h"

UserRgbRecord UserRGB[10];
int32_t URGBWIND = 0;
int32_t FREEZEURGBWIND = 0;
