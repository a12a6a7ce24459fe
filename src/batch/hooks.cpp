/*
 * Defines the one shared hook table, whose slots start null.
 */
#include "batch/hooks.h"

gryvane::BatchHooks gryvane::BATCH_HOOKS;
