/*
 * Holds the program's one MODIS hook table, its slots null until start-up fills them.
 */
#include "modis/hooks.h"

gryvane::ModisHooks gryvane::MODIS_HOOKS;
