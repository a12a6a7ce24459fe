/*
 * Defines the shared table of overlay callbacks, with its slots initially null.
 */
#include "overlay/hooks.h"

gryvane::OverlayHooks gryvane::OVERLAY_HOOKS;
