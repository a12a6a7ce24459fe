/*
 * Holds the one hook table, its slots null until start-up fills them.
 */
#include "proj/hooks.h"

gryvane::ProjHooks gryvane::PROJ_HOOKS;
