/*
 * Defines the single hook table, whose slots start out null.
 */
#include "content/hooks.h"

gryvane::ContentHooks gryvane::CONTENT_HOOKS;
