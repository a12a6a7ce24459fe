/*
 * Defines the one hook table, with every slot null at first.
 */
#include "hdf/hooks.h"

gryvane::HdfHooks gryvane::HDF_HOOKS;
