/*
 * Defines the one hook table; its slots all start null.
 */
#include "imageview/hooks.h"

gryvane::ImageviewHooks gryvane::IMAGEVIEW_HOOKS;
