/*
 * Holds the single hook table, each slot null until start-up fills it.
 */
#include "app/hooks.h"

gryvane::AppHooks gryvane::APP_HOOKS;
