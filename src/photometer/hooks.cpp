/*
 * Holds the one shared hook table, whose slot starts null.
 */
#include "photometer/hooks.h"

gryvane::PhotometerHooks gryvane::PHOTOMETER_HOOKS;
